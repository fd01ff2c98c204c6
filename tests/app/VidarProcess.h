#pragma once

// What the tests that start the real program share: one run of it with its output on a pipe, its
// windows as the X server has them, the pointer and keyboard on its first-run window, the loopback
// backend's owner and friend, a session left by an earlier run, and the fixture.

#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/ReactionButton.h"
#include "cards/TrayButton.h"
#include "core/Uuid.h"
#include "model/HeadPresets.h"
#include "model/OwnerProfileData.h"
#include "model/UserProfileStore.h"
#include "net/TokenStore.h"
#include "panels/OnboardingView.h"
#include "rig/AppearanceEditorView.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfSceneView.h"
#include "support/DisplayTurn.h"
#include "support/Patience.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"
#include "support/backend/LoopbackServer.h"

#include <cairo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vidar_process {

using namespace std::chrono_literals;

// However busy the machine, the program starts, answers and quits within this.
constexpr auto kLimit = test::kPatienceDuration;

// What a snapshot shows: its size, and how many of its pixels are opaque in how many colours.
struct Picture {
    int width { 0 };
    int height { 0 };
    size_t opaque { 0 };
    size_t colours { 0 };
};

inline std::optional<Picture> readPicture(const std::string& path)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    Picture picture { .width = cairo_image_surface_get_width(image),
        .height = cairo_image_surface_get_height(image) };
    cairo_surface_flush(image);
    const auto* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::set<uint32_t> colours;
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.width; ++x) {
            if ((row[x] >> 24) == 0xFF) {
                ++picture.opaque;
                colours.insert(row[x]);
            }
        }
    }
    cairo_surface_destroy(image);
    picture.colours = colours.size();
    return picture;
}

// The cards are drawn: a good share of opaque pixels in many colours, not an empty transparent window.
inline bool showsTheCards(const Picture& picture)
{
    return picture.opaque > static_cast<size_t>(picture.width * picture.height) / 20 && picture.colours > 200;
}

// One run of vidar with its standard output on a pipe.
class VidarRun {
public:
    // `extra` variables replace the test's own of the same name; `arguments` follow the program's name.
    VidarRun(const std::filesystem::path& stateDir, std::vector<std::string> extra,
        std::vector<std::string> arguments = {})
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string variable(*entry);
            const auto name = variable.substr(0, variable.find('=') + 1);
            const bool replaced
                = std::ranges::any_of(extra, [&](const auto& e) { return e.starts_with(name); });
            if (!variable.starts_with("VIDAR_") && !replaced)
                variables.push_back(variable);
        }
        variables.push_back("VIDAR_STATE_DIR=" + stateDir.string());
        variables.push_back("VIDAR_SEED=7");
        for (auto& variable : extra)
            variables.push_back(std::move(variable));
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = VIDAR_EXECUTABLE;
        std::vector<char*> argv { program.data() };
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~VidarRun()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Whether the program has ended (it is then reaped, and pid() is 0); how, in `ending`.
    bool hasEnded()
    {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            noteEnding(status);
        return m_pid == 0;
    }
    const std::string& ending() const { return m_ending; }

    // Whether the program has a file whose path holds `name` mapped into its memory (a loaded library).
    bool maps(const std::string& name) const
    {
        std::ifstream maps("/proc/" + std::to_string(m_pid) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            if (line.find(name) != std::string::npos)
                return true;
        }
        return false;
    }

    // The first line of standard output that starts with `prefix`, waiting up to `limit`.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                m_lines.push_back(line);
                if (line.starts_with(prefix))
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return std::nullopt;
            pollfd ready { .fd = m_out, .events = POLLIN, .revents = 0 };
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t count = ::read(m_out, buffer, sizeof buffer);
            if (count <= 0)
                return std::nullopt;
            m_pending.append(buffer, static_cast<size_t>(count));
        }
    }

    // The first line ever written that starts with `prefix`: one read already, else the next one to come,
    // waiting up to `limit`.
    std::optional<std::string> findLine(const std::string& prefix, std::chrono::milliseconds limit)
    {
        for (const auto& line : m_lines) {
            if (line.starts_with(prefix))
                return line;
        }
        return waitForLine(prefix, limit);
    }

    // Once the program has ended there is no one to send it to (and pid 0 would be the test's own group).
    void send(int signalNumber)
    {
        if (m_pid > 0)
            ::kill(m_pid, signalNumber);
    }

    // Every line read so far; once the program has ended, every line it wrote.
    const std::vector<std::string>& lines()
    {
        if (m_pid == 0) {
            // Ended: the pipe holds the rest and then reports its end.
            while (waitForLine("\x01", 1000ms)) { }
        }
        return m_lines;
    }

    // Waits until the program catches the signal (its handler is installed), keeping the pipe drained;
    // before that the signal would still end it.
    bool waitUntilCatching(int signalNumber, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("SigCgt:")
                    && (std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1) & 1) != 0)
                    return true;
            }
            waitForLine("\x01", 50ms);
        }
        return false;
    }

    // Waits for the program to end by itself; true when it exited with status 0.
    bool exitsCleanly(std::chrono::milliseconds limit) { return quitsCleanlyOn(0, limit); }

    // Sends the signal (none for 0) and waits for the program to end; true when it exited with status 0.
    bool quitsCleanlyOn(int signalNumber, std::chrono::milliseconds limit)
    {
        // Seen to end already (see hasEnded()).
        if (m_pid == 0)
            return m_endedCleanly;
        if (signalNumber != 0)
            ::kill(m_pid, signalNumber);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Keep the pipe drained so that the program never blocks on a full pipe.
            waitForLine("\x01", 20ms);
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                noteEnding(status);
                return m_endedCleanly;
            }
        }
        return false;
    }

private:
    // The program was reaped with `status`.
    void noteEnding(int status)
    {
        m_pid = 0;
        m_endedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_ending = WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                                     : "ended by signal " + std::to_string(WTERMSIG(status));
    }

    pid_t m_pid { 0 };
    std::string m_ending;
    bool m_endedCleanly { false };
    int m_out { -1 };
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// What xdotool prints, or none when it fails.
inline std::optional<std::string> xdotool(const std::string& arguments)
{
    FILE* pipe = ::popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[512];
    while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, count);
    return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// A window on the display in root pixels (y down), as the X server has it.
struct XWindow {
    std::string id;
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// The visible top-level windows of a process.
inline std::vector<XWindow> visibleWindows(pid_t pid)
{
    std::vector<XWindow> windows;
    const auto ids = xdotool("search --onlyvisible --pid " + std::to_string(pid));
    if (!ids)
        return windows;
    std::istringstream lines(*ids);
    for (std::string id; std::getline(lines, id);) {
        const auto shell = xdotool("getwindowgeometry --shell " + id);
        if (!shell)
            continue;
        XWindow window { .id = id };
        std::istringstream values(*shell);
        for (std::string line; std::getline(values, line);) {
            const auto value = [&line](const char* key) { return std::stoi(line.substr(std::strlen(key))); };
            if (line.starts_with("X="))
                window.x = value("X=");
            else if (line.starts_with("Y="))
                window.y = value("Y=");
            else if (line.starts_with("WIDTH="))
                window.width = value("WIDTH=");
            else if (line.starts_with("HEIGHT="))
                window.height = value("HEIGHT=");
        }
        windows.push_back(window);
    }
    return windows;
}

// Waits, up to `limit`, for a visible window of the program of that size, reading its output meanwhile
// (a program blocked on a full pipe would never show it).
inline std::optional<XWindow> waitForWindow(
    VidarRun& run, int width, int height, std::chrono::milliseconds limit = kLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const pid_t pid = run.pid();
    do {
        for (const auto& window : visibleWindows(pid)) {
            if (window.width == width && window.height == height)
                return window;
        }
        run.waitForLine("\x01", 50ms);
    } while (!run.hasEnded() && std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// What a failed wait for a window or a quit that was not clean saw: the program's visible windows (or how
// it ended), the start of a sanitizer's report and its last lines of output.
inline std::string windowsAndOutput(VidarRun& run)
{
    std::string said;
    if (run.hasEnded()) {
        said = "the program " + run.ending();
    } else {
        said = "visible windows:";
        for (const auto& window : visibleWindows(run.pid()))
            said += " " + window.id + " " + std::to_string(window.width) + "x" + std::to_string(window.height)
                + "+" + std::to_string(window.x) + "+" + std::to_string(window.y);
    }
    const auto& lines = run.lines();
    // A report's first lines name what went wrong and where; its end is all most of the last lines show.
    const auto report = std::ranges::find_if(
        lines, [](const std::string& line) { return line.find("Sanitizer") != std::string::npos; });
    if (report != lines.end()) {
        said += "\nsanitizer report:";
        for (auto line = report; line != lines.end() && line - report < 40; ++line)
            said += "\n  " + *line;
    }
    // The pictures a test asked for say nothing of what went wrong.
    std::vector<std::string> told;
    std::ranges::copy_if(lines, std::back_inserter(told),
        [](const std::string& line) { return !line.starts_with("[snap] "); });
    said += "\nlast output:";
    for (size_t i = told.size() > 40 ? told.size() - 40 : 0; i < told.size(); ++i)
        said += "\n  " + told[i];
    return said;
}

// Waits, up to `limit`, until `done` holds.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The pointer and keyboard on the first-run window as it stands now (the steps resize it): points are given
// with y down from its top edge.
struct FirstRunHands {
    std::optional<XWindow>& window;

    bool click(double x, double top) const
    {
        return xdotool("mousemove " + std::to_string(window->x + static_cast<int>(x)) + " "
            + std::to_string(window->y + static_cast<int>(top)) + " click 1")
            .has_value();
    }
    // The footer's forward button.
    bool next() const { return click(window->width - 120, window->height - 118 + 23); }
    // Types into the field at `top` once the window holds the keyboard.
    bool typeInto(double top, const std::string& text) const
    {
        if (!click(280, top + 24))
            return false;
        if (!waitUntil([&] { return xdotool("getwindowfocus") == window->id + "\n"; }))
            return false;
        return xdotool("type --delay 40 '" + text + "'").has_value();
    }
    // The last steps once the look is chosen: the name and handle "vika", the status "💼  Working" with
    // `words` typed under "или своими словами" (none when empty), then "Это ты" and "Готово".
    bool nameStatusAndFinish(const std::string& name, const std::string& words = {}) const
    {
        return typeInto(224, name) && typeInto(282, "vika") && next()
            && click((560 - 434) / 2 + 105, 200 + 23) && (words.empty() || typeInto(386, words)) && next()
            && next() && next();
    }
};

// Cyrillic letters bound to spare keys of the test display for as long as it lives, each as its lower-
// and upper-case pair; the keys are freed again afterwards. With the letters in the keymap xdotool types
// them as it types Latin ones, instead of binding each letter to a spare key for one press and freeing
// the key again at once: a program that reads the keymap anew only after the freeing (a busy one does)
// would take that press for no key at all and lose the letter.
class CyrillicKeys {
public:
    // Pairs of keysym names, lower case first.
    explicit CyrillicKeys(const std::vector<std::pair<const char*, const char*>>& letters)
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        int first = 0;
        int last = 0;
        XDisplayKeycodes(m_display, &first, &last);
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(first), last - first + 1, &perKey);
        if (!map)
            return;
        auto letter = letters.begin();
        for (int code = last; code >= first && letter != letters.end(); --code) {
            const KeySym* syms = map + (code - first) * perKey;
            if (std::any_of(syms, syms + perKey, [](KeySym sym) { return sym != NoSymbol; }))
                continue;
            KeySym pair[2] = { XStringToKeysym(letter->first), XStringToKeysym(letter->second) };
            XChangeKeyboardMapping(m_display, code, 2, pair, 1);
            m_bound.push_back(code);
            ++letter;
        }
        XFree(map);
        XSync(m_display, False);
        m_ready = letter == letters.end();
    }
    ~CyrillicKeys()
    {
        if (!m_display)
            return;
        for (int code : m_bound) {
            KeySym none[2] = { NoSymbol, NoSymbol };
            XChangeKeyboardMapping(m_display, code, 2, none, 1);
        }
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }
    CyrillicKeys(const CyrillicKeys&) = delete;
    CyrillicKeys& operator=(const CyrillicKeys&) = delete;

    bool ready() const { return m_ready; }

private:
    Display* m_display;
    std::vector<int> m_bound;
    bool m_ready { false };
};

// The backend's owner ("owner@example.com", "secret123") and their one friend, Мила, online.
struct OwnerAndFriend {
    std::string owner;
    std::string mila;
};

inline OwnerAndFriend ownerWithMila(test::LoopbackServer& server)
{
    OwnerAndFriend made { .owner = server.addAccount("owner@example.com", "secret123"), .mila = {} };
    made.mila = server.inState([&](test::BackendState& state) {
        auto id = state.addUser("mila", "Мила");
        state.befriend(made.owner, id);
        state.user(id)->mode = "active";
        return id;
    });
    return made;
}

class VidarProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
    // An owner who has been through the first run, in `state`: the shelf is what comes up.
    static void writeOnboardedProfile(const std::filesystem::path& state)
    {
        std::filesystem::create_directories(state);
        auto profile = vidar::OwnerProfileData::default_();
        profile.onboarded = true;
        std::ofstream(state / "profile.json") << profile.toJson().dump();
    }
    test::TempDir dir { "vidar-process" };
    // The program's windows are sized from the screen and typed into: the window tests of other binaries
    // that add monitors, reserve work areas or take the focus wait meanwhile.
    test::DisplayTurn turn;
};

// A session the previous run left behind, for the owner of the loopback backend.
inline void storeSession(const std::filesystem::path& stateDir, const test::LoopbackServer::Tokens& tokens)
{
    std::filesystem::create_directories(stateDir);
    std::filesystem::permissions(stateDir, std::filesystem::perms::owner_all);
    std::ofstream(stateDir / "session.json") << vidar::StoredSession { .accessToken = tokens.accessToken,
        .refreshToken = tokens.refreshToken,
        .accountId = tokens.accountId,
        .deviceId = tokens.deviceId }
                                                    .toJSON();
}

} // namespace vidar_process

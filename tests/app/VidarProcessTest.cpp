// Starts the real program on the test's X display, quits it with a signal and reads what it left on disk.
#ifdef VIDAR_EXECUTABLE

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

namespace {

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

std::optional<Picture> readPicture(const std::string& path)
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
bool showsTheCards(const Picture& picture)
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
std::optional<std::string> xdotool(const std::string& arguments)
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
std::vector<XWindow> visibleWindows(pid_t pid)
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
std::optional<XWindow> waitForWindow(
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
std::string windowsAndOutput(VidarRun& run)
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
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit)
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

OwnerAndFriend ownerWithMila(test::LoopbackServer& server)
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

TEST_F(VidarProcessTest, AQuitBySignalLeavesACompleteHistoryAndTheNextLaunchLoadsTheProfile)
{
    for (int signalNumber : { SIGTERM, SIGINT }) {
        std::filesystem::remove_all(dir / "state");
        {
            VidarRun run(dir / "state", {});
            ASSERT_TRUE(run.started());
            EXPECT_EQ(run.waitForLine("[profile]", kLimit), "[profile] внешность: дефолт (первый запуск)");
            ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
            ASSERT_TRUE(run.quitsCleanlyOn(signalNumber, kLimit))
                << signalNumber << "; " << windowsAndOutput(run);
        }
        std::ifstream file(dir / "state" / "history.json");
        ASSERT_TRUE(file) << "no history written on signal " << signalNumber;
        auto history = nlohmann::json::parse(file, nullptr, false);
        EXPECT_TRUE(history.is_array()) << signalNumber;
    }

    // A stored look is read at the next launch.
    auto profile = vidar::OwnerProfileData::default_();
    profile.appearance.hairStyle += 1;
    std::ofstream(dir / "state" / "profile.json") << profile.toJson().dump();
    VidarRun again(dir / "state", {});
    ASSERT_TRUE(again.started());
    EXPECT_EQ(again.waitForLine("[profile]", kLimit), "[profile] внешность: загружена с диска");
    EXPECT_TRUE(again.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(again);
}

TEST_F(VidarProcessTest, ADemoRunWritesNothingOfTheOwners)
{
    VidarRun run(dir / "state", { "VIDAR_DEMO=" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "profile.json"));
}

TEST_F(VidarProcessTest, SIGUSR2StagesTheDemoSceneTheEnvironmentNames)
{
    VidarRun run(dir / "state", { "VIDAR_SNAP=" + (dir / "snaps").string(), "VIDAR_DEMO=ping7" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR2, kLimit));
    run.send(SIGUSR2);
    EXPECT_EQ(run.waitForLine("[ping7] ", kLimit), "[ping7] wave 👋 → карточка 0");
    EXPECT_EQ(run.waitForLine("[ping7] ", kLimit), "[ping7] hiFive 🖐 → карточка 1");
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
}

// The shelf as the program draws it: the PNG's size is the shelf window's at a whole scale, and the cards
// are drawn (a good share of opaque pixels in many colours, not an empty transparent window).
TEST_F(VidarProcessTest, SIGUSR1WritesASnapshotOfTheShelfAndSIGTERMLeavesAReadableHistory)
{
    std::filesystem::create_directories(dir / "snaps");
    writeOnboardedProfile(dir / "state");
    VidarRun run(dir / "state", { "VIDAR_SNAP=" + (dir / "snaps").string() });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, kLimit));
    // The first refresh of the cards comes with the first ticks: snapshots are taken until one shows
    // the cards drawn (a program that never draws them runs out of patience).
    Picture picture;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    do {
        run.send(SIGUSR1);
        const auto snap = run.waitForLine("[snap] ", kLimit);
        ASSERT_TRUE(snap);
        const std::string path = snap->substr(7);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), dir / "snaps");
        EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("shelf-"));
        const auto read = readPicture(path);
        ASSERT_TRUE(read) << path;
        picture = *read;
    } while (!showsTheCards(picture) && std::chrono::steady_clock::now() < deadline);

    const auto full = vidar::ShelfGeometry::fullPanelSize(5);
    const int scale = static_cast<int>(picture.width / full.width);
    ASSERT_GE(scale, 1);
    EXPECT_EQ(picture.width, static_cast<int>(full.width) * scale);
    EXPECT_EQ(picture.height, static_cast<int>(full.height) * scale);
    EXPECT_GT(picture.opaque, static_cast<size_t>(picture.width * picture.height) / 20) << "opaque pixels";
    EXPECT_GT(picture.colours, 200u) << "colours";

    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    std::ifstream file(dir / "state" / "history.json");
    ASSERT_TRUE(file);
    auto history = nlohmann::json::parse(file, nullptr, false);
    EXPECT_TRUE(history.is_array());
}

// The offline shelf never speaks to the network: the HTTP client and the keyring, and the TLS, Kerberos
// and LDAP libraries they bring, stay unloaded (a few megabytes the shelf would hold all day). The live
// test below finds libcurl loaded once the program has used it.
TEST_F(VidarProcessTest, TheOfflineShelfLoadsNoNetworkLibrary)
{
    std::filesystem::create_directories(dir / "snaps");
    writeOnboardedProfile(dir / "state");
    VidarRun run(dir / "state", { "VIDAR_SNAP=" + (dir / "snaps").string(), "VIDAR_TIMESCALE=60" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, kLimit));
    run.send(SIGUSR1);
    ASSERT_TRUE(run.waitForLine("[snap] ", kLimit));
    ASSERT_TRUE(run.maps("libgtk-3.so"));
    for (const char* library : { "libcurl", "libsecret", "libgnutls", "libkrb5", "libldap" })
        EXPECT_FALSE(run.maps(library)) << library;
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
}

// The live mode end to end against the loopback backend: a session left by the previous run is restored,
// the roster's names go onto the cards, presence comes from the socket's snapshot, a friend's reaction the
// server pushes plays on that friend's card, and a quit writes the history with it.
TEST_F(VidarProcessTest, TheLiveShelfShowsTheRosterPresenceAndAFriendsReaction)
{
    test::LoopbackServer server;
    const auto [owner, mila] = ownerWithMila(server);
    const auto tokens = server.signIn(owner);
    std::filesystem::create_directories(dir / "state");
    std::filesystem::permissions(dir / "state", std::filesystem::perms::owner_all);
    std::ofstream(dir / "state" / "session.json") << vidar::StoredSession { .accessToken = tokens.accessToken,
        .refreshToken = tokens.refreshToken,
        .accountId = tokens.accountId,
        .deviceId = tokens.deviceId }
                                                         .toJSON();
    std::filesystem::create_directories(dir / "snaps");
    // The reaction plays at once only while the owner is at the computer: an X server left without input
    // for twenty minutes (a long test run) would have the owner away and the reaction collected.
    ASSERT_TRUE(xdotool("mousemove_relative -- 1 1"));

    VidarRun run(dir / "state",
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(),
            "VIDAR_SNAP=" + (dir / "snaps").string() });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.waitForLine("[live] сессия ", kLimit),
        "[live] сессия восстановлена из стора: accountId=" + owner);
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    // The roster puts Mila on the first card; the socket's snapshot brings her presence.
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    EXPECT_EQ(
        run.waitForLine("[live] presenceSnapshot: ", kLimit), "[live] presenceSnapshot: 1 друзей в круге");
    EXPECT_TRUE(run.waitForLine("[live] полка ← 0:Мила/active", kLimit));

    server.withState([&](test::BackendState& state) { state.touch(mila, owner, "reaction", "🔥"); });
    const auto received = run.waitForLine("[live] inbox ← ", kLimit);
    ASSERT_TRUE(received);
    EXPECT_NE(received->find("от Мила slot=0"), std::string::npos) << *received;
    EXPECT_TRUE(received->ends_with(" live")) << *received;

    // The shelf with the reaction's chip over Mila's card.
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, kLimit));
    std::this_thread::sleep_for(500ms);
    run.send(SIGUSR1);
    const auto snap = run.waitForLine("[snap] ", kLimit);
    ASSERT_TRUE(snap);
    ASSERT_TRUE(readPicture(snap->substr(7)));
    // The HTTP client was loaded when the session was first used.
    EXPECT_TRUE(run.maps("libcurl"));

    // A quit writes the history at once, the reaction in it.
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    std::ifstream file(dir / "state" / "history.json");
    const std::string history((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(history.find("🔥"), std::string::npos);
}

// The first launch of the mock mode, walked through as the owner would with the pointer and the keyboard:
// the first-run window opens centred, takes a look, a tweak, a name and a handle, and gives way to the
// shelf, which wears them; profile.json keeps them.
TEST_F(VidarProcessTest, AFirstLaunchWalksThroughTheFirstRunWindowToTheShelf)
{
    using vidar::OnboardingView;
    // Where the quick editor's skin swatches stand, from the same layout the program runs.
    const vidar::OwnerAppearance picked = vidar::HeadPresets::all()[3];
    const int64_t skin = (picked.skinIndex + 2) % vidar::OwnerAppearance::skinCount;
    auto probe = OnboardingView::create();
    probe->mainScreenVisibleHeight = [] { return std::optional<double>(1080); };
    probe->goNext();
    probe->goNext();
    const kit::Size editorStep = probe->frame().size;
    const auto& swatch = probe->appearanceEditor()->interactives()[1 + static_cast<size_t>(skin)];
    const kit::Point swatchAt = swatch->convertRectToView(swatch->bounds(), probe.get()).center();

    std::filesystem::create_directories(dir / "snaps");
    VidarRun run(dir / "state", { "VIDAR_SNAP=" + (dir / "snaps").string() });
    ASSERT_TRUE(run.started());
    const pid_t pid = run.pid();

    // The window, centred on the 1920 x 1080 display; the shelf is not up.
    auto window = waitForWindow(run, 560, 700);
    ASSERT_TRUE(window) << "no first-run window; " << windowsAndOutput(run);
    EXPECT_EQ(window->x, (1920 - 560) / 2);
    EXPECT_EQ(window->y, (1080 - 700) / 2);
    EXPECT_EQ(visibleWindows(pid).size(), 1u);
    // While it is up, a snapshot is of the first-run window.
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, kLimit));
    // Its size in pixels and how many of them are opaque.
    struct Snap {
        int width { 0 };
        int height { 0 };
        int opaque { 0 };
    };
    const auto snapshot = [&run](const std::string& keepAs) -> Snap {
        run.send(SIGUSR1);
        const auto line = run.waitForLine("[snap] ", kLimit);
        if (!line)
            return {};
        const std::string path = line->substr(7);
        std::error_code error;
        std::filesystem::copy_file(path, std::filesystem::path(VIDAR_TEST_OUTPUT) / keepAs,
            std::filesystem::copy_options::overwrite_existing, error);
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        Snap snap { .width = cairo_image_surface_get_width(image),
            .height = cairo_image_surface_get_height(image) };
        cairo_surface_flush(image);
        const auto* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; data && y < snap.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < snap.width; ++x)
                snap.opaque += (row[x] >> 24) == 0xFF ? 1 : 0;
        }
        cairo_surface_destroy(image);
        return snap;
    };
    const Snap firstRun = snapshot("first-run-window.png");
    ASSERT_GT(firstRun.width, 0);
    EXPECT_EQ(firstRun.width * 700, firstRun.height * 560);

    const FirstRunHands hands { window };

    // Welcome: "Continue with Apple".
    ASSERT_TRUE(hands.click(280, 316 + 23));
    // The fourth look of the grid (five columns of 78 + 10 from x 65, top 122), then on.
    ASSERT_TRUE(hands.click(65 + 3 * 88 + 39, 122 + 48));
    ASSERT_TRUE(hands.next());
    // The quick editor: the window grows to its size and is centred again.
    window = waitForWindow(run, static_cast<int>(editorStep.width), static_cast<int>(editorStep.height));
    ASSERT_TRUE(window) << "the window did not grow for the look editor";
    EXPECT_EQ(window->x, (1920 - window->width) / 2);
    ASSERT_TRUE(hands.click(swatchAt.x, window->height - swatchAt.y));
    ASSERT_TRUE(hands.next());
    window = waitForWindow(run, 560, 700);
    ASSERT_TRUE(window) << "the window did not come back to its size";

    // Name and handle, typed into the fields once the window holds the keyboard, and own words for the
    // first status.
    const CyrillicKeys keys({ { "Cyrillic_ve", "Cyrillic_VE" }, { "Cyrillic_i", "Cyrillic_I" },
        { "Cyrillic_ka", "Cyrillic_KA" }, { "Cyrillic_a", "Cyrillic_A" }, { "Cyrillic_ghe", "Cyrillic_GHE" },
        { "Cyrillic_er", "Cyrillic_ER" }, { "Cyrillic_yu", "Cyrillic_YU" },
        { "Cyrillic_sha", "Cyrillic_SHA" }, { "Cyrillic_ha", "Cyrillic_HA" },
        { "Cyrillic_em", "Cyrillic_EM" }, { "Cyrillic_te", "Cyrillic_TE" },
        { "Cyrillic_yeru", "Cyrillic_YERU" } });
    ASSERT_TRUE(keys.ready()) << "no spare keys on the display for the Cyrillic letters";
    ASSERT_TRUE(hands.nameStatusAndFinish("Вика", "играю в шахматы"));

    EXPECT_EQ(run.waitForLine("[onboarding]", kLimit), "[onboarding] завершён: name=Вика handle=@vika");
    // The shelf comes up in the first-run window's place.
    const auto shelf = vidar::ShelfGeometry::fullPanelSize(5);
    EXPECT_TRUE(waitForWindow(run, static_cast<int>(shelf.width), static_cast<int>(shelf.height)));
    EXPECT_TRUE(waitUntil([pid] {
        const auto windows = visibleWindows(pid);
        return std::ranges::none_of(
            windows, [](const XWindow& w) { return w.width == 560 && w.height == 700; });
    })) << "the first-run window stayed";

    const auto profilePath = dir / "state" / "profile.json";
    vidar::OwnerAppearance expected = picked;
    expected.skinIndex = skin;
    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(profilePath)
            && vidar::UserProfileStore(profilePath).data().handle == std::optional<std::string>("@vika");
    })) << "profile.json has no handle";
    const auto stored = vidar::UserProfileStore(profilePath).data();
    EXPECT_EQ(stored.name, "Вика");
    EXPECT_EQ(stored.handle, "@vika");
    EXPECT_TRUE(stored.onboarded);
    EXPECT_EQ(stored.appearance, expected);
    // The own words are the activity's text.
    EXPECT_EQ(stored.nowStatus, vidar::OwnerNowStatus(vidar::OwnerNowElement("working", "Играю в шахматы")));

    // What is on the screen now is the shelf: a snapshot has its size, and once it has faded in its
    // cards are drawn in full.
    Snap shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = snapshot("first-run-shelf.png");
        return shown.width > 0 && shown.opaque > shown.width * shown.height / 20;
    })) << "the shelf never came up in full";
    ASSERT_GT(shown.width, 0);
    EXPECT_EQ(shown.height * static_cast<int>(shelf.width), shown.width * static_cast<int>(shelf.height));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
}

TEST_F(VidarProcessTest, WithAStateDirectoryTheWindowPositionIsKeptThereToo)
{
    const auto state = dir / "state";
    const auto config = dir / "config";
    writeOnboardedProfile(state);
    VidarRun run(state, { "XDG_CONFIG_HOME=" + config.string() });
    ASSERT_TRUE(run.started());
    const auto size = vidar::ShelfGeometry::fullPanelSize(5);
    auto shelf = waitForWindow(run, static_cast<int>(size.width), static_cast<int>(size.height));
    ASSERT_TRUE(shelf) << "no shelf; " << windowsAndOutput(run);

    // The owner moves the shelf: its place is kept beside the other state files.
    ASSERT_TRUE(xdotool("windowmove " + shelf->id + " 300 200"));
    EXPECT_TRUE(waitUntil([&] {
        run.waitForLine("\x01", 20ms);
        return std::filesystem::exists(state / "defaults.json");
    })) << windowsAndOutput(run);
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    const auto kept = nlohmann::json::parse(std::ifstream(state / "defaults.json"), nullptr, false);
    ASSERT_TRUE(kept.is_object());
    EXPECT_FALSE(kept.empty());
    // Nothing of this run went to the desktop's configuration folder.
    EXPECT_FALSE(std::filesystem::exists(config));
}

// A first instance running on the session bus, for a second launch to find.
class SecondLaunchTest : public VidarProcessTest {
protected:
    void SetUp() override
    {
        VidarProcessTest::SetUp();
        if (IsSkipped())
            return;
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
        first = std::make_unique<VidarRun>(dir / "state", std::vector<std::string> {});
        ASSERT_TRUE(first->started());
        ASSERT_TRUE(first->waitForLine("[mock] seed=7", kLimit));
    }

    std::unique_ptr<VidarRun> first;
};

TEST_F(SecondLaunchTest, ASecondLaunchHandsItsLinkToTheFirstAndExits)
{
    VidarRun second(dir / "second", {}, { "vidar://join/Ab3dEf" });
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(second.exitsCleanly(kLimit)) << windowsAndOutput(second);
    EXPECT_FALSE(std::filesystem::exists(dir / "second")) << "the second launch opened stores of its own";
    // The running instance took the link: its line shows the link with the code masked.
    EXPECT_EQ(first->waitForLine("[invite]", kLimit), "[invite] ссылка: vidar://join/***");
    EXPECT_TRUE(first->quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(*first);
}

TEST_F(SecondLaunchTest, ASecondLaunchWithALinkThatIsNotUtf8SaysItCannotReadIt)
{
    VidarRun second(dir / "second", {}, { "vidar://join/Ab3dEf\xFF" });
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForLine("[invite]", kLimit),
        "[invite] ссылка не читается: в ней байты не в UTF-8 (20 байт)");
    EXPECT_TRUE(second.exitsCleanly(kLimit)) << windowsAndOutput(second);
    // The link was never put on the bus, so GLib had nothing to complain of.
    for (const auto& line : second.lines())
        EXPECT_EQ(line.find("CRITICAL"), std::string::npos) << line;
    EXPECT_TRUE(first->quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(*first);
}

TEST_F(VidarProcessTest, WithoutASessionBusTheProgramRunsAloneAndSaysSo)
{
    VidarRun run(dir / "state", { "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string() });
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.waitForLine("[app] нет сеанса D-Bus", kLimit));
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    // The notifications say why there are none, each line with its tag once.
    const auto& lines = run.lines();
    EXPECT_TRUE(std::ranges::any_of(lines,
        [](const std::string& line) { return line.starts_with("[notify] нет сессионной шины D-Bus"); }));
    EXPECT_TRUE(std::ranges::none_of(
        lines, [](const std::string& line) { return line.starts_with("[notify] [notify]"); }));
}

// The tray's side of a running program: its menu, read and chosen over com.canonical.dbusmenu on the session
// bus, as a desktop's tray does.
class TrayMenu {
public:
    TrayMenu()
        : m_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
    {
    }
    ~TrayMenu()
    {
        if (m_bus)
            g_object_unref(m_bus);
    }
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // Finds the program's connection and the object of its menu, waiting until it offers one.
    bool find(pid_t pid, std::chrono::milliseconds limit)
    {
        return m_bus && waitUntil([&] { return locate(pid); }, limit);
    }

    // The id of the visible item with this label in the top menu, waiting up to `limit` for it.
    std::optional<int> item(const std::string& label, std::chrono::milliseconds limit)
    {
        std::optional<int> found;
        waitUntil(
            [&] {
                found = visibleItem(label);
                return found.has_value();
            },
            limit);
        return found;
    }

    // A click on the item, as the tray sends it.
    bool click(int id)
    {
        GVariant* reply = call(m_menuPath, "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), static_cast<guint32>(0)));
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

private:
    GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
        const std::string& destination = {})
    {
        return g_dbus_connection_call_sync(m_bus, destination.empty() ? m_name.c_str() : destination.c_str(),
            path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
            static_cast<int>(test::kPatience * 1000), nullptr, nullptr);
    }

    bool locate(pid_t pid)
    {
        if (m_name.empty()) {
            GVariant* names = call("/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
                "org.freedesktop.DBus");
            if (!names)
                return false;
            GVariantIter* iter = nullptr;
            g_variant_get(names, "(as)", &iter);
            const gchar* name = nullptr;
            while (g_variant_iter_loop(iter, "&s", &name)) {
                if (name[0] != ':')
                    continue;
                GVariant* owner = call("/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", g_variant_new("(s)", name), "org.freedesktop.DBus");
                guint32 owning = 0;
                if (owner) {
                    g_variant_get(owner, "(u)", &owning);
                    g_variant_unref(owner);
                }
                if (static_cast<pid_t>(owning) == pid)
                    m_name = name;
            }
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
        if (m_name.empty())
            return false;
        if (m_menuPath.empty())
            m_menuPath = menuUnder("/");
        return !m_menuPath.empty();
    }

    // The first object at or below `path` that offers a dbusmenu.
    std::string menuUnder(const std::string& path)
    {
        GVariant* reply = call(path, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
        if (!reply)
            return {};
        const gchar* xml = nullptr;
        g_variant_get(reply, "(&s)", &xml);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        g_variant_unref(reply);
        if (!node)
            return {};
        std::string found;
        if (g_dbus_node_info_lookup_interface(node, "com.canonical.dbusmenu"))
            found = path;
        for (GDBusNodeInfo** child = node->nodes; found.empty() && child && *child; ++child)
            found = menuUnder((path == "/" ? "" : path) + "/" + (*child)->path);
        g_dbus_node_info_unref(node);
        return found;
    }

    std::optional<int> visibleItem(const std::string& label)
    {
        GVariant* reply = call(m_menuPath, "com.canonical.dbusmenu", "GetLayout",
            g_variant_new("(ii@as)", 0, 1, g_variant_new_strv(nullptr, 0)));
        if (!reply)
            return std::nullopt;
        guint32 revision = 0;
        GVariant* root = nullptr;
        g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
        GVariant* children = g_variant_get_child_value(root, 2);
        std::optional<int> found;
        for (size_t i = 0; !found && i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            gint32 id = 0;
            GVariant* properties = nullptr;
            GVariant* grandchildren = nullptr;
            g_variant_get(child, "(i@a{sv}@av)", &id, &properties, &grandchildren);
            const gchar* text = nullptr;
            gboolean visible = TRUE;
            g_variant_lookup(properties, "visible", "b", &visible);
            if (g_variant_lookup(properties, "label", "&s", &text) && text == label && visible)
                found = id;
            g_variant_unref(properties);
            g_variant_unref(grandchildren);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
        return found;
    }

    GDBusConnection* m_bus;
    std::string m_name;
    std::string m_menuPath;
};

// The processes of the program that run with this state directory, but `except`.
std::vector<pid_t> programsUsing(const std::filesystem::path& stateDir, pid_t except)
{
    std::vector<pid_t> found;
    const std::string wanted = "VIDAR_STATE_DIR=" + stateDir.string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = std::stoi(name);
        if (pid == except)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == wanted) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// A session the previous run left behind, for the owner of the loopback backend.
void storeSession(const std::filesystem::path& stateDir, const test::LoopbackServer::Tokens& tokens)
{
    std::filesystem::create_directories(stateDir);
    std::filesystem::permissions(stateDir, std::filesystem::perms::owner_all);
    std::ofstream(stateDir / "session.json") << vidar::StoredSession { .accessToken = tokens.accessToken,
        .refreshToken = tokens.refreshToken,
        .accountId = tokens.accountId,
        .deviceId = tokens.deviceId }
                                                    .toJSON();
}

// The live mode's sign-out as the owner reaches it: the tray's "Выйти из аккаунта…", then "Выйти" in the
// confirmation. Within 4 s no account file is left, the server has had the logout, and the program has
// started again in its place, asking for a sign-in.
TEST_F(VidarProcessTest, TheTraysSignOutLeavesNoAccountFileWithinFourSeconds)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
    test::LoopbackServer server;
    const auto owner = ownerWithMila(server).owner;
    const auto state = dir / "state";
    storeSession(state, server.signIn(owner));

    VidarRun run(state, { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL() });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    // The account's files are on disk before the sign-out.
    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(state / "identity.json")
            && std::filesystem::exists(state / "profile.json");
    }));
    ASSERT_TRUE(std::filesystem::exists(state / "session.json"));

    TrayMenu tray;
    ASSERT_TRUE(tray.find(run.pid(), kLimit)) << "the program offers no tray menu on the session bus";
    const auto signOut = tray.item("Выйти из аккаунта…", kLimit);
    ASSERT_TRUE(signOut) << "no visible sign-out item in the tray menu";
    const auto before = visibleWindows(run.pid());
    ASSERT_TRUE(tray.click(*signOut));

    // The confirmation comes up as a window of its own; "Выйти" is its default button.
    std::optional<XWindow> alert;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& window : visibleWindows(run.pid())) {
            if (std::ranges::none_of(before, [&](const XWindow& w) { return w.id == window.id; }))
                alert = window;
        }
        return alert.has_value();
    })) << "no confirmation";
    ASSERT_TRUE(xdotool("windowfocus --sync " + alert->id));
    ASSERT_TRUE(xdotool("key --window " + alert->id + " Return"));
    const auto confirmed = std::chrono::steady_clock::now();

    const auto accountFiles
        = { "profile.json", "history.json", "identity.json", "inbox-cursor.json", "session.json" };
    const bool gone = waitUntil(
        [&] {
            return std::ranges::none_of(
                accountFiles, [&](const char* f) { return std::filesystem::exists(state / f); });
        },
        kLimit);
    const auto took = std::chrono::steady_clock::now() - confirmed;
    ASSERT_TRUE(gone) << "account files left";
    EXPECT_LT(took, 4s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(run.waitForLine("[live] выход из аккаунта: токены стёрты, ревок отправлен", kLimit));
    EXPECT_EQ(server.requests("POST", "/v1/auth/logout").size(), 1u);

    // The first instance ends; another starts in its place and stays signed out.
    EXPECT_TRUE(run.exitsCleanly(kLimit)) << windowsAndOutput(run);
    std::vector<pid_t> relaunched;
    EXPECT_TRUE(waitUntil([&] { return !(relaunched = programsUsing(state, run.pid())).empty(); }))
        << "the program did not start again";
    // The new instance writes to the same pipe and may start while the first one is still ending, so its
    // lines may have been read already while the first one's end was awaited.
    EXPECT_TRUE(run.findLine("[live] нет сессии и env-кредов — показываю экран входа", kLimit))
        << "the new instance did not ask for a sign-in";
    for (pid_t pid : relaunched) {
        ::kill(pid, SIGTERM);
        waitUntil([pid] { return ::kill(pid, 0) != 0; });
        ::kill(pid, SIGKILL);
    }
    EXPECT_FALSE(std::filesystem::exists(state / "session.json"));
}

// The inbox frame the server sends for an event, as its realtime channel writes it.
std::string inboxFrame(
    const test::InboxEvent& event, std::optional<std::int64_t> seq = {}, std::optional<std::string> id = {})
{
    return nlohmann::json(
        { { "t", event.wsType }, { "ch", "inbox" }, { "seq", seq.value_or(event.seq) },
            { "id", id.value_or(event.id) }, { "ts", event.createdAt }, { "d", event.wsBody } })
        .dump();
}

// The live mode end to end against the loopback backend, from the development sign-in to a channel the server
// replaced, every step checked against what the backend itself recorded.
TEST_F(VidarProcessTest, TheLiveProgramSignsInFillsTheShelfAndKeepsTheInboxWholeAcrossTheChannelsEnds)
{
    test::LoopbackServer server;
    const auto [owner, mila] = ownerWithMila(server);
    const auto state = dir / "state";
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(), "VIDAR_EMAIL=owner@example.com",
            "VIDAR_PASSWORD=secret123" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));

    // An e-mail the server knows is registered once and then signed in; the session is the owner's alone.
    EXPECT_EQ(server.requests("POST", "/v1/auth/register").size(), 1u);
    EXPECT_EQ(server.requests("POST", "/v1/auth/login").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(state / "session.json"); }));
    EXPECT_EQ(std::filesystem::status(state / "session.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The roster puts Mila on the first card and into identity.json; her presence comes by the socket's
    // snapshot and by the REST poll.
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    EXPECT_TRUE(waitUntil([&] {
        std::ifstream file(state / "identity.json");
        const auto identity = nlohmann::json::parse(file, nullptr, false);
        return identity.contains("slots") && identity["slots"].is_array() && !identity["slots"].empty()
            && identity["slots"][0] == mila;
    })) << "identity.json has no Mila in slot 0";
    EXPECT_EQ(
        run.waitForLine("[live] presenceSnapshot: ", kLimit), "[live] presenceSnapshot: 1 друзей в круге");
    EXPECT_TRUE(waitUntil([&] { return !server.requests("GET", "/v1/presence").empty(); }));
    ASSERT_TRUE(run.waitForLine("[live] resumeComplete", kLimit));

    // Three touches in one burst arrive in order; a repeated frame and one with an old sequence number are
    // dropped; what follows them still comes.
    const auto burst = server.inState([&](test::BackendState& s) {
        std::vector<test::InboxEvent> made;
        for (const char* emoji : { "🔥", "💜", "⭐" }) {
            const auto seq = s.touch(mila, owner, "reaction", emoji);
            made.push_back(*std::ranges::find_if(s.inbox(), [&](const auto& e) { return e.seq == seq; }));
        }
        return made;
    });
    std::vector<std::string> received;
    for (int i = 0; i < 3; ++i) {
        const auto line = run.waitForLine("[live] inbox ← ", kLimit);
        ASSERT_TRUE(line);
        received.push_back(*line);
    }
    server.pushFrame(inboxFrame(burst[1]));
    server.pushFrame(inboxFrame(burst[0], burst[0].seq, "6f1c2d3e-0000-4000-8000-000000000abc"));
    const auto last
        = server.inState([&](test::BackendState& s) { return s.touch(mila, owner, "reaction", "🌈"); });
    const auto fourth = run.waitForLine("[live] inbox ← ", kLimit);
    ASSERT_TRUE(fourth);
    received.push_back(*fourth);
    const std::vector<std::string> emojis { "🔥", "💜", "⭐", "🌈" };
    for (size_t i = 0; i < emojis.size(); ++i)
        EXPECT_NE(received[i].find("реакция " + emojis[i] + " от Мила slot=0"), std::string::npos)
            << received[i];
    // Acknowledged up to the last, never beyond what arrived, each acknowledgement further than the one
    // before.
    ASSERT_TRUE(waitUntil(
        [&] { return server.inState([&](test::BackendState& s) { return s.ackedSeq(owner); }) == last; }));
    std::int64_t previous = 0;
    const auto acks = server.requests("POST", "/v1/inbox/ack");
    EXPECT_LE(acks.size(), 2u);
    for (const auto& ack : acks) {
        const auto seq = ack.jsonBody().value("seq", std::int64_t { 0 });
        EXPECT_GT(seq, previous);
        EXPECT_LE(seq, last);
        previous = seq;
    }

    // The socket goes without a word: the program comes back and resumes behind what it applied.
    server.dropWebSockets();
    ASSERT_TRUE(waitUntil([&] {
        return server.webSocketConnections() == 2 && server.framesReceived().size() == 2
            && !server.framesReceived()[1].empty();
    }));
    const auto hello = nlohmann::json::parse(server.framesReceived()[1][0]);
    EXPECT_EQ(hello["t"], "hello");
    EXPECT_EQ(hello["d"]["resume"]["inbox"], last);

    // The access token expires; the channel is closed with 4001 while a touch's acknowledgement is due over
    // REST: one refresh answers both, the channel comes back and the acknowledgement goes through.
    // The refresh is held until both have asked for it, so that it is in flight for both however their
    // turns fall on a busy machine.
    const auto refreshes = [&] { return server.requests("POST", "/v1/auth/token").size(); };
    const size_t refreshedBefore = refreshes();
    const auto ackCount = [&] { return server.requests("POST", "/v1/inbox/ack").size(); };
    const size_t ackedBefore = ackCount();
    server.failNext("POST", "/v1/auth/token", test::Fault::hold());
    server.expireAccessTokens();
    const auto fifth
        = server.inState([&](test::BackendState& s) { return s.touch(mila, owner, "reaction", "🍀"); });
    server.closeWebSockets(4001);
    EXPECT_TRUE(run.waitForLine("[ws] 4001 token_expired — обновляю токен", kLimit));
    ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1 && ackCount() > ackedBefore; }));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil(
        [&] { return server.inState([&](test::BackendState& s) { return s.ackedSeq(owner); }) == fifth; }));
    ASSERT_TRUE(
        waitUntil([&] { return server.openWebSockets() == 1 && server.webSocketConnections() == 3; }));
    EXPECT_EQ(refreshes(), refreshedBefore + 1);

    // Replaced by another session (4010): no new connection, also after the next presence poll.
    const int connections = server.webSocketConnections();
    server.closeWebSockets(4010);
    EXPECT_TRUE(run.waitForLine("[ws] 4010 replaced — не переподключаюсь", kLimit));
    const size_t polls = server.requests("GET", "/v1/presence").size();
    ASSERT_TRUE(waitUntil([&] { return server.requests("GET", "/v1/presence").size() > polls; }));
    EXPECT_EQ(server.webSocketConnections(), connections);
    EXPECT_EQ(server.openWebSockets(), 0);

    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    // Every touch the server sent is in the history once.
    std::ifstream file(state / "history.json");
    const std::string history((std::istreambuf_iterator<char>(file)), {});
    for (const std::string emoji : { "🔥", "💜", "⭐", "🌈", "🍀" }) {
        size_t count = 0;
        for (size_t at = history.find(emoji); at != std::string::npos; at = history.find(emoji, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << emoji;
    }
}

// The realtime socket stalls in the middle of a frame: the watchdog gives it up and the program connects
// again; quitting afterwards ends promptly, whatever the stalled socket still waits for.
TEST_F(VidarProcessTest, QuittingAfterTheRealtimeSocketStalledMidFrameEndsPromptly)
{
    test::LoopbackServer server;
    test::WebSocketBehaviour behaviour;
    behaviour.heartbeatSec = 1;
    server.setWebSocketBehaviour(behaviour);
    ownerWithMila(server);
    const auto state = dir / "state";
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(), "VIDAR_EMAIL=owner@example.com",
            "VIDAR_PASSWORD=secret123" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] resumeComplete", kLimit)) << windowsAndOutput(run);
    server.stallWebSocketsMidFrame(5000, 28);
    ASSERT_TRUE(run.waitForLine("[ws] нет фреймов > ", kLimit)) << windowsAndOutput(run);
    ASSERT_TRUE(
        waitUntil([&] { return server.webSocketConnections() == 2 && server.openWebSockets() == 1; }));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    EXPECT_TRUE(std::filesystem::exists(state / "history.json"));
}

// The first run of an account the server has not yet seen through it, walked through with the pointer and the
// keyboard: when it ends, its choices are written to the server in order (handle, look, name, status, the
// onboarded flag), and only then does the live transport start and the friend request go out.
TEST_F(VidarProcessTest, TheLiveFirstRunIsWrittenToTheServerBeforeTheTransportStarts)
{
    test::LoopbackServer server;
    const auto owner = server.addAccount("owner@example.com", "secret123");
    server.withState([&](test::BackendState& s) {
        s.user(owner)->onboarded = false;
        s.addUser("friend", "Друг-бот");
    });
    auto probe = vidar::OnboardingView::create();
    probe->mainScreenVisibleHeight = [] { return std::optional<double>(1080); };
    probe->goNext();
    probe->goNext();
    const kit::Size editorStep = probe->frame().size;

    const auto state = dir / "state";
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(), "VIDAR_EMAIL=owner@example.com",
            "VIDAR_PASSWORD=secret123" });
    ASSERT_TRUE(run.started());
    // Signed in, the window opens at the look grid.
    auto window = waitForWindow(run, 560, 700);
    ASSERT_TRUE(window) << "no first-run window; " << windowsAndOutput(run);
    EXPECT_TRUE(server.requests("POST", "/v1/account/onboarded").empty());

    const FirstRunHands hands { window };
    ASSERT_TRUE(hands.click(65 + 3 * 88 + 39, 122 + 48));
    ASSERT_TRUE(hands.next());
    window = waitForWindow(run, static_cast<int>(editorStep.width), static_cast<int>(editorStep.height));
    ASSERT_TRUE(window) << "the window did not grow for the look editor";
    ASSERT_TRUE(hands.next());
    window = waitForWindow(run, 560, 700);
    ASSERT_TRUE(window) << "the window did not come back to its size";
    ASSERT_TRUE(hands.nameStatusAndFinish("Vika"));

    EXPECT_EQ(run.waitForLine("[onboarding]", kLimit), "[onboarding] завершён: name=Vika handle=@vika");
    EXPECT_TRUE(run.waitForLine("[live] onboarded=true записан на сервер", kLimit));
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", "/v1/friend-requests").empty(); }));

    // The server's own record: the chain in its order, then the transport's first requests.
    std::vector<std::string> order;
    for (const auto& request : server.requests()) {
        const std::string call = request.method + " " + request.path;
        for (const char* wanted : { "POST /v1/handles/reserve", "POST /v1/handles/commit",
                 "PUT /v1/me/appearance", "PATCH /v1/me", "PUT /v1/me/now", "POST /v1/account/onboarded",
                 "GET /v1/friends", "POST /v1/friend-requests" }) {
            if (call == wanted && std::ranges::find(order, call) == order.end())
                order.push_back(call);
        }
    }
    EXPECT_EQ(order,
        (std::vector<std::string> { "POST /v1/handles/reserve", "POST /v1/handles/commit",
            "PUT /v1/me/appearance", "PATCH /v1/me", "PUT /v1/me/now", "POST /v1/account/onboarded",
            "GET /v1/friends", "POST /v1/friend-requests" }));
    const auto me = server.inState([&](test::BackendState& s) { return *s.user(owner); });
    EXPECT_EQ(me.handle, "vika");
    EXPECT_EQ(me.name, "Vika");
    EXPECT_TRUE(me.onboarded);
    ASSERT_TRUE(me.nowStatus);
    EXPECT_EQ((*me.nowStatus)["activity"]["key"], "working");
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
}

// Where the owner points to touch the friend of the first card, worked out on a scene of the program's
// own layout (scene points, y up): the card, the reaction button of the tray that comes under it, and the
// reaction strip with the chips that are clicked.
struct TouchPoints {
    kit::Point card {};
    kit::Point trayPing {};
    std::vector<kit::Point> trayButtons {}; // every button of the tray, the reaction button among them
    kit::Size strip {};
    double stripX { 0 };
    struct Chip {
        kit::Point within {}; // in the strip, y up from its bottom edge
        std::string label {}; // as the outbound log names it
    };
    Chip firstReaction {};
    Chip secondReaction {};
    Chip firstGesture {};

    // The strip's bottom edge for a shelf window whose bottom edge stands `windowBottom` above the
    // bottom of the visible screen.
    double stripY(double windowBottom) const
    {
        return vidar::ShelfGeometry::popoverY(
            strip.height, vidar::ShelfGeometry::room(windowBottom, { { 0, 0 }, { 1920, 1080 } }));
    }
};

TouchPoints touchPointsOfTheFirstCard()
{
    using Action = vidar::CardActionTray::Action;
    test::VirtualTime time;
    auto probe = vidar::ShelfSceneView::create(5, {});
    probe->setFrame({ { 0, 0 }, vidar::ShelfGeometry::fullPanelSize(5) });
    probe->setPresentSlots(std::set<int64_t> { 0 });
    probe->relayout(false);
    const auto centreIn = [&](const kit::View& view, const kit::View& in) {
        return view.convertRectToView(view.bounds(), &in).center();
    };
    TouchPoints points { .card = centreIn(*probe->cards()[0], *probe) };
    probe->setHovered(0);
    time.advance(0.5);
    const auto& actions = probe->panels().actionTray->actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        points.trayButtons.push_back(centreIn(*probe->panels().actionTray->buttons()[i], *probe));
        if (actions[i] == Action::ping)
            points.trayPing = points.trayButtons.back();
    }
    probe->openPingPanel(0);
    const auto& strip = *probe->panels().pingStrip;
    points.strip = strip.frame().size;
    points.stripX = strip.frame().origin.x;
    const auto chip = [&](const vidar::ReactionButton& button, std::string label) {
        return TouchPoints::Chip { .within = centreIn(button, strip), .label = std::move(label) };
    };
    points.firstReaction = chip(*strip.buttons()[0], "реакция " + strip.buttons()[0]->reaction().emoji);
    points.secondReaction = chip(*strip.buttons()[1], "реакция " + strip.buttons()[1]->reaction().emoji);
    points.firstGesture = chip(
        *strip.gestureButtons()[0], "жест " + std::string(strip.gestureButtons()[0]->gesture()->rawValue()));
    probe.reset();
    return points;
}

// A window of another program that holds the keyboard focus, as one nearly always does while the owner
// touches a friend on the shelf.
class FocusedWindow {
public:
    FocusedWindow()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 60, 60, 0, 0, 0);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        m_ready = waitUntil([&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(m_display, m_window, &attributes)
                && attributes.map_state == IsViewable;
        });
        if (m_ready) {
            XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
            XSync(m_display, False);
        }
    }
    ~FocusedWindow()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    bool ready() const { return m_ready; }
    bool holdsTheFocus() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focused, &revert);
        return focused == m_window;
    }

private:
    Display* m_display;
    ::Window m_window { 0 };
    bool m_ready { false };
};

// The pixels of a picture the program wrote, ARGB.
struct Pixels {
    int width { 0 };
    int height { 0 };
    std::vector<uint32_t> argb;

    // How many pixels of an area of a scene `scene` in size (points, y up) pass `test`.
    size_t count(kit::Rect area, kit::Size scene, const std::function<bool(uint32_t)>& test) const
    {
        const double scale = width / scene.width;
        size_t passed = 0;
        for (int y = static_cast<int>((scene.height - area.maxY()) * scale);
             y < static_cast<int>((scene.height - area.minY()) * scale); ++y) {
            for (int x = static_cast<int>(area.minX() * scale); x < static_cast<int>(area.maxX() * scale);
                 ++x) {
                if (x >= 0 && y >= 0 && x < width && y < height
                    && test(
                        argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]))
                    ++passed;
            }
        }
        return passed;
    }
};

std::optional<Pixels> readPixels(const std::string& path)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    Pixels pixels { .width = cairo_image_surface_get_width(image),
        .height = cairo_image_surface_get_height(image),
        .argb = {} };
    cairo_surface_flush(image);
    const auto* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        pixels.argb.insert(pixels.argb.end(), row, row + pixels.width);
    }
    cairo_surface_destroy(image);
    return pixels;
}

bool opaque(uint32_t pixel)
{
    return (pixel >> 24) == 0xFF;
}

// A pixel of an emoji: opaque and of a strong colour (no grey of a card, its shadow or its caption).
bool colourful(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF;
    const int g = (pixel >> 8) & 0xFF;
    const int b = pixel & 0xFF;
    return opaque(pixel) && std::max({ r, g, b }) - std::min({ r, g, b }) > 100;
}

// A stroke of the tray's line drawings: opaque and near white.
bool light(uint32_t pixel)
{
    return opaque(pixel) && ((pixel >> 16) & 0xFF) >= 200 && ((pixel >> 8) & 0xFF) >= 200
        && (pixel & 0xFF) >= 200;
}

// The owner's touches to a friend, sent from the running program with the pointer while another program
// holds the keyboard, as the backend fails them: a 503 is retried at once and a 429 after its Retry-After,
// each try with the touch's own id, so the friend gets it once; a 422 is not retried and the touch is rolled
// back, the owner's entry staying in the history. Checked against the backend's own record of what it got.
TEST_F(VidarProcessTest, TheOwnersTouchesKeepTheirIdAcrossRetriesAndARejectedOneIsRolledBack)
{
    test::LoopbackServer server;
    const auto [owner, mila] = ownerWithMila(server);
    const auto state = dir / "state";
    storeSession(state, server.signIn(owner));
    writeOnboardedProfile(state);
    std::filesystem::create_directories(dir / "snaps");
    const TouchPoints points = touchPointsOfTheFirstCard();

    const FocusedWindow other;
    ASSERT_TRUE(other.ready());
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(),
            "VIDAR_SNAP=" + (dir / "snaps").string() });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    const auto full = vidar::ShelfGeometry::fullPanelSize(5);
    const auto shelf = waitForWindow(run, static_cast<int>(full.width), static_cast<int>(full.height));
    ASSERT_TRUE(shelf) << "no shelf window";
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, kLimit));

    // Scene points as root pixels; the shelf's own picture of itself, the last one kept.
    const auto root = [&](kit::Point scene) {
        return std::to_string(shelf->x + static_cast<int>(scene.x)) + " "
            + std::to_string(shelf->y + shelf->height - static_cast<int>(scene.y));
    };
    const auto picture = [&]() -> Pixels {
        run.send(SIGUSR1);
        const auto line = run.waitForLine("[snap] ", kLimit);
        if (!line)
            return {};
        std::error_code error;
        std::filesystem::copy_file(line->substr(7),
            std::filesystem::path(VIDAR_TEST_OUTPUT) / "live-touches.png",
            std::filesystem::copy_options::overwrite_existing, error);
        return readPixels(line->substr(7)).value_or(Pixels {});
    };
    const double stripY = points.stripY(1080 - (shelf->y + shelf->height));
    const auto onStrip = [&](const TouchPoints::Chip& chip) {
        return kit::Point { points.stripX + chip.within.x, stripY + chip.within.y };
    };

    const auto failed = [&](const char* what) {
        return ::testing::AssertionFailure() << what << "; " << windowsAndOutput(run);
    };
    // The tray is drawn when each of its buttons shows the light strokes of its glyph.
    const auto trayDrawn = [&] {
        const Pixels shelfNow = picture();
        return std::ranges::all_of(points.trayButtons, [&](kit::Point button) {
            return shelfNow.count({ { button.x - 12, button.y - 12 }, { 24, 24 } }, full, light) >= 20;
        });
    };
    // The pointer rests on the card until its tray is drawn under it, presses the tray's reaction button,
    // and once the strip is drawn presses a chip of it; the strip closes with the touch.
    const auto touch = [&](const TouchPoints::Chip& chip) -> ::testing::AssertionResult {
        // Something of the strip is drawn at that point.
        const auto shown = [&](kit::Point at) { return picture().count({ at, { 1, 1 } }, full, opaque) > 0; };
        if (!xdotool("mousemove " + root(points.card)))
            return failed("xdotool");
        if (!waitUntil(trayDrawn))
            return failed("no tray under the card");
        if (!xdotool("mousemove " + root(points.trayPing) + " click 1"))
            return failed("xdotool");
        if (!waitUntil([&] { return shown(onStrip(points.firstReaction)) && shown(onStrip(chip)); }))
            return failed("no strip");
        if (!xdotool("mousemove " + root(onStrip(chip)) + " click 1"))
            return failed("xdotool");
        if (!waitUntil([&] { return !shown(onStrip(points.firstReaction)); }))
            return failed("the strip stayed");
        // Away over the other program's window: the card lets go of its hover and its tray goes. Until a
        // frame shows it gone, the picture still shows a tray that no longer takes a click, and the next
        // touch would press on nothing.
        if (!xdotool("mousemove 30 30"))
            return failed("xdotool");
        if (!waitUntil([&] { return !trayDrawn(); }))
            return failed("the tray stayed");
        return ::testing::AssertionSuccess();
    };

    // The owner's sent traces stand on the bottom edge of the resting card, half under it.
    const auto traces = [&] {
        return picture().count(
            { { points.card.x - 40, vidar::ShelfGeometry::cardRowY - 10 }, { 80, 9 } }, full, colourful);
    };

    const auto path = [&](const char* kind) { return "/v1/friends/" + mila + "/" + kind; };
    // The ids the backend was sent for a kind of touch, in order.
    const auto idsSent = [&](const char* kind) {
        std::vector<std::string> ids;
        for (const auto& request : server.requests("POST", path(kind)))
            ids.push_back(request.jsonBody().value("id", ""));
        return ids;
    };
    // How often the friend's inbox holds the touch of that id.
    const auto delivered = [&](const std::string& id) {
        return server.inState([&](test::BackendState& s) {
            return std::ranges::count_if(
                s.inboxOf(mila), [&](const test::InboxEvent& e) { return e.id == id; });
        });
    };

    ASSERT_EQ(traces(), 0u) << "something coloured stands where the traces go before any touch";

    // 503, then success: the retry follows at once with the same id, and Mila gets the touch once.
    server.failNext(
        "POST", path("reactions"), test::Fault::answer(test::HttpReply::error(503, "unavailable")));
    ASSERT_TRUE(touch(points.firstReaction));
    const auto sent
        = run.findLine("[live] отправлено " + points.firstReaction.label + " → slot=0 seq=", kLimit);
    ASSERT_TRUE(sent) << "the touch after a 503 was not delivered; " << windowsAndOutput(run);
    const auto retried = idsSent("reactions");
    ASSERT_EQ(retried.size(), 2u);
    EXPECT_EQ(retried[0], retried[1]);
    ASSERT_TRUE(core::parseUuid(retried[0])) << retried[0];
    EXPECT_EQ(delivered(retried[0]), 1);

    // 422: a single try, nothing reaches Mila, and the touch is rolled back: the traces drawn on the card
    // while the answer was on its way go.
    auto rejection = test::Fault::answer(test::HttpReply::error(422, "invalid_request"));
    rejection.gate = std::make_shared<test::Gate>();
    server.failNext("POST", path("gestures"), rejection);
    ASSERT_TRUE(touch(points.firstGesture));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", path("gestures")).size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return traces() > 0; }))
        << "no trace drawn for the touches; " << windowsAndOutput(run);
    rejection.gate->release();
    EXPECT_EQ(run.findLine("[live] " + points.firstGesture.label + " ", kLimit),
        "[live] " + points.firstGesture.label + " отклонено (invalid_request) — откат оптимистичного следа");
    EXPECT_TRUE(waitUntil([&] { return traces() == 0; }))
        << "the rejected touch's trace stayed; " << windowsAndOutput(run);
    const auto rejected = idsSent("gestures");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(delivered(rejected[0]), 0);

    // 429 with Retry-After 2: the retry waits those two seconds and carries the same id.
    auto limited = test::HttpReply::error(429, "rate_limited");
    limited.headers.emplace_back("Retry-After", "2");
    server.failNext("POST", path("reactions"), test::Fault::answer(limited));
    ASSERT_TRUE(touch(points.secondReaction));
    EXPECT_EQ(run.findLine("[live] 429 на ", kLimit),
        "[live] 429 на " + points.secondReaction.label + " — back-off 2c, ретрай тем же id");
    ASSERT_TRUE(run.findLine("[live] отправлено " + points.secondReaction.label + " → slot=0 seq=", kLimit))
        << "the touch after a 429 was not delivered; " << windowsAndOutput(run);
    const auto requests = server.requests("POST", path("reactions"));
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].jsonBody().value("id", ""), requests[3].jsonBody().value("id", ""));
    EXPECT_NE(requests[2].jsonBody().value("id", ""), retried[0]);
    EXPECT_GE(requests[3].receivedAt - requests[2].receivedAt, 2s);
    EXPECT_EQ(delivered(requests[2].jsonBody().value("id", "")), 1);
    // A delivered touch keeps its trace.
    EXPECT_TRUE(waitUntil([&] { return traces() > 0; }))
        << "the delivered touch lost its trace; " << windowsAndOutput(run);

    // The keyboard stayed with the other program throughout.
    EXPECT_TRUE(other.holdsTheFocus());
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    // The owner's three touches are in the history, the rejected one too: only its trace went.
    std::ifstream file(state / "history.json");
    const auto history = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(history.is_array());
    std::vector<std::string> mine;
    for (const auto& entry : history) {
        if (entry.value("mine", false))
            mine.push_back(entry["kind"].dump());
    }
    ASSERT_EQ(mine.size(), 3u);
}

} // namespace

#endif

// Starts the real program on the test's X display, quits it with a signal and reads what it left on disk.
#ifdef VIDAR_EXECUTABLE

#include "model/HeadPresets.h"
#include "model/OwnerProfileData.h"
#include "model/UserProfileStore.h"
#include "panels/OnboardingView.h"
#include "rig/AppearanceEditorView.h"
#include "shelf/ShelfGeometry.h"
#include "support/Patience.h"
#include "support/TestOutput.h"

#include <cairo.h>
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

    void send(int signalNumber) { ::kill(m_pid, signalNumber); }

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
        if (signalNumber != 0)
            ::kill(m_pid, signalNumber);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Keep the pipe drained so that the program never blocks on a full pipe.
            waitForLine("\x01", 20ms);
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
        return false;
    }

private:
    pid_t m_pid { 0 };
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

// Waits, up to `limit`, for a visible window of the process of that size.
std::optional<XWindow> waitForWindow(
    pid_t pid, int width, int height, std::chrono::milliseconds limit = kLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const auto& window : visibleWindows(pid)) {
            if (window.width == width && window.height == height)
                return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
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

class VidarProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
    test::TempDir dir { "vidar-process" };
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
            ASSERT_TRUE(run.quitsCleanlyOn(signalNumber, kLimit)) << signalNumber;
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
    EXPECT_TRUE(again.quitsCleanlyOn(SIGTERM, kLimit));
}

TEST_F(VidarProcessTest, ADemoRunWritesNothingOfTheOwners)
{
    VidarRun run(dir / "state", { "VIDAR_DEMO=" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit));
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
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit));
}

// The shelf as the program draws it: the PNG's size is the shelf window's at a whole scale, and the cards
// are drawn (a good share of opaque pixels in many colours, not an empty transparent window).
TEST_F(VidarProcessTest, SIGUSR1WritesASnapshotOfTheShelfAndSIGTERMLeavesAReadableHistory)
{
    std::filesystem::create_directories(dir / "snaps");
    // An owner who has been through the first run: the shelf is what is on the screen.
    std::filesystem::create_directories(dir / "state");
    auto profile = vidar::OwnerProfileData::default_();
    profile.onboarded = true;
    std::ofstream(dir / "state" / "profile.json") << profile.toJson().dump();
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

    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit));
    std::ifstream file(dir / "state" / "history.json");
    ASSERT_TRUE(file);
    auto history = nlohmann::json::parse(file, nullptr, false);
    EXPECT_TRUE(history.is_array());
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
    auto window = waitForWindow(pid, 560, 700);
    ASSERT_TRUE(window) << "no first-run window";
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

    // A click at a point of the window given with y down from its top edge.
    const auto click = [&window](double x, double top) {
        return xdotool("mousemove " + std::to_string(window->x + static_cast<int>(x)) + " "
            + std::to_string(window->y + static_cast<int>(top)) + " click 1")
            .has_value();
    };
    const auto next = [&window, &click] { return click(window->width - 120, window->height - 118 + 23); };

    // Welcome: "Continue with Apple".
    ASSERT_TRUE(click(280, 316 + 23));
    // The fourth look of the grid (five columns of 78 + 10 from x 65, top 122), then on.
    ASSERT_TRUE(click(65 + 3 * 88 + 39, 122 + 48));
    ASSERT_TRUE(next());
    // The quick editor: the window grows to its size and is centred again.
    window = waitForWindow(pid, static_cast<int>(editorStep.width), static_cast<int>(editorStep.height));
    ASSERT_TRUE(window) << "the window did not grow for the look editor";
    EXPECT_EQ(window->x, (1920 - window->width) / 2);
    ASSERT_TRUE(click(swatchAt.x, window->height - swatchAt.y));
    ASSERT_TRUE(next());
    window = waitForWindow(pid, 560, 700);
    ASSERT_TRUE(window) << "the window did not come back to its size";

    // Name and handle, typed into the fields once the window holds the keyboard.
    const CyrillicKeys keys({ { "Cyrillic_ve", "Cyrillic_VE" }, { "Cyrillic_i", "Cyrillic_I" },
        { "Cyrillic_ka", "Cyrillic_KA" }, { "Cyrillic_a", "Cyrillic_A" } });
    ASSERT_TRUE(keys.ready()) << "no spare keys on the display for the Cyrillic letters";
    const auto typeInto = [&](double top, const std::string& text) {
        if (!click(280, top + 24))
            return false;
        if (!waitUntil([&] { return xdotool("getwindowfocus") == window->id + "\n"; }))
            return false;
        return xdotool("type --delay 40 '" + text + "'").has_value();
    };
    ASSERT_TRUE(typeInto(224, "Вика"));
    ASSERT_TRUE(typeInto(282, "vika"));
    ASSERT_TRUE(next());
    // A first status: "💼  Working".
    ASSERT_TRUE(click((560 - 434) / 2 + 105, 200 + 23));
    ASSERT_TRUE(next());
    // "Это ты", then "Готово".
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());

    EXPECT_EQ(run.waitForLine("[onboarding]", kLimit), "[onboarding] завершён: name=Вика handle=@vika");
    // The shelf comes up in the first-run window's place.
    const auto shelf = vidar::ShelfGeometry::fullPanelSize(5);
    EXPECT_TRUE(waitForWindow(pid, static_cast<int>(shelf.width), static_cast<int>(shelf.height)));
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
    ASSERT_TRUE(stored.nowStatus);
    EXPECT_EQ((*stored.nowStatus)[vidar::NowElementKind::activity]->key, "working");

    // What is on the screen now is the shelf: a snapshot has its size, and once it has faded in its
    // cards are drawn in full.
    Snap shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = snapshot("first-run-shelf.png");
        return shown.width > 0 && shown.opaque > shown.width * shown.height / 20;
    })) << "the shelf never came up in full";
    ASSERT_GT(shown.width, 0);
    EXPECT_EQ(shown.height * static_cast<int>(shelf.width), shown.width * static_cast<int>(shelf.height));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit));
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
    EXPECT_TRUE(second.exitsCleanly(kLimit));
    EXPECT_FALSE(std::filesystem::exists(dir / "second")) << "the second launch opened stores of its own";
    // The running instance took the link: its line shows the link with the code masked.
    EXPECT_EQ(first->waitForLine("[invite]", kLimit), "[invite] ссылка: vidar://join/***");
    EXPECT_TRUE(first->quitsCleanlyOn(SIGTERM, kLimit));
}

TEST_F(SecondLaunchTest, ASecondLaunchWithALinkThatIsNotUtf8SaysItCannotReadIt)
{
    VidarRun second(dir / "second", {}, { "vidar://join/Ab3dEf\xFF" });
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForLine("[invite]", kLimit),
        "[invite] ссылка не читается: в ней байты не в UTF-8 (20 байт)");
    EXPECT_TRUE(second.exitsCleanly(kLimit));
    // The link was never put on the bus, so GLib had nothing to complain of.
    for (const auto& line : second.lines())
        EXPECT_EQ(line.find("CRITICAL"), std::string::npos) << line;
    EXPECT_TRUE(first->quitsCleanlyOn(SIGTERM, kLimit));
}

TEST_F(VidarProcessTest, WithoutASessionBusTheProgramRunsAloneAndSaysSo)
{
    VidarRun run(dir / "state", { "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string() });
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.waitForLine("[app] нет сеанса D-Bus", kLimit));
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", kLimit));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit));
}

} // namespace

#endif

// Starts the real program on the test's X display, quits it with a signal and reads what it left on disk.
#ifdef VIDAR_EXECUTABLE

#include "app/VidarProcess.h"

namespace vidar_process {
namespace {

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

} // namespace
} // namespace vidar_process

#endif

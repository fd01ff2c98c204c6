// The owner's touches to a friend, sent from the real program with the pointer while another program
// holds the keyboard, against a backend that fails them.
#ifdef VIDAR_EXECUTABLE

#include "app/VidarProcess.h"

namespace vidar_process {
namespace {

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
} // namespace vidar_process

#endif

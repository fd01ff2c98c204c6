#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "model/NowCatalog.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InvitePanelView.h"
#include "rig/HeadStudioView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <functional>

namespace {

using vidar::CaptionView;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::StudioMode;

class ShelfSceneViewNoticesTest : public test::ShelfSceneTest {
protected:
    // Lets the shelf clock and the main queue run together.
    void run(double seconds)
    {
        date = date + seconds;
        time.advance(seconds);
    }

    static std::string captionText(const vidar::ShelfSceneView& scene)
    {
        return scene.studioCaption()->label()->text();
    }

    static void seatOwnerWith(vidar::ShelfSceneView& scene, int64_t friendIndex)
    {
        scene.together()->show({ friendIndex, scene.cardCount() }, false);
    }
};

TEST_F(ShelfSceneViewNoticesTest, ANewerNoticeReplacesTheOldOneAndLastsSixSecondsFromItsStart)
{
    auto scene = makeScene();
    ASSERT_EQ(captionText(*scene), "Ты");
    scene->showNotice("первая");
    EXPECT_EQ(scene->studioNotice(), "первая");
    EXPECT_EQ(captionText(*scene), "первая");
    EXPECT_EQ(scene->studioCaption()->form(), CaptionView::Form::fresh);

    run(2);
    scene->showNotice("вторая");
    EXPECT_EQ(captionText(*scene), "вторая");
    // The first notice's expiry would have run here.
    run(4.5);
    EXPECT_EQ(scene->studioNotice(), "вторая");
    EXPECT_EQ(captionText(*scene), "вторая");
    run(1.5);
    EXPECT_FALSE(scene->studioNotice());
    EXPECT_EQ(captionText(*scene), "Ты");
    EXPECT_EQ(scene->studioCaption()->form(), CaptionView::Form::status);
}

TEST_F(ShelfSceneViewNoticesTest, ANoticeWhoseTimeIsUpIsNotShownBeforeItsExpiryRuns)
{
    auto scene = makeScene();
    scene->showNotice("стук");
    // The shelf clock passed the end, the main queue has not run the expiry yet.
    date = date + 6;
    EXPECT_FALSE(scene->studioNotice());
    EXPECT_FALSE(scene->roomNotice());
}

TEST_F(ShelfSceneViewNoticesTest, AStudioNoticeShowsUnderTheOwnerCardWhileTheOwnerSitsInAPair)
{
    auto scene = makeScene();
    seatOwnerWith(*scene, 1);
    scene->relayout(false);
    ASSERT_TRUE(scene->isOwnerTogether());
    EXPECT_TRUE(scene->studioCaption()->isHidden());

    scene->showNotice("невидимость снята");
    EXPECT_FALSE(scene->studioCaption()->isHidden());
    EXPECT_EQ(captionText(*scene), "невидимость снята");
    run(6);
    EXPECT_TRUE(scene->studioCaption()->isHidden());
}

TEST_F(ShelfSceneViewNoticesTest, RoomNoticesGoToTheTogetherCardOnlyWhileTheOwnerSitsThere)
{
    auto scene = makeScene();
    scene->showRoomNotice("Оля уже здесь");
    EXPECT_EQ(scene->studioNotice(), "Оля уже здесь");
    EXPECT_FALSE(scene->roomNotice());

    seatOwnerWith(*scene, 1);
    scene->showRoomNotice("в комнате уже 5 — мест нет");
    EXPECT_EQ(scene->roomNotice(), "в комнате уже 5 — мест нет");
    EXPECT_FALSE(scene->studioNotice());

    // A studio notice drops the room notice at once.
    scene->showNotice("тук-тук");
    EXPECT_FALSE(scene->roomNotice());
    EXPECT_EQ(scene->studioNotice(), "тук-тук");
    run(6);
    EXPECT_FALSE(scene->studioNotice());
    EXPECT_FALSE(scene->roomNotice());
}

TEST_F(ShelfSceneViewNoticesTest, WithTheHubOpenANoticeGoesOnlyToTheHub)
{
    auto scene = makeScene();
    scene->setOwnerStatus("тут");
    scene->panels().togetherHub->show({ 0, 0 });
    scene->showNotice("позвали");
    EXPECT_FALSE(scene->studioNotice());
    EXPECT_EQ(captionText(*scene), "Ты · тут");
    EXPECT_EQ(scene->panels().togetherHub->notice()->text(), "позвали");
    EXPECT_FALSE(scene->panels().togetherHub->noticeBox()->isHidden());
}

TEST_F(ShelfSceneViewNoticesTest, ANoticeStandsClearOfAnOpenPopoverAndComesBackWhenItCloses)
{
    // What the owner sees at a point of the scene: the topmost of its children drawn there.
    const auto topmostAt = [](const vidar::ShelfSceneView& scene, kit::Point point) {
        const kit::Layer* top = nullptr;
        for (const kit::Layer* layer : scene.layer()->sublayersInDrawingOrder()) {
            if (!layer->isHidden() && layer->opacity() > 0 && layer->frame().contains(point))
                top = layer;
        }
        return top;
    };
    struct Case {
        const char* name;
        std::function<void(vidar::ShelfSceneView&)> open;
        std::function<void(vidar::ShelfSceneView&)> close;
        // On a screen with room below the shelf, or in no window (the popover stands inside the scene).
        bool onScreen;
        // No room above the popover within the scene: the notice stays and is drawn over it.
        bool lifts { true };
    };
    const Case cases[] = {
        { "friend search, hanging", [](auto& s) { s.openFriendSearch(); },
            [](auto& s) { s.closeFriendSearch(); }, true },
        { "friend search, standing", [](auto& s) { s.openFriendSearch(); },
            [](auto& s) { s.closeFriendSearch(); }, false },
        { "invite panel", [](auto& s) { s.openInvitePanel(); },
            [](auto& s) { s.panels().invitePanel->onClose(); }, true },
        { "history", [](auto& s) { s.openHistory(); }, [](auto& s) { s.closeHistory(); }, true },
        { "the look studio, taller than the room above",
            [](auto& s) { s.openStudio(StudioMode::appearance, false); },
            [](auto& s) { s.panels().headStudio->onBack(); }, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        std::shared_ptr<kit::Window> window;
        if (c.onScreen) {
            auto panel = std::make_unique<kit::HeadlessPanel>(kit::Rect { 100, 300, 992, 420 });
            panel->setScreen(kit::Screen { .name = "A",
                .frame = { 0, 0, 1920, 1080 },
                .visibleFrame = { 0, 0, 1920, 1080 },
                .displayUUID = std::nullopt });
            window = kit::Window::create(std::move(panel));
            window->contentView()->addSubview(scene);
        }
        scene->relayout(false);
        const kit::Rect ownerLine = scene->studioCaption()->frame();
        // Where the notice stands with nothing open: under the owner's card.
        scene->showNotice("Нина — не сейчас");
        const kit::Rect resting = scene->studioCaption()->frame();

        c.open(*scene);
        const kit::Rect shown = scene->studioCaption()->frame();
        EXPECT_EQ(topmostAt(*scene, shown.center()), scene->studioCaption()->layer().get());
        EXPECT_EQ(scene->studioCaption()->alpha(), 1);
        // Above the popover, in line with the owner's card, and inside the scene; or, with no room
        // there, in its place over the popover.
        if (c.lifts) {
            EXPECT_GT(shown.minY(), resting.minY());
            EXPECT_EQ(shown.minX(), resting.minX());
            EXPECT_LE(shown.maxY(), scene->bounds().height());
        } else {
            EXPECT_EQ(shown, resting);
        }

        // Closed while the notice lasts: back under the card; the notice ends there.
        c.close(*scene);
        EXPECT_EQ(scene->studioCaption()->frame(), resting);
        run(6);
        EXPECT_EQ(captionText(*scene), "Ты");
        EXPECT_EQ(scene->studioCaption()->frame(), ownerLine);

        // A notice raised while a popover is open stands clear of it too.
        c.open(*scene);
        scene->showNotice("Нина — не сейчас");
        EXPECT_EQ(scene->studioCaption()->frame(), shown);
        EXPECT_EQ(topmostAt(*scene, shown.center()), scene->studioCaption()->layer().get());
        run(6);
        // Without a notice the owner's line is back in its place, under the popover as it always was.
        EXPECT_EQ(scene->studioCaption()->frame(), ownerLine);
        EXPECT_NE(topmostAt(*scene, ownerLine.center()), scene->studioCaption()->layer().get());
    }
}

TEST_F(ShelfSceneViewNoticesTest, TheOwnerCaptionLine)
{
    struct Case {
        std::string name;
        std::optional<OwnerNowStatus> status;
        bool dnd;
        std::string text;
        bool aged;
    };
    OwnerNowStatus ghost { OwnerNowElement("gaming") };
    ghost.availability = OwnerNowElement("ghost_mode");
    const Case cases[] = {
        { "activity", OwnerNowStatus { OwnerNowElement("gaming") }, false, "Ты · 🎮 Gaming", true },
        { "do not disturb", OwnerNowStatus { OwnerNowElement("gaming") }, true, "Ты · не беспокоить", false },
        { "ghost", ghost, false, "Ты · тебя не видно", false },
        { "nothing", std::nullopt, false, "Ты", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        scene->applyOwnerNowStatus(c.status);
        scene->setOwnerDND(c.dnd);
        EXPECT_EQ(captionText(*scene), c.text);
        EXPECT_EQ(scene->studioCaption()->time().has_value(), c.aged);
        if (c.aged) {
            EXPECT_EQ(scene->studioCaption()->time(), vidar::TimeBadge::ago(date, date));
        }
        // The badge refresh ages only a line that shows an age.
        const vidar::Date setAt = date;
        run(25 * 60);
        scene->refreshTimeBadges();
        EXPECT_EQ(scene->studioCaption()->time().has_value(), c.aged);
        if (c.aged) {
            EXPECT_EQ(scene->studioCaption()->time(), vidar::TimeBadge::ago(setAt, date));
        }
    }
}

TEST_F(ShelfSceneViewNoticesTest, TheCaptionHangsUnderTheOwnerCard)
{
    auto scene = makeScene();
    const double x = scene->studioOriginX();
    auto origin = [&] { return scene->studioCaption()->frame().origin; };
    auto width = [&] { return scene->studioCaption()->frame().size.width; };

    // "Ты" is narrower than the card: centred under it.
    ASSERT_LT(width(), 92);
    EXPECT_EQ(origin().x, x + 46 - width() / 2);
    EXPECT_EQ(origin().y, 130 - scene->studioCaption()->frame().size.height);

    // A wide notice keeps its right edge on the card's right edge.
    scene->showNotice("друг постучал в закрытую комнату, открой ему дверь");
    ASSERT_GT(width(), 92);
    EXPECT_EQ(origin().x, x + 92 - width());

    // A hovered card spreads the row: the caption moves 30 points right.
    scene->setHovered(0);
    scene->showNotice("друг постучал в закрытую комнату, открой ему дверь");
    EXPECT_EQ(origin().x, x + 30 + 92 - width());
}

TEST_F(ShelfSceneViewNoticesTest, TheAvailabilityDot)
{
    struct Case {
        std::string name;
        std::optional<std::string> availability;
        bool dnd;
        std::optional<kit::Color> color;
    };
    const Case cases[] = {
        { "open family", "available", false, vidar::Tokens::Availability::open() },
        { "slow family", "slow_replies", false, vidar::Tokens::Availability::slow() },
        { "dnd without availability", std::nullopt, true, vidar::Tokens::Availability::silent() },
        { "a key without family hides it even under dnd", "ghost_mode", true, std::nullopt },
        { "nothing", std::nullopt, false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerNowStatus status { OwnerNowElement("working") };
        if (c.availability)
            status.availability = OwnerNowElement(*c.availability);
        // Stored before the shelf starts: applied under do-not-disturb, a first status would carry it.
        vidar::OwnerProfileData profile = vidar::OwnerProfileData::default_();
        profile.nowStatus = status;
        auto scene = makeScene(5, {}, profile, c.dnd);
        scene->setOwnerStatus("x");
        EXPECT_EQ(scene->panels().studioCard->availabilityDot().color(), c.color);
    }
}

} // namespace

#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "model/NowCatalog.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

namespace {

using vidar::CaptionView;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;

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
    scene->togetherHub->show({ 0, 0 });
    scene->showNotice("позвали");
    EXPECT_FALSE(scene->studioNotice());
    EXPECT_EQ(captionText(*scene), "Ты · тут");
    EXPECT_EQ(scene->togetherHub->notice()->text(), "позвали");
    EXPECT_FALSE(scene->togetherHub->noticeBox()->isHidden());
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
        EXPECT_EQ(scene->studioCard->availabilityDot().color(), c.color);
    }
}

} // namespace

/*
 * Checks the words under the pair card and the control offered when that card is hovered. A test
 * builds a scene with five named friends, starts a session, moves the clock, and reads back the
 * caption label, its time badge, and the pill or tray. Two handles on time are kept apart: `date`
 * is the moment that ages are counted from, while `time.advance` runs delayed steps such as the
 * end of a notice. After a change of `date` the tests trigger a refresh, a hover change, a layout
 * pass or frames before they read the caption.
 */
#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/TrayButton.h"
#include "cards/TrayWordButton.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"

#include <gtest/gtest.h>

namespace {

using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using CardState = ShelfSceneView::CardState;
using Action = vidar::CardActionTray::Action;

class ShelfSceneViewTogetherCaptionTest : public test::ShelfSceneTest {
protected:
    // Captions are compared by their full text, so slots 0 to 4 get fixed names here. Index 5,
    // which the tests below use for the owner, is not among them.
    std::shared_ptr<ShelfSceneView> makeNamedScene()
    {
        auto scene = makeScene();
        std::vector<CardState> states;
        for (const char* name : { "Аня", "Боря", "Вера", "Гоша", "Даша" })
            states.push_back(CardState { .name = name, .mode = vidar::VitalMode::awake(1) });
        scene->apply(states);
        return scene;
    }
    // Returns the caption as last written, so a test that has moved the clock must cause a rewrite
    // first.
    static std::string text(const ShelfSceneView& scene) { return scene.togetherCaption()->label()->text(); }
    // Lays the shelf out again at the scene's clock, as the periodic refresh and every pass do.
    static void pass(ShelfSceneView& scene) { scene.relayout(false); }
};

TEST_F(ShelfSceneViewTogetherCaptionTest, TheBadgeShowsFromTheFirstMinute)
{
    auto scene = makeNamedScene();
    scene->acceptTogether(2, TogetherActivity::work, std::nullopt);
    EXPECT_EQ(text(*scene), "ты и Вера · работаете");
    // A session that has just started has no badge at all, rather than a "0m".
    EXPECT_FALSE(scene->togetherCaption()->time());
    date = date + 59;
    // The badge text is worked out from the clock on request, so it can be checked at 59 s and 60
    // s before the caption itself has been rewritten.
    EXPECT_FALSE(scene->togetherBadgeText());
    date = date + 1;
    EXPECT_EQ(scene->togetherBadgeText(), "1m");
    // The caption holds its own copy of the badge, which this refresh brings up to the minute.
    scene->refreshTimeBadges();
    EXPECT_EQ(scene->togetherCaption()->time(), "1m");
    // The y axis points up, so maxY is the caption's upper edge. It has to stay put when the badge
    // appears.
    EXPECT_DOUBLE_EQ(scene->togetherCaption()->frame().maxY(), ShelfSceneView::togetherCaptionTop);
}

TEST_F(ShelfSceneViewTogetherCaptionTest, ARoomNoticeTakesThePlaceOfTitleAndBadge)
{
    auto scene = makeNamedScene();
    // The start lies 300 s in the past, so the badge reads 5m from the outset and its return after
    // the notice can be told from a fresh count.
    scene->acceptTogether(1, TogetherActivity::study, vidar::Date { date.sinceReferenceDate - 300 });
    ASSERT_EQ(scene->togetherCaption()->time(), "5m");
    scene->showRoomNotice("Даша постучалась — впустить можно из истории, это длинная строка");
    EXPECT_EQ(text(*scene), "Даша постучалась — впустить можно из истории, это длинная строка");
    EXPECT_FALSE(scene->togetherCaption()->time());
    EXPECT_EQ(scene->togetherCaption()->label()->maximumNumberOfLines(), 3);
    // Runs the timers past the end of the notice. `date` stands still, so the badge comes back
    // with the same 5m.
    time.advance(6);
    EXPECT_EQ(text(*scene), "ты и Боря · учитесь");
    EXPECT_EQ(scene->togetherCaption()->time(), "5m");
}

TEST_F(ShelfSceneViewTogetherCaptionTest, TheTrafficLineShowsOnlyOnTheHoveredOwnersCardForFifteenMinutes)
{
    auto scene = makeNamedScene();
    scene->acceptTogether(1, TogetherActivity::work, std::nullopt);
    // Guest 3 comes in, but the card is not hovered yet, so the title stays.
    scene->noteRoomTraffic(3, true);
    EXPECT_EQ(text(*scene), "ты и Боря · работаете");
    scene->setPairHovered(true);
    EXPECT_EQ(text(*scene), "зашёл Гоша · только что");
    struct Case {
        double age;
        std::string line;
    };
    const vidar::Date noted = date;
    // Ages are cut down to whole minutes: 59 s is still "just now", 60 s is one minute, and 899 s
    // is 14 minutes (14.98 cut down). At exactly 900 s the line has expired and the title is back.
    for (const auto& c : { Case { 59, "зашёл Гоша · только что" }, Case { 60, "зашёл Гоша · 1 мин назад" },
             Case { 899, "зашёл Гоша · 14 мин назад" }, Case { 900, "ты и Боря · работаете" } }) {
        SCOPED_TRACE(c.age);
        date = noted + c.age;
        pass(*scene);
        EXPECT_EQ(text(*scene), c.line);
    }
    // The last case left the clock at the expiry, so it goes back before a new arrival or
    // departure is noted.
    date = noted;
    // Index 5 is the owner, named as "you" in the line, and `false` turns the arrival into a
    // departure. The newer note replaces the one about guest 3.
    scene->noteRoomTraffic(5, false);
    EXPECT_EQ(text(*scene), "вышел ты · только что");
    scene->setPairHovered(false);
    EXPECT_EQ(text(*scene), "ты и Боря · работаете");

    // Friends without the owner never show the line.
    scene->endTogether();
    // The same note and hover as above, but with members 0 and 2 only. The title must win even
    // though the note is fresh.
    scene->startTogether(0, 2, TogetherActivity::work, std::nullopt, std::nullopt, 24);
    scene->noteRoomTraffic(3, true);
    scene->setPairHovered(true);
    EXPECT_EQ(text(*scene), "Аня и Вера · работают");
}

TEST_F(ShelfSceneViewTogetherCaptionTest, TheArrivalLineAndTheBadgeAreWrittenFromOneMoment)
{
    auto scene = makeNamedScene();
    const vidar::Date start = date;
    scene->createRoom(TogetherActivity::work, std::nullopt, { 3 }, false);
    // Гоша comes in as the room opens: the line's age and the badge count from the same moment.
    scene->roomGuestJoined(3);
    // 150 s is two and a half minutes, and both the line and the badge cut it down to 2. If they
    // counted from different moments, they could disagree near a minute's edge.
    date = start + 150;
    scene->setPairHovered(true);
    EXPECT_EQ(text(*scene), "зашёл Гоша · 2 мин назад");
    EXPECT_EQ(scene->togetherCaption()->time(), "2m");

    // The frames go on under the hovered card; the relative times are rewritten every 20 s.
    auto runTo = [&](double seconds) {
        // The clock moves before each frame so that the frame sees the new moment. Steps of 0.5 s
        // add up exactly, so the loop ends on the requested second.
        while (date < start + seconds) {
            date = date + 0.5;
            scene->advance(0.5);
        }
    };
    // With a rewrite every 20 s, the last one before 200 s falls after 180 s, so both texts must
    // show 3 minutes whatever the phase of the refresh.
    runTo(200);
    EXPECT_EQ(scene->togetherCaption()->time(), "3m");
    EXPECT_EQ(text(*scene), "зашёл Гоша · 3 мин назад");
    // A quarter of an hour on the line gives way to the title.
    runTo(930);
    // The last rewrite falls between 910 s and 930 s: past the 900 s limit of the line, and still
    // within the 15th minute for the badge.
    EXPECT_EQ(scene->togetherCaption()->time(), "15m");
    EXPECT_EQ(text(*scene), "ты и Гоша · работаете");
    EXPECT_DOUBLE_EQ(scene->togetherCaption()->frame().maxY(), ShelfSceneView::togetherCaptionTop);
}

TEST_F(ShelfSceneViewTogetherCaptionTest, TheCaptionKeepsWithinThePairSlot)
{
    const std::string label = "очень длинное название для проверки ширины подписи под карточкой";
    struct Case {
        std::vector<int64_t> members;
        double limit;
    };
    // Two members get a narrower slot than four, so each size has its own limit.
    for (const auto& c : { Case { { 0, 1 }, 142 }, Case { { 0, 1, 2, 3 }, 206 } }) {
        SCOPED_TRACE(c.limit);
        auto scene = makeNamedScene();
        scene->startRoom(c.members, std::nullopt, label, std::nullopt, std::nullopt, false, std::nullopt, 24);
        const double width = scene->togetherCaption()->textBox().width;
        EXPECT_LE(width, c.limit);
        // The label is far too long for either slot, so its box should nearly fill the limit. For
        // two members the width must lie above 112 and at most 142; a caption cut much too short
        // fails here.
        EXPECT_GT(width, c.limit - 30);
    }
}

TEST_F(ShelfSceneViewTogetherCaptionTest, TheHoveredCardOffersOneWordOnThePillOrInTheTray)
{
    struct Case {
        const char* name;
        std::function<void(ShelfSceneView&)> setup;
        // The word expected on the pill, or nothing when the pill must stay hidden. `tray` works
        // the same way for the tray's word.
        std::optional<std::string> pill;
        std::optional<std::string> tray;
        // Compared only when a tray is expected, and listed in the tray's own order.
        std::vector<Action> offered = {};
    };
    const std::vector<Action> touches { Action::ping, Action::message, Action::leave };
    const std::vector<Action> everything { Action::ping, Action::message, Action::invite, Action::leave };
    // With nobody else in the room there is no one to ping or message, so only inviting and
    // leaving remain.
    const std::vector<Action> inviting { Action::invite, Action::leave };
    const Case cases[] = {
        // A pair does not become a room: nobody can be invited into it.
        { "owner pair", [](ShelfSceneView& s) { s.acceptTogether(1, TogetherActivity::work, std::nullopt); },
            std::nullopt, "выйти", touches },
        { "the owner alone in a new room",
            [](ShelfSceneView& s) { s.createRoom(TogetherActivity::work, std::nullopt, {}, false); },
            std::nullopt, "выйти", inviting },
        { "the owner alone after every guest declined",
            [](ShelfSceneView& s) {
                // Both invited guests decline, which must leave the same offer as a room created
                // with no guests.
                s.createRoom(TogetherActivity::work, std::nullopt, { 1, 2 }, false);
                s.roomInviteDeclined(1);
                s.roomInviteDeclined(2);
            },
            std::nullopt, "выйти", inviting },
        { "the owner's room with a guest",
            [](ShelfSceneView& s) {
                s.createRoom(TogetherActivity::work, std::nullopt, { 1 }, false);
                s.roomGuestJoined(1);
            },
            std::nullopt, "выйти", everything },
        { "the owner's full room",
            [](ShelfSceneView& s) {
                // Four guests and the owner make five members, and at that size the invite action
                // is withdrawn.
                s.createRoom(TogetherActivity::work, std::nullopt, { 0, 1, 2, 3 }, false);
                for (int64_t guest : { 0, 1, 2, 3 })
                    s.roomGuestJoined(guest);
            },
            std::nullopt, "выйти", touches },
        { "closed friends' room",
            [](ShelfSceneView& s) {
                // The `false` near the end makes the room closed, so the word is to knock; the
                // next case passes `true` and gets the word to enter.
                s.startRoom({ 1, 2 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                    std::nullopt, 24);
            },
            "постучаться", std::nullopt },
        { "open friends' room",
            [](ShelfSceneView& s) {
                s.startRoom(
                    { 1, 2 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, 24);
            },
            "зайти", std::nullopt },
        { "owner pair with the strip open",
            [](ShelfSceneView& s) {
                s.acceptTogether(1, TogetherActivity::work, std::nullopt);
                // The open strip takes the tray away even though the owner's pair would otherwise
                // offer it.
                s.openPingPanel(3);
            },
            std::nullopt, std::nullopt },
        { "compact mode",
            [](ShelfSceneView& s) {
                s.startRoom(
                    { 1, 2 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, 24);
                s.setCompactMode(true);
            },
            std::nullopt, std::nullopt },
        { "nothing shown", [](ShelfSceneView&) {}, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeNamedScene();
        c.setup(*scene);
        // Hovering comes after the setup, so the control is chosen for the finished state of the
        // session.
        scene->setPairHovered(true);
        EXPECT_EQ(scene->panels().togetherEnd->isShown(), c.pill.has_value());
        EXPECT_EQ(scene->panels().roomTray->isShown(), c.tray.has_value());
        const double centre = scene->together()->frame().midX();
        if (c.pill) {
            EXPECT_EQ(scene->panels().togetherEnd->title(), *c.pill);
            EXPECT_DOUBLE_EQ(scene->panels().togetherEnd->frame().midX(), centre);
            EXPECT_EQ(scene->panels().togetherEnd->frame().origin.y, 148);
            // Shown under the catcher of the sub-panels.
            EXPECT_LT(scene->panels().togetherEnd->layer()->zPosition(), 208.0001);
        }
        if (c.tray) {
            EXPECT_EQ(scene->panels().roomTray->word()->title(), *c.tray);
            EXPECT_DOUBLE_EQ(scene->panels().roomTray->frame().midX(), centre);
            std::vector<Action> offered;
            // Filtering the tray's own list keeps its order, so the comparison below checks the
            // order as well as the set.
            for (Action action : scene->panels().roomTray->actions()) {
                if (scene->panels().roomTray->offers(action))
                    offered.push_back(action);
            }
            EXPECT_EQ(offered, c.offered);
            // What is not offered takes no room in the tray.
            double width = 0;
            // A hidden button counts as zero, so the tray must be exactly as wide as its visible
            // buttons plus the word, with no gaps.
            for (const auto& button : scene->panels().roomTray->buttons())
                width += button->isHidden() ? 0 : button->frame().width();
            EXPECT_DOUBLE_EQ(scene->panels().roomTray->frame().width(),
                width + scene->panels().roomTray->word()->frame().width());
        }
        // Runs for the cases without a control too: leaving the card must not bring one up.
        scene->setPairHovered(false);
        EXPECT_FALSE(scene->panels().togetherEnd->isShown());
        EXPECT_FALSE(scene->panels().roomTray->isShown());
    }
}

} // namespace

/*
 * Checks the panels a shelf scene opens over a friend's card: the ping strip, the message composer
 * and the together picker. The tests drive a scene through its own calls or through the callbacks
 * of its child views, then read back frames, visibility and the friend held in subFriend().
 * Opening the strip or the message panel sets that friend and uncovers the action scrim, the
 * catcher for clicks. A click on the scrim closes the panels and clears the friend, so the tests
 * also use it to reset a scene between cases.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/BubbleComposerView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "model/ReactionCatalog.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickPanel.h"

namespace {

using vidar::ShelfSceneView;
using Action = vidar::CardActionTray::Action;

class ShelfSceneSubPanelsTest : public test::ShelfSceneTest { };

TEST_F(ShelfSceneSubPanelsTest, TheStripCentresOnItsCardAndStaysFourPointsInsideTheScene)
{
    auto scene = makeScene();
    // The strip's size is not a constant here, so it is opened once to be measured and closed
    // again before the table is built from it.
    scene->openPingPanel(0);
    const double width = scene->panels().pingStrip->frame().width();
    // The height decides the y expected below: a strip 100 high would start at 134 - 100 = 34,
    // while one 140 high would come to -6 and is held at 4.
    const double height = scene->panels().pingStrip->frame().height();
    ASSERT_GT(width, 0);
    scene->actionScrim()->onClick();
    struct Case {
        double cardX;
        double stripX;
    };
    // The 46 is half the card's width. At -40 the card's middle is 6, so a centred strip wider
    // than 4 would start left of the limit. At 932 the middle is 978, so one wider than 20 would
    // end past 988, which is 992 - 4.
    const Case cases[] = {
        // Centred on the card's middle.
        { 478, 478 + 46 - width / 2 },
        // Near the left edge the strip's left edge stays at 4.
        { -40, 4 },
        // Near the right edge its right edge stays 4 points inside.
        { 992 - 60, 992 - width - 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardX);
        // The card moves while the strip is closed, because the strip takes its place from the
        // card's frame on opening.
        scene->cards()[0]->setFrameOrigin({ c.cardX, 142 });
        scene->openPingPanel(0);
        ASSERT_TRUE(scene->panels().pingStrip->isShown());
        // No window: hanging from 134, never under y 4.
        EXPECT_EQ(scene->panels().pingStrip->frame().origin,
            (kit::Point { c.stripX, std::max(134 - height, 4.0) }));
        scene->actionScrim()->onClick();
    }
}

TEST_F(ShelfSceneSubPanelsTest, AFriendWithoutAVisibleCardGetsTheStripAtTheRowsStartOrOnThePair)
{
    auto scene = makeScene();
    // A friend of the off-shelf list.
    scene->openPingPanel(7);
    EXPECT_EQ(scene->panels().pingStrip->frame().origin.x, 78);
    EXPECT_EQ(scene->subFriend(), 7);
    // Nothing to hover under it.
    EXPECT_FALSE(scene->hoveredIndex());

    // A hidden card that sits on the shown together card: centred on the together card.
    scene->together()->show({ 2, 5 }, false);
    // The pair is friends 2 and 5. With card 2 hidden, its own middle no longer counts and the
    // together card's middle takes over.
    scene->together()->setHidden(false);
    scene->together()->setFrameOrigin({ 300, 142 });
    scene->cards()[2]->setHidden(true);
    scene->openPingPanel(2);
    const double width = scene->panels().pingStrip->frame().width();
    EXPECT_EQ(scene->panels().pingStrip->frame().origin.x,
        std::max(scene->together()->frame().midX() - width / 2, 4.0));
    // A hidden card elsewhere falls back to the row's start.
    scene->cards()[3]->setHidden(true);
    // Friend 3 is not in the pair, so the strip goes to x 78 even though the together card is
    // still shown.
    scene->openPingPanel(3);
    EXPECT_EQ(scene->panels().pingStrip->frame().origin.x, 78);
}

TEST_F(ShelfSceneSubPanelsTest, TheStripOffersTheFriendsContextAndKeepsTheCardHovered)
{
    auto scene = makeScene();
    scene->setHovered(1);
    // Hovering has to bring the tray up within 0.2 s. Without this step the later check that the
    // tray is gone would also pass for a tray that never appeared.
    time.advance(0.2);
    ASSERT_TRUE(scene->panels().actionTray->isShown());
    scene->openPingPanel(1);
    EXPECT_EQ(scene->hoveredIndex(), 1);
    EXPECT_FALSE(scene->actionScrim()->isHidden());
    // The tray goes while the strip is open, and does not come back.
    time.advance(0.5);
    EXPECT_FALSE(scene->panels().actionTray->isShown());
    // The counts come from the catalogue, so a reaction added there does not break the test. The
    // arguments of contextual() have to match the context this friend gives the strip.
    const size_t base = vidar::ReactionCatalog::base().size();
    const size_t contextual = vidar::ReactionCatalog::contextual(std::nullopt, false).size();
    EXPECT_EQ(scene->panels().pingStrip->buttons().size(), base + contextual);
    EXPECT_EQ(scene->panels().pingStrip->gestureButtons().size(), vidar::PingGesture::allCases().size());
}

TEST_F(ShelfSceneSubPanelsTest, TheComposerReplacesTheStripCentredOnTheCard)
{
    auto scene = makeScene();
    scene->openPingPanel(2);
    // The message panel opens straight over the strip, without a click on the scrim in between.
    // The friend, the scrim and the hover must survive the change from one panel to the other.
    scene->openMessagePanel(2);
    EXPECT_FALSE(scene->panels().pingStrip->isShown());
    ASSERT_TRUE(scene->composer()->isShown());
    const kit::Size size = vidar::BubbleComposerView::size;
    // No edge limit enters the expected x, which suits a card well inside the row. The y follows
    // the same rule as the strip's: down from 134, held at 4.
    EXPECT_EQ(scene->composer()->frame().origin,
        (kit::Point {
            scene->cards()[2]->frame().midX() - size.width / 2, std::max(134 - size.height, 4.0) }));
    EXPECT_EQ(scene->composerFriend(), 2);
    EXPECT_EQ(scene->subFriend(), 2);
    EXPECT_FALSE(scene->actionScrim()->isHidden());
    EXPECT_EQ(scene->hoveredIndex(), 2);
}

TEST_F(ShelfSceneSubPanelsTest, AMessagePanelWithoutAVisibleCardShowsOnlyTheCatcher)
{
    auto scene = makeScene();
    size_t reports = 0;
    // Counts the reports so that opening a panel with no composer in it still has to announce its
    // extent. One report is enough; further ones are allowed.
    scene->onOverlayExtent = [&](const auto&) { ++reports; };
    scene->cards()[4]->setHidden(true);
    scene->openMessagePanel(4);
    EXPECT_FALSE(scene->composer()->isShown());
    EXPECT_FALSE(scene->actionScrim()->isHidden());
    EXPECT_EQ(scene->subFriend(), 4);
    EXPECT_GE(reports, 1u);
    scene->showComposer(9);
    EXPECT_FALSE(scene->composer()->isShown());
}

TEST_F(ShelfSceneSubPanelsTest, WhatTheSubPanelsSendReachesTheScenesSendOperations)
{
    auto scene = makeScene();
    // What the scene reports to the application, one line for each touch sent.
    std::vector<std::string> sent;
    scene->onReplyReaction = [&](int64_t to, const std::string& emoji) {
        sent.push_back("replyReaction(" + std::to_string(to) + ", " + emoji + ")");
    };
    scene->onSendGesture = [&](int64_t to, vidar::PingGesture gesture) {
        sent.push_back("sendGesture(" + std::to_string(to) + ", " + std::string(gesture.rawValue()) + ")");
    };
    scene->onSendBubble = [&](int64_t to, const std::string& text) {
        sent.push_back("sendBubble(" + std::to_string(to) + ", " + text + ")");
    };
    // The child views' callbacks carry the content but no friend. The friend is the one the panel
    // was opened for: openPingPanel(2) followed by a wave must give "sendGesture(2, wave)".
    struct Case {
        const char* name;
        std::function<void(ShelfSceneView&)> send;
        const char* call;
    };
    const Case cases[] = {
        { "reaction",
            [](ShelfSceneView& s) {
                s.openPingPanel(1);
                s.panels().pingStrip->onPing("🔥");
            },
            "replyReaction(1, 🔥)" },
        { "gesture",
            [](ShelfSceneView& s) {
                s.openPingPanel(2);
                s.panels().pingStrip->onGesture(vidar::PingGesture::wave);
            },
            "sendGesture(2, wave)" },
        { "bubble",
            [](ShelfSceneView& s) {
                s.openMessagePanel(3);
                s.composer()->onSend("привет");
            },
            "sendBubble(3, привет)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        c.send(*scene);
        // Comparing the whole list also catches a touch that is sent twice or reaches a second
        // callback.
        EXPECT_EQ(sent, (std::vector<std::string> { c.call }));
        scene->actionScrim()->onClick();
    }
    // With neither a room nor a friend nothing is sent and the strip stays open.
    scene->openPingPanel(1);
    // The probe takes the friend away and leaves the strip open, whereas a click on the scrim
    // would have closed it as well.
    test::ShelfSceneProbe::setSubFriend(*scene, std::nullopt);
    // The size of the history is kept because a reaction that is not sent must not leave an entry
    // there either.
    const size_t entries = scene->history()->entries().size();
    sent.clear();
    scene->panels().pingStrip->onPing("👍");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(scene->history()->entries().size(), entries);
    EXPECT_TRUE(scene->panels().pingStrip->isShown());
    scene->actionScrim()->onClick();

    // Once sent, a reaction closes the sub-panels and lets the card go.
    scene->openPingPanel(1);
    scene->panels().pingStrip->onPing("👍");
    EXPECT_FALSE(scene->panels().pingStrip->isShown());
    EXPECT_TRUE(scene->actionScrim()->isHidden());
    EXPECT_FALSE(scene->subFriend());
    EXPECT_FALSE(scene->hoveredIndex());
}

TEST_F(ShelfSceneSubPanelsTest, TheCatcherClosesEverySubPanelAndTheNowComposer)
{
    auto scene = makeScene();
    scene->openPingPanel(1);
    // The picker and the now composer are opened by their own show(), so three panels stand open
    // together and one click has to close them all.
    scene->panels().togetherPick->show({ 0, 0 });
    scene->nowComposer()->show({ 0, 0 }, std::nullopt, 868);
    scene->actionScrim()->onClick();
    EXPECT_FALSE(scene->panels().pingStrip->isShown());
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    EXPECT_FALSE(scene->nowComposer()->isShown());
    EXPECT_TRUE(scene->actionScrim()->isHidden());
    EXPECT_FALSE(scene->subFriend());
    EXPECT_FALSE(scene->subIsRoom());
    EXPECT_FALSE(scene->hoveredIndex());
    // The now composer's closing does not bring the owner's profile back.
    EXPECT_FALSE(scene->panels().profileView->isShown());
    EXPECT_FALSE(scene->nowComposerReturnsToProfile());

    // The strip's and the picker's close buttons do the same.
    scene->openPingPanel(2);
    scene->panels().pingStrip->onClose();
    EXPECT_TRUE(scene->actionScrim()->isHidden());
    EXPECT_FALSE(scene->subFriend());
}

TEST_F(ShelfSceneSubPanelsTest, TheCardTrayOpensForTheHoveredFriendOnly)
{
    struct Case {
        Action action;
        bool strip;
        bool composer;
        bool picker;
    };
    const Case cases[] = {
        { Action::ping, true, false, false },
        { Action::message, false, true, false },
        { Action::together, false, false, true },
        { Action::invite, false, false, false },
        { Action::leave, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // A new scene for each action keeps a panel opened by one case from being counted in the
        // next.
        auto scene = makeScene();
        scene->setHovered(3);
        // The action names no friend; the scene takes the hovered one, here 3. The clock has not
        // moved since the hover, so this does not wait for the tray to appear.
        scene->panels().actionTray->onAction(c.action);
        EXPECT_EQ(scene->panels().pingStrip->isShown(), c.strip);
        EXPECT_EQ(scene->composer()->isShown(), c.composer);
        EXPECT_EQ(scene->panels().togetherPick->isShown(), c.picker);
        if (c.strip || c.composer || c.picker) {
            EXPECT_EQ(scene->subFriend(), 3);
        }
        // The friend of the tray is picked in the new room.
        if (c.picker) {
            EXPECT_EQ(scene->panels().togetherPick->invited(), (std::vector<int64_t> { 3 }));
        }
    }

    // Compact mode ignores the tray.
    auto compact = makeScene(5, vidar::AppSettings { .compact = true });
    compact->setHovered(3);
    // The same hover and action open the strip in the first case above.
    compact->panels().actionTray->onAction(Action::ping);
    EXPECT_FALSE(compact->panels().pingStrip->isShown());
}

} // namespace

/*
 * Checks the shelf scene as a whole: where it puts its cards and panels when it is built, and how
 * taps, drags and button presses on its child views change it. A scene test usually takes a scene
 * from the fixture, calls a child's callback such as onTap or onAction directly, and reads the
 * outcome from the scene's getters or from lists filled by the scene's outgoing callbacks. Slot
 * count, settings, stored profile and head kind are given before or in makeScene, because they
 * shape the scene while it is being built. ShelfSceneProbe reads or sets scene state directly
 * where a test needs it. Three tests build no scene and check only the value types nested in the
 * scene class.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/BackdropView.h"
#include "rig/HeadStudioView.h"
#include "rig/KawaiiRig.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfPlaceholderView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherInviteBanner.h"
#include "together/TogetherPickPanel.h"

#include <utility>
#include <vector>

namespace shelf_scene_view_test {

using vidar::ShelfSceneView;
using Scene = std::shared_ptr<ShelfSceneView>;

// Adds nothing to the base; it only gives these tests their own suite name. makeScene, setup,
// heads and time are inherited from the fixture.
class ShelfSceneViewTest : public test::ShelfSceneTest { };

// Makes a short, repeatable id by writing n into the last of the 16 bytes and leaving the others
// zero, so uuid(3) and uuid(4) differ in one byte. The cast keeps only the low 8 bits: n and n +
// 256 would give the same id, so keep test values between 0 and 255.
core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

TEST_F(ShelfSceneViewTest, BuildsFiveCardsWithHeadsBeforeTheOwnersCardAndConsole)
{
    auto scene = makeScene();
    EXPECT_EQ(scene->frame(), (kit::Rect { 0, 0, 836 + 156, 420 }));
    // These two checks are ASSERTs because the loop below indexes both vectors up to 4; going on
    // with a shorter one would read past its end.
    ASSERT_EQ(scene->cards().size(), 5u);
    ASSERT_EQ(scene->captions().size(), 5u);
    EXPECT_EQ(scene->headRigs().size(), 5u);
    EXPECT_TRUE(scene->riveHosts().empty());
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Slots are 100 apart and start at 78, so slot 0 sits at 78 and slot 4 at 478. The next
        // step, 578, is where the owner's card begins, and the console follows at 678. A change to
        // the slot step therefore moves all of these expectations together.
        EXPECT_EQ(scene->cards()[i]->frame().origin, (kit::Point { 78 + 100.0 * i, 142 }));
        EXPECT_FALSE(scene->cards()[i]->isHidden());
        EXPECT_EQ(scene->captions()[i]->layer()->zPosition(), 190);
    }
    EXPECT_EQ(scene->studioOriginX(), 578);
    EXPECT_EQ(scene->panels().studioCard->frame().origin, (kit::Point { 578, 142 }));
    EXPECT_EQ(scene->panels().studioConsole->frame().origin, (kit::Point { 678, 142 }));
    EXPECT_TRUE(scene->studioRig());
    EXPECT_EQ(scene->feedOrder(), (std::vector<int64_t> { 0, 1, 2, 3, 4 }));
    // Five empty optionals: a fresh slot has a card but no friend identity. Identities arrive
    // later through applyFriendIds, and dragging depends on them.
    EXPECT_EQ(scene->friendIds(), std::vector<std::optional<core::Uuid>>(5));
    // The column helper collects one SlotRecord field across the slots, so this compares the epoch
    // of all five slots at once, each starting at 0.
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::epoch), std::vector<int64_t>(5, 0));
    ASSERT_TRUE(scene->shelfPlan());
    EXPECT_EQ(scene->shelfPlan()->pins.size(), 5u);
    // The owner's rig takes the index just after the friends. With friends at 0 to 4 it is 5, and
    // the same number stands for the owner in room member lists.
    EXPECT_EQ(scene->ownerRigIndex(), 5);
    // The owner's inbox light is lit once at the start, which asks for the unread card; an empty
    // history leaves no invitation waiting.
    EXPECT_TRUE(test::ShelfSceneProbe::unreadRefreshScheduled(*scene));
    EXPECT_TRUE(scene->togetherInvitations().dormant().empty());
}

TEST_F(ShelfSceneViewTest, AnEmptyShelfHasNoCardsAndStartsItsOwnerCardAfterThePlaceholder)
{
    auto scene = makeScene(0);
    EXPECT_TRUE(scene->cards().empty());
    EXPECT_TRUE(scene->captions().empty());
    EXPECT_TRUE(scene->headRigs().empty());
    EXPECT_TRUE(scene->feedOrder().empty());
    EXPECT_TRUE(scene->friendIds().empty());
    // With no friends the owner's card starts 164 to the right of the placeholder's origin: 78 +
    // 164 = 242. Compared with the five-card shelf, the card moves left by 578 - 242 = 336, and
    // the scene narrows by the same amount, 836 - 500 = 336, so the space to the right of the
    // owner's card stays the same.
    EXPECT_EQ(scene->studioOriginX(), 242);
    EXPECT_EQ(scene->frame().size, (kit::Size { 500 + 156, 420 }));
    EXPECT_FALSE(scene->panels().placeholder->isHidden());
    EXPECT_EQ(scene->panels().placeholder->frame().origin, (kit::Point { 78, 142 }));
}

TEST_F(ShelfSceneViewTest, PlacesEveryChildAtItsDepthAndVisibility)
{
    auto scene = makeScene();
    // The view pointers are borrowed from the scene, which has to stay alive for as long as the
    // table is used.
    struct Case {
        const char* name;
        const kit::View* view;
        double z;
        bool hidden;
    };
    // The depths matter relative to each other, since a higher sibling is drawn over a lower one.
    // The sub-panel catcher at 208 lies above the trays (205) and the invite banner (206) but
    // below the strip, picker and composer (212), so it covers the former and leaves the latter
    // reachable. In the same way the profile scrim at 225 covers settings (224) yet stays under
    // the profile (230), and invite join (232) tops them both. Check both neighbours before
    // changing one number.
    const Case cases[] = {
        { "together caption", scene->togetherCaption().get(), 190, false },
        { "studio card", scene->panels().studioCard.get(), 150, false },
        { "studio caption", scene->studioCaption().get(), 190, false },
        { "console", scene->panels().studioConsole.get(), 150, false },
        { "action tray", scene->panels().actionTray.get(), 205, false },
        // The pill is never hidden, only transparent until it is shown.
        { "together word", scene->panels().togetherEnd.get(), 205, false },
        { "room tray", scene->panels().roomTray.get(), 205, false },
        { "sub-panel catcher", scene->actionScrim().get(), 208, true },
        { "strip", scene->panels().pingStrip.get(), 212, false },
        // The room assembly panel too is only transparent while closed.
        { "picker", scene->panels().togetherPick.get(), 212, false },
        { "composer", scene->composer().get(), 212, false },
        { "history", scene->panels().historyPanel.get(), 220, true },
        { "unread", scene->panels().unreadPanel.get(), 220, true },
        { "hub", scene->panels().togetherHub.get(), 220, true },
        { "banner", scene->panels().togetherInviteBanner.get(), 206, false },
        // The search is never hidden, only transparent while closed.
        { "search", scene->panels().friendSearch.get(), 220, false },
        { "invite", scene->panels().invitePanel.get(), 220, true },
        { "invite join", scene->panels().inviteJoin.get(), 232, true },
        { "profile scrim", scene->profileScrim().get(), 225, true },
        { "profile", scene->panels().profileView.get(), 230, true },
        { "head studio", scene->panels().headStudio.get(), 222, scene->panels().headStudio->isHidden() },
        { "settings", scene->panels().settingsView.get(), 224, true },
        { "mini strip", scene->panels().miniStrip.get(), 5, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Depths are only comparable between siblings, so each view must be a direct child of the
        // scene for the table to mean anything.
        EXPECT_EQ(c.view->superview(), scene.get());
        EXPECT_EQ(c.view->layer()->zPosition(), c.z);
        EXPECT_EQ(c.view->isHidden(), c.hidden);
    }
    // These two count as visible in the table, so their closed state has to be checked through
    // alpha instead of isHidden.
    EXPECT_EQ(scene->panels().friendSearch->alpha(), 0);
    EXPECT_EQ(scene->panels().togetherPick->alpha(), 0);
    EXPECT_EQ(scene->profileScrim()->layer()->backgroundColor(), kit::Color::black(0.45));
    EXPECT_EQ(scene->actionScrim()->frame(), scene->bounds());
    // The backdrop reaches 22 past the 836-wide content on both sides: it starts at 78 - 22 = 56
    // and is 836 + 2 * 22 = 880 wide. It also starts 20 above the cards, at 122 instead of 142.
    EXPECT_EQ(scene->backdrop()->frame(), (kit::Rect { 56, 122, 836 + 44, 152 }));
    EXPECT_TRUE(scene->demoCard()->isHidden());
    EXPECT_EQ(scene->ladderNote()->text(), "три друга — и лента оживает");
    EXPECT_EQ(scene->ladderSlots().size(), 3u);
    // The strip sits directly above the backdrop, below every card.
    const auto& children = scene->subviews();
    // Finds a child's position in the sibling list by comparing raw pointers. A view that is not a
    // child yields children.size(), not an error.
    auto index = [&](const kit::View* v) {
        return std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == v; })
            - children.begin();
    };
    EXPECT_EQ(index(scene->panels().miniStrip.get()), index(scene->backdrop().get()) + 1);
    EXPECT_EQ(scene->panels().miniStrip->frame(), scene->bounds());
}

TEST_F(ShelfSceneViewTest, VectorHeadsThatCannotLoadFallBackToProceduralHeads)
{
    // Has to be set before makeScene, because the scene picks the kind of head for each slot while
    // it is being built.
    heads.vectorHeads = true;
    auto scene = makeScene();
    // No vector-animation runtime exists here: every slot falls back, and the owner card has no head.
    EXPECT_TRUE(scene->riveHosts().empty());
    EXPECT_EQ(scene->headRigs().size(), 5u);
    EXPECT_FALSE(scene->studioRig());
}

TEST_F(ShelfSceneViewTest, TheOwnersHeadStartsInTheStoredMood)
{
    vidar::OwnerProfileData profile;
    // The status has a first and a third element and leaves the middle one out. The scene must
    // turn it into Mood::sunny and hand that mood to the rig at build time, without any later
    // status update.
    profile.nowStatus = vidar::OwnerNowStatus(
        vidar::OwnerNowElement("working"), std::nullopt, vidar::OwnerNowElement("happy"));
    auto scene = makeScene(5, {}, profile);
    ASSERT_TRUE(scene->ownerMood());
    EXPECT_EQ(*scene->ownerMood(), vidar::Mood::sunny);
    // studioRig returns a general rig type, so the cast is needed to reach currentMood. It gives
    // null for another kind of head, and the ASSERT stops the test before the dereference.
    auto rig = std::dynamic_pointer_cast<vidar::KawaiiRig>(scene->studioRig());
    ASSERT_TRUE(rig);
    EXPECT_EQ(rig->currentMood(), *scene->ownerMood());

    auto plain = makeScene();
    EXPECT_FALSE(plain->ownerMood());
    // Without a stored profile the scene keeps the default one.
    auto unset = vidar::ShelfSceneView::create(5, setup());
    EXPECT_FALSE(unset->ownerMood());
    EXPECT_EQ(unset->ownerProfileData(), vidar::OwnerProfileData::default_());
}

TEST_F(ShelfSceneViewTest, StartingCompactAppliesTheCompactLayoutAfterTheFirstPass)
{
    bool reported = false;
    auto scene = makeScene(5, vidar::AppSettings { .compact = true });
    // Attached once the scene is built, so it hears only reports made from here on. Starting in
    // compact mode is not a change of mode and must not be announced as one.
    scene->onCompactChanged = [&](bool) { reported = true; };
    EXPECT_FALSE(scene->panels().miniStrip->isHidden());
    // The strip lists all five friends in slot order while their cards are hidden, so nobody drops
    // out of view in compact mode.
    EXPECT_EQ(scene->panels().miniStrip->order(), (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_TRUE(scene->panels().studioCard->isHidden());
    for (const auto& card : scene->cards())
        EXPECT_TRUE(card->isHidden());
    EXPECT_FALSE(reported);
    // A compact pass makes no plan.
    EXPECT_FALSE(scene->shelfPlan());
    EXPECT_TRUE(scene->together()->isHidden());
    EXPECT_TRUE(scene->panels().placeholder->isHidden());
}

TEST_F(ShelfSceneViewTest, InboxIsSilentWithDoNotDisturbOrQuietHours)
{
    struct Case {
        bool dnd, quiet, silent;
    };
    // The full truth table of the two switches: either one alone silences the inbox, and only with
    // both off does it make itself heard. Do not disturb is a separate argument of makeScene,
    // while quiet hours belong to the settings, so each row needs a scene of its own.
    const Case cases[]
        = { { false, false, false }, { true, false, true }, { false, true, true }, { true, true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dnd << c.quiet);
        auto scene = makeScene(1, vidar::AppSettings { .quietHours = c.quiet }, std::nullopt, c.dnd);
        EXPECT_EQ(scene->people()->inboxIsSilent(), c.silent);
    }
}

TEST(ShelfSceneViewTypes, ANoteHasUnreadIncomingOnlyForTheFriendsUnreadLines)
{
    using Note = ShelfSceneView::CardNote;
    using Message = ShelfSceneView::CardMessage;
    struct Case {
        const char* name;
        Note note;
        bool unread;
    };
    const Case cases[] = {
        { "empty chat", { Note::Chat {} }, false },
        { "own unread lines only", { Note::Chat { { Message { uuid(1), "hi", true, false } } } }, false },
        { "friend's read line", { Note::Chat { { Message { uuid(1), "hi", false, true } } } }, false },
        { "one unread incoming line",
            { Note::Chat {
                { Message { uuid(1), "a", true, false }, Message { uuid(2), "b", false, false } } } },
            true },
        { "together request", { Note::Together { "кофе" } }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.note.hasUnreadIncoming(), c.unread);
    }
}

TEST(ShelfSceneViewTypes, IncomingRequestsAreEqualOnlyWhenEveryFieldIs)
{
    using Invite = ShelfSceneView::IncomingInvite;
    // Each copy below changes exactly one field of this value, so a comparison that forgot
    // presetStep, tagline or tags would fail on its own line. The step goes from 2 to 3 and the
    // tag from one word to another.
    const Invite base { 7, "Оля", "olya", std::nullopt, { "кофе" }, 2 };
    Invite step = base;
    step.presetStep = 3;
    Invite emptyTagline = base;
    emptyTagline.tagline = "";
    Invite tags = base;
    tags.tags = { "чай" };
    EXPECT_EQ(base, base);
    EXPECT_NE(base, step);
    EXPECT_NE(base, emptyTagline);
    EXPECT_NE(base, tags);
}

TEST(ShelfSceneViewTypes, AStateWithANowStatusAlwaysCarriesIt)
{
    using State = ShelfSceneView::CardState;
    // Leaving nowStatus out is all it takes for the state not to speak of it, and filling it in
    // below is enough to make it speak. There is no separate flag that could disagree with the
    // field.
    auto without = State { .name = "Оля", .mode = vidar::VitalMode::awake(1) };
    EXPECT_FALSE(without.speaksOfNowStatus());
    EXPECT_FALSE(without.isBot);
    auto with = State { .name = "Оля",
        .mode = vidar::VitalMode::awake(1),
        .nowStatus = vidar::OwnerNowStatus(vidar::OwnerNowElement("working")) };
    EXPECT_TRUE(with.speaksOfNowStatus());
}

// ---- Wiring, spot checks through the recording stand-ins ----

TEST_F(ShelfSceneViewTest, ACardTapOpensClosesOrLeavesCompactMode)
{
    // Tapping works as a toggle per friend: the first tap on slot 2 opens the profile and the
    // second closes it, after which a tap on slot 3 opens it for 3.
    auto scene = makeScene();
    scene->cards()[2]->onTap();
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 2);
    // With the profile shown for that friend the tap closes it.
    scene->cards()[2]->onTap();
    EXPECT_FALSE(scene->panels().profileView->isShown());
    scene->cards()[3]->onTap();
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 3);

    // In compact mode one tap does two things: it switches the compact setting off and opens the
    // profile of the tapped slot, so no second tap is needed.
    auto compact = makeScene(5, vidar::AppSettings { .compact = true });
    compact->cards()[1]->onTap();
    EXPECT_FALSE(compact->people()->owner().settings.compact);
    EXPECT_TRUE(compact->panels().profileView->isShown());
    EXPECT_EQ(compact->profileFriendShown(), 1);
}

TEST_F(ShelfSceneViewTest, CardCallbacksReachTheSceneForTheirOwnSlot)
{
    auto scene = makeScene();
    const auto& card = *scene->cards()[4];
    // Puts a sent note on slot 4, which onDeleteSentNote has to remove again further down. Slot 4
    // is used because a callback wired to the wrong index would show up as a different friend or a
    // note left behind.
    scene->sendBubble(4, "привет");
    card.onNoteTap();
    EXPECT_TRUE(scene->composer()->isShown());
    EXPECT_EQ(scene->composerFriend(), 4);
    // The composer hangs on the card, which cannot be dragged away while it is open.
    scene->actionScrim()->onClick();
    EXPECT_FALSE(scene->composer()->isShown());
    card.onDeleteSentNote();
    EXPECT_FALSE(scene->cardNotes().contains(4));
    // Slot 4 has no friend yet: its press stays a press.
    EXPECT_FALSE(card.onDragBegin());
    EXPECT_FALSE(scene->isReordering());
    // Gives every slot an identity. The same press that was refused just above now starts a drag,
    // so the friend id alone makes the difference.
    scene->applyFriendIds({ uuid(1), uuid(2), uuid(3), uuid(4), uuid(5) }, {});
    EXPECT_TRUE(card.onDragBegin());
    EXPECT_TRUE(scene->isReordering());
    // The drag distance passes through unchanged as the card's slide target; a negative value
    // moves it to the left.
    card.onDragMove(-12.5);
    EXPECT_EQ(card.slideTarget(), -12.5);
    card.onDragEnd();
    EXPECT_FALSE(scene->isReordering());
}

TEST_F(ShelfSceneViewTest, ClosuresOutliveTheSceneHarmlessly)
{
    auto scene = makeScene();
    // Keeps the card and the strip alive on their own, so their callbacks can still be called
    // after the scene is released. The callbacks must notice that the scene is gone and do
    // nothing; holding a bare pointer to it would make them touch freed memory. onDragBegin still
    // has to return a value, and that value is false.
    auto card = scene->cards()[0];
    auto strip = scene->panels().pingStrip;
    scene.reset();
    card->onTap();
    EXPECT_FALSE(card->onDragBegin());
    strip->onPing("🔥");
}

TEST_F(ShelfSceneViewTest, TheStripSendsOnlyWithATarget)
{
    auto scene = makeScene();
    // One list collects all six outgoing callbacks, so it shows the order of sends as well as
    // their kind. Sends to a friend carry the index in front, as in "1🔥", while sends to the room
    // have no number, as in "wave".
    std::vector<std::string> sent;
    scene->onReplyReaction
        = [&](int64_t to, const std::string& e) { sent.push_back(std::to_string(to) + e); };
    scene->onSendGesture = [&](int64_t to, vidar::PingGesture g) {
        sent.push_back(std::to_string(to) + std::string(g.rawValue()));
    };
    scene->onSendBubble
        = [&](int64_t to, const std::string& text) { sent.push_back(std::to_string(to) + text); };
    scene->onSendRoomReaction = [&](const std::string& e) { sent.push_back(e); };
    scene->onSendRoomGesture = [&](vidar::PingGesture g) { sent.emplace_back(g.rawValue()); };
    scene->onSendRoomBubble = [&](const std::string& text) { sent.push_back(text); };

    // The strip is open but has lost its friend, and no room is meant.
    scene->openPingPanel(1);
    ASSERT_TRUE(scene->panels().pingStrip->isShown());
    test::ShelfSceneProbe::setSubFriend(*scene, std::nullopt);
    // Taken just before the attempts, so the later comparison shows that no history entry was
    // written either, not merely that nothing was sent.
    const size_t entries = scene->history()->entries().size();
    scene->panels().pingStrip->onPing("🔥");
    scene->panels().pingStrip->onGesture(vidar::PingGesture::wave);
    scene->composer()->onSend("привет");
    // Neither room mode nor a friend: nothing is sent or written, and the strip stays open.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(scene->history()->entries().size(), entries);
    EXPECT_TRUE(scene->panels().pingStrip->isShown());
    EXPECT_TRUE(scene->sentPending().empty());

    // With friend 1 as the target again, the very same ping goes out, which shows that the missing
    // target was what held it back.
    test::ShelfSceneProbe::setSubFriend(*scene, 1);
    scene->panels().pingStrip->onPing("🔥");
    EXPECT_EQ(sent, (std::vector<std::string> { "1🔥" }));
    // Sent: the sub-panels close.
    EXPECT_FALSE(scene->subFriend());
    // The members are the owner, index 5 on a five-slot shelf, and friend 2. Room mode then sends
    // the gesture through the room callback, not to a single friend.
    scene->together()->show({ 5, 2 }, false);
    test::ShelfSceneProbe::setSubIsRoom(*scene, true);
    scene->panels().pingStrip->onGesture(vidar::PingGesture::wave);
    // The gesture closed the sub-panels, which ends room mode.
    EXPECT_FALSE(scene->subIsRoom());
    // Room mode has to be switched on again, because the gesture ended it and the text would
    // otherwise have no target.
    test::ShelfSceneProbe::setSubIsRoom(*scene, true);
    scene->composer()->onSend("привет");
    EXPECT_EQ(sent, (std::vector<std::string> { "1🔥", "wave", "привет" }));
}

TEST_F(ShelfSceneViewTest, TheRoomTrayLeavesOnlyARoomTheOwnerIsIn)
{
    auto scene = makeScene();
    int leaves = 0;
    scene->onLeaveTogether = [&] { ++leaves; };
    // The owner is in no room yet, so neither opening the picker nor leaving may have any effect,
    // and the leave callback stays uncalled.
    scene->panels().roomTray->onAction(vidar::CardActionTray::Action::together);
    scene->panels().roomTray->onAction(vidar::CardActionTray::Action::leave);
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    EXPECT_EQ(leaves, 0);

    // Accepting friend 1's request makes a pair, which counts as being together but is not a room.
    // That is why leave works here, while invite below only shows a notice.
    scene->acceptTogether(1, vidar::TogetherActivity::work, std::nullopt);
    ASSERT_TRUE(scene->isOwnerTogether());
    scene->panels().roomTray->onAction(vidar::CardActionTray::Action::leave);
    EXPECT_EQ(leaves, 1);
    // The scene clears its own member list at once, besides reporting the departure; it does not
    // wait for an answer from the handler.
    EXPECT_TRUE(scene->together()->members().empty());
    // Out of the room there is nobody to invite; a pair has no room to invite into, and says so.
    scene->panels().roomTray->onAction(vidar::CardActionTray::Action::invite);
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    scene->acceptTogether(1, vidar::TogetherActivity::work, std::nullopt);
    scene->panels().roomTray->onAction(vidar::CardActionTray::Action::invite);
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    EXPECT_EQ(scene->studioNotice(), "звать ещё можно только в комнату");
    // In the owner's room the invite panel opens.
    scene->leaveTogether();
    // The list of people to invite is empty, yet the result is a room of the owner's and not a
    // pair. That is enough for invite to open the picker, now in the mode that adds people to an
    // existing room.
    scene->createRoom(vidar::TogetherActivity::work, std::nullopt, {}, false);
    scene->panels().roomTray->onAction(vidar::CardActionTray::Action::invite);
    EXPECT_TRUE(scene->panels().togetherPick->isShown());
    EXPECT_TRUE(scene->panels().togetherPick->addMode());
}

TEST_F(ShelfSceneViewTest, TheHoverTrayDoesNothingWithoutAHoveredCard)
{
    using Action = vidar::CardActionTray::Action;
    auto scene = makeScene();
    // Covers both the visible panels and the friend each would act for, so an action that only set
    // a target without showing anything would be caught too.
    auto opened = [&] {
        return scene->panels().pingStrip->isShown() || scene->composer()->isShown()
            || scene->panels().togetherPick->isShown() || scene->subFriend().has_value()
            || scene->composerFriend().has_value();
    };
    // Nothing is hovered: none of the tray's actions opens anything.
    for (Action action : { Action::ping, Action::message, Action::together }) {
        scene->panels().actionTray->onAction(action);
        EXPECT_FALSE(opened());
    }
    // With a card hovered the same action opens its panel for that card.
    scene->setHovered(2);
    scene->panels().actionTray->onAction(Action::ping);
    EXPECT_TRUE(scene->panels().pingStrip->isShown());
    EXPECT_EQ(scene->subFriend(), 2);
    scene->panels().pingStrip->onClose();
    // Hovers the card again so that the message action does not depend on whether the hover
    // outlived the opening and closing of the strip.
    scene->setHovered(2);
    scene->panels().actionTray->onAction(Action::message);
    EXPECT_TRUE(scene->composer()->isShown());
    EXPECT_EQ(scene->composerFriend(), 2);
}

TEST_F(ShelfSceneViewTest, CloseCallbacksReleaseOrDoNothingByPanel)
{
    auto scene = makeScene();
    size_t reports = 0;
    // Counts the overlay reports, used here as the trace of a real close: one more after a
    // callback that releases the controls, and none after one that has nothing to close.
    scene->onOverlayExtent = [&](const auto&) { ++reports; };
    // History and friend search release the owner controls even when already hidden.
    for (auto close : { scene->panels().historyPanel->onClose, scene->panels().friendSearch->onClose,
             scene->panels().togetherHub->onClose }) {
        const size_t before = reports;
        // Engages a cell anew on every round. Without this, only the first callback would have
        // something to release, and the check below would pass for the others by default.
        scene->panels().studioConsole->setEngaged(vidar::StudioConsoleView::Cell::friends);
        close();
        EXPECT_EQ(reports, before + 1);
        EXPECT_FALSE(scene->panels().studioConsole->engaged());
    }
    // Invitation, invite-join, unread and settings do nothing when not shown.
    const size_t reportsBefore = reports;
    scene->panels().invitePanel->onClose();
    scene->panels().inviteJoin->onDismiss();
    scene->panels().unreadPanel->onClose();
    scene->panels().settingsView->onClose();
    EXPECT_EQ(reports, reportsBefore);

    scene->panels().inviteJoin->show({ 10, 10 });
    // The error is made visible by hand so that dismissing has something to clear; otherwise an
    // old message could still be there the next time the panel opens.
    scene->panels().inviteJoin->error()->setHidden(false);
    scene->panels().inviteJoin->onDismiss();
    EXPECT_FALSE(scene->panels().inviteJoin->isShown());
    EXPECT_TRUE(scene->panels().inviteJoin->isHidden());
    EXPECT_TRUE(scene->panels().inviteJoin->error()->isHidden());
    EXPECT_EQ(reports, reportsBefore + 1);
}

TEST_F(ShelfSceneViewTest, TheConsoleTogglesItsPanels)
{
    auto scene = makeScene();
    using Cell = vidar::StudioConsoleView::Cell;
    scene->panels().studioConsole->onSelect(Cell::history);
    EXPECT_TRUE(scene->panels().historyPanel->isShown());
    // Marks the history cell as engaged before the second select, which then has to close the
    // panel and release the cell instead of opening it again.
    scene->panels().studioConsole->setEngaged(Cell::history);
    scene->panels().studioConsole->onSelect(Cell::history);
    EXPECT_FALSE(scene->panels().historyPanel->isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());
    scene->panels().studioConsole->onSelect(Cell::status);
    EXPECT_TRUE(scene->nowComposer()->isShown());
    // Selecting friends opens the hub and engages its cell by itself; the test does not set it.
    scene->panels().studioConsole->onSelect(Cell::friends);
    EXPECT_TRUE(scene->panels().togetherHub->isShown());
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::friends);
    scene->panels().studioConsole->onSelect(Cell::settings);
    EXPECT_TRUE(scene->panels().settingsView->isShown());
    // An open friend search goes first.
    scene->panels().friendSearch->show({ 0, 0 });
    scene->panels().studioConsole->onSelect(Cell::settings);
    EXPECT_FALSE(scene->panels().friendSearch->isShown());
}

TEST_F(ShelfSceneViewTest, DismissingTheDemoSavesTheSettingAndLaysOut)
{
    auto scene = makeScene(0);
    scene->setDemoShown(true);
    // The layout pass decides whether the demo card is on show, so it follows the change of the
    // flag before the card is checked.
    scene->relayout(false);
    EXPECT_FALSE(scene->demoCard()->isHidden());
    std::vector<vidar::OwnerProfileData> saved;
    // Attached only now, so the single saved profile expected below can come from the dismissal
    // alone.
    scene->onOwnerProfileChanged = [&](const vidar::OwnerProfileData& p) { saved.push_back(p); };
    scene->demoCard()->onDismiss();
    EXPECT_FALSE(scene->demoShown());
    EXPECT_TRUE(scene->demoCard()->isHidden());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].settings.demoDismissed);
    EXPECT_FALSE(saved[0].settings.demoPending);
    // The test asks for no layout after the dismissal, so a plan without the demo shows that the
    // dismissal ran the layout itself.
    EXPECT_FALSE(scene->shelfPlan()->demo);
}

TEST_F(ShelfSceneViewTest, TheProfilesShelfToggleAsksByTheSlotsIdentity)
{
    auto scene = makeScene();
    // Only slot 0 gets an identity; slot 1 is explicitly left without one.
    scene->applyFriendIds({ uuid(1), std::nullopt }, {});
    std::vector<std::pair<int64_t, bool>> asked;
    scene->onSetFriendOnShelf = [&](int64_t index, bool on) { asked.emplace_back(index, on); };
    struct Case {
        int64_t friendIndex;
        bool on;
    };
    // The request is to take a friend off the shelf when the index has an identity, and to put one
    // on when it does not. Slot 0 holds uuid(1), so it asks for false; slot 1 is empty and asks
    // for true; 7 lies beyond the five slots and must also give true, without reading out of
    // range.
    const Case cases[] = { { 0, false }, { 1, true }, { 7, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friendIndex);
        scene->panels().profileView->configure(
            c.friendIndex, "", "", std::nullopt, {}, {}, {}, nullptr, false, std::nullopt, nullptr);
        scene->panels().profileView->onSetOnShelf();
        // Stops here if nothing was asked, since back() on an empty vector is undefined.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), std::make_pair(c.friendIndex, c.on));
    }
    scene->panels().profileView->show({}, {}, std::nullopt, std::nullopt);
    scene->panels().profileView->hide();
    // Once hidden, the profile has no friend to act for. A late press on the toggle or on ping
    // must therefore ask for nothing, even though a friend was configured earlier.
    const size_t askedBefore = asked.size();
    scene->panels().profileView->onSetOnShelf();
    scene->panels().profileView->onPing();
    EXPECT_EQ(asked.size(), askedBefore);
}

TEST_F(ShelfSceneViewTest, ProfileActionsCloseTheProfileFirst)
{
    auto scene = makeScene();
    scene->openProfile(3);
    ASSERT_TRUE(scene->panels().profileView->isShown());
    // Ties the profile's buttons to friend 3 explicitly, so the composer and the sub-panel target
    // checked below can be traced to this index.
    scene->panels().profileView->configure(
        3, "", "", std::nullopt, {}, {}, {}, nullptr, false, std::nullopt, nullptr);
    scene->panels().profileView->onBubble();
    EXPECT_FALSE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->composer()->isShown());
    EXPECT_EQ(scene->composerFriend(), 3);
    EXPECT_EQ(scene->subFriend(), 3);
}

TEST_F(ShelfSceneViewTest, TheHistoryLogsReadReportGoesOutUnchanged)
{
    auto scene = makeScene();
    std::vector<core::Uuid> seen;
    scene->onSawDurableEvents = [&](const std::vector<core::Uuid>& ids) { seen = ids; };
    // The ids must arrive complete and in the same order, since the scene only passes the report
    // on.
    scene->history()->onDurableRead({ uuid(3), uuid(4) });
    EXPECT_EQ(seen, (std::vector<core::Uuid> { uuid(3), uuid(4) }));
    // The light schedules one refresh of the unread card.
    time.queue.drain();
    // The refresh scheduled while the scene was being built has been drained by now, so a growth
    // of exactly one can be put down to the unread change that follows.
    const size_t posted = time.queue.pendingCount();
    scene->history()->onUnreadChange();
    EXPECT_EQ(time.queue.pendingCount(), posted + 1);
}

TEST_F(ShelfSceneViewTest, TheOwnerBadgeInTheStripLeavesCompactModeBeforeOpeningTheProfile)
{
    auto scene = makeScene(5, vidar::AppSettings { .compact = true });
    std::vector<bool> compactReports;
    std::vector<vidar::OwnerProfileData> saved;
    scene->onCompactChanged = [&](bool c) { compactReports.push_back(c); };
    scene->onOwnerProfileChanged = [&](const vidar::OwnerProfileData& p) { saved.push_back(p); };
    scene->panels().miniStrip->onTapOwner();
    EXPECT_FALSE(scene->people()->owner().settings.compact);
    // One report with the value false, so leaving compact mode is announced once and not again by
    // the layout or the opening profile.
    EXPECT_EQ(compactReports, std::vector<bool> { false });
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].settings.compact);
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());
    // Not compact: only the profile.
    scene->panels().miniStrip->onTapOwner();
    EXPECT_EQ(compactReports.size(), 1u);
}

} // namespace shelf_scene_view_test

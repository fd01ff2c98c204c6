/*
 * Checks what happens when the owner sends a gesture, reaction or bubble, to one friend or to the
 * room on the together card. A touch of a friend marks that friend's light entries as read, writes
 * an entry of the owner's own, and leaves a visible mark before the matching callback reports it.
 * The mark depends on where the friend is: a trace or note on the shelf card, or a chip or chat
 * line on the together card. Room touches require the owner and someone else on that card and
 * write no history. Index 5 stands for the owner, after the five friends at 0 to 4.
 */
#include "ShelfSceneProbe.h"
#include "ShelfTouchFixture.h"
#include "cards/PingStripView.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"

namespace shelf_scene_view_outgoing_test {

using vidar::HistoryEntry;
using vidar::PingGesture;
using vidar::ShelfSceneView;
using Kind = HistoryEntry::Kind;

// The static helpers turn scene state into plain values that can be compared, or drive the ping
// strip as a tap on it would.
class ShelfSceneViewOutgoingTest : public test::ShelfTouchTest {
protected:
    // The owner's entries, oldest first.
    static std::vector<HistoryEntry> mine(const ShelfSceneView& scene)
    {
        // The entries are copied, so a result does not follow later sends. Tests call this again
        // when they need the current history.
        std::vector<HistoryEntry> entries;
        for (const auto& entry : scene.history()->entries()) {
            if (entry.mine)
                entries.push_back(entry);
        }
        return entries;
    }
    static void gesture(ShelfSceneView& scene, int64_t to, PingGesture g)
    {
        // The strip's callback carries only the gesture, so the recipient has to be set in the
        // scene beforehand. Clearing the room flag makes the gesture go to the friend and not to
        // the room.
        test::ShelfSceneProbe::setSubIsRoom(scene, false);
        test::ShelfSceneProbe::setSubFriend(scene, to);
        scene.panels().pingStrip->onGesture(g);
    }
    static std::vector<core::Uuid> ids(const std::vector<vidar::CardView::Trace>& traces)
    {
        // The order of the traces is kept, so the result can be compared directly with the order
        // in which a card shows them.
        std::vector<core::Uuid> result;
        for (const auto& trace : traces)
            result.push_back(trace.id);
        return result;
    }
};

// Pins the sequence as well as the outcome: the callback looks at the history and the card itself,
// so reporting before recording would fail inside it.
TEST_F(ShelfSceneViewOutgoingTest, AGestureIsRecordedDrawnAndThenReported)
{
    auto scene = makeScene();
    // Index 1 gets a known name, because the history entry stores the friend's name next to the
    // index.
    scene->apply({ ShelfSceneView::CardState { .name = "Аня", .mode = vidar::VitalMode::awake(1) },
        ShelfSceneView::CardState { .name = "Боря", .mode = vidar::VitalMode::awake(1) } });
    std::vector<std::pair<int64_t, PingGesture>> sent;
    scene->onSendGesture = [&](int64_t to, PingGesture g) {
        // By the time the driver hears of it, the entry and the trace exist.
        EXPECT_EQ(mine(*scene).size(), 1u);
        EXPECT_EQ(scene->cards()[1]->sentOrder().size(), 1u);
        sent.emplace_back(to, g);
    };
    gesture(*scene, 1, PingGesture::knock);

    EXPECT_EQ(sent, (std::vector<std::pair<int64_t, PingGesture>> { { 1, PingGesture::knock } }));
    const auto entries = mine(*scene);
    ASSERT_EQ(entries.size(), 1u);
    // The identifier is generated on sending, so it is copied from the entry under test. The
    // owner's entry counts as read from the moment it is made, hence readAt equals ts. The fields
    // not named here stay at their defaults.
    const HistoryEntry expected {
        .id = entries[0].id,
        .ts = date,
        .friendIndex = 1,
        .name = "Боря",
        .mine = true,
        .readAt = date,
        .kind = Kind::gesture("👊", "тук-тук"),
    };
    EXPECT_EQ(entries[0], expected);
    ASSERT_EQ(scene->sentPending().at(1).size(), 1u);
    EXPECT_EQ(scene->sentPending().at(1)[0].emoji, "👊");
    EXPECT_FALSE(scene->sentPending().at(1)[0].amber);
}

// The limit applies to the traces, not to the history. After five gestures the first one, the
// wave, has dropped out of the lane, while all five entries remain.
TEST_F(ShelfSceneViewOutgoingTest, FiveGesturesLeaveTheNewestFourTraces)
{
    auto scene = makeScene();
    const PingGesture order[] = { PingGesture::wave, PingGesture::hiFive, PingGesture::peace,
        PingGesture::knock, PingGesture::salute };
    for (auto g : order)
        gesture(*scene, 2, g);
    const auto& lane = scene->sentPending().at(2);
    std::vector<std::string> emojis;
    for (const auto& trace : lane)
        emojis.push_back(trace.emoji);
    EXPECT_EQ(emojis, (std::vector<std::string> { "🖐", "✌️", "👊", "🫡" }));
    // The scene's pending lane and the card's own order must agree by identifier, so the oldest
    // trace has to leave both.
    EXPECT_EQ(scene->cards()[2]->sentOrder(), ids(lane));
    EXPECT_EQ(mine(*scene).size(), 5u);
}

TEST_F(ShelfSceneViewOutgoingTest, AFriendOnTheTogetherCardGetsAnOwnChipThereInsteadOfATrace)
{
    auto scene = makeScene();
    // The card holds the owner, 5, and friend 3, which is what diverts the mark away from friend
    // 3's shelf card.
    scene->together()->show({ 5, 3 }, false);
    int reported = 0;
    scene->onSendGesture = [&](int64_t, PingGesture) { ++reported; };
    gesture(*scene, 3, PingGesture::wave);
    EXPECT_FALSE(scene->sentPending().contains(3));
    EXPECT_TRUE(scene->cards()[3]->sentOrder().empty());
    // The chip is filed under the friend who was touched, not under the owner who sent it. The
    // report and the history entry are the same as for a friend on the shelf.
    EXPECT_EQ(scene->together()->chipWrappers().count(3), 1u);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(mine(*scene).size(), 1u);
}

TEST_F(ShelfSceneViewOutgoingTest, ATouchReadsTheFriendsLightEntriesButNotTheOnesThatNeedAnAnswer)
{
    auto scene = makeScene();
    // Entries 0 to 3 are light ones from friend 1. Entries 4 to 6 are also from friend 1 but wait
    // for an answer, and entry 7 is light but comes from friend 2.
    const auto entries = put(*scene,
        { gift(1, PingGesture::wave), incoming(1, Kind::reaction("🔥")), incoming(1, Kind::bubble("йо")),
            incoming(1, Kind::statusChanged("☕", "кофе")), incoming(1, Kind::togetherInvite("coffee")),
            incoming(1, Kind::friendRequest("@anya")), incoming(1, Kind::roomKnock()),
            incoming(2, Kind::reaction("🔥")) });
    scene->sendReaction(1, "❤️");
    // Matches the entries by position: only the first four are both light and from the friend who
    // was touched.
    const bool expectRead[] = { true, true, true, true, false, false, false, false };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(isRead(*scene, entries[i]), expectRead[i]);
    }
    const auto own = mine(*scene);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].kind, Kind::reaction("❤️"));
}

// Both ways of sending a reaction must give the same report, history entry, read mark and trace,
// so each runs against a fresh scene with the same unread entry.
TEST_F(ShelfSceneViewOutgoingTest, TheStripsReactionAndThePublicEntryBehaveAlike)
{
    struct Case {
        const char* name;
        std::function<void(ShelfSceneView&)> send;
    };
    const Case cases[] = {
        { "strip",
            [](ShelfSceneView& s) {
                // The strip passes only the emoji, so the recipient is set first, as for gestures.
                // The direct call names friend 4 itself.
                test::ShelfSceneProbe::setSubFriend(s, 4);
                s.panels().pingStrip->onPing("🔥");
            } },
        { "sendReaction", [](ShelfSceneView& s) { s.sendReaction(4, "🔥"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        const auto held = put(*scene, { incoming(4, Kind::reaction("👍")) });
        std::vector<std::pair<int64_t, std::string>> reported;
        scene->onReplyReaction = [&](int64_t to, const std::string& e) { reported.emplace_back(to, e); };
        c.send(*scene);
        EXPECT_EQ(reported, (std::vector<std::pair<int64_t, std::string>> { { 4, "🔥" } }));
        ASSERT_EQ(mine(*scene).size(), 1u);
        EXPECT_EQ(mine(*scene)[0].kind, Kind::reaction("🔥"));
        EXPECT_TRUE(isRead(*scene, held[0]));
        ASSERT_EQ(scene->sentPending().at(4).size(), 1u);
        EXPECT_EQ(scene->sentPending().at(4)[0].emoji, "🔥");
    }
}

// The cleaned text, not the raw input, must reach the callback, the history and the note on the
// card alike.
TEST_F(ShelfSceneViewOutgoingTest, ABubbleIsTrimmedClampedAndSharesItsIdWithTheNoteLine)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The limit is 120 and counts scalars. With the family emoji the last text has 115 + 7 = 122,
    // so the emoji is dropped whole and 115 letters remain. Counted as one character it would have
    // fitted.
    const Case cases[] = {
        { std::string(121, 'a'), std::string(120, 'a') },
        { "  привет \n", "привет" },
        // A family emoji is seven scalars: it is kept whole or not at all.
        { std::string(115, 'a') + "👨‍👩‍👧‍👦", std::string(115, 'a') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto scene = makeScene();
        std::vector<std::string> reported;
        scene->onSendBubble = [&](int64_t to, const std::string& text) {
            EXPECT_EQ(to, 0);
            reported.push_back(text);
        };
        scene->sendBubble(0, c.in);
        EXPECT_EQ(reported, std::vector<std::string> { c.out });
        const auto own = mine(*scene);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].kind, Kind::bubble(c.out));
        // std::get throws if the note is of another kind, so this line also checks that the bubble
        // made a chat note.
        const auto& note = std::get<ShelfSceneView::CardNote::Chat>(scene->cardNotes().at(0).value);
        // The line carries the history entry's identifier, which ties the text on the card to its
        // record.
        const std::vector<ShelfSceneView::CardMessage> lines { { own[0].id, c.out, true, true } };
        EXPECT_EQ(note.messages, lines);
    }
}

// A bubble that is empty after trimming still counts as a touch, so the friend's light entry is
// read. It sends nothing, writes no entry and leaves no note.
TEST_F(ShelfSceneViewOutgoingTest, ABlankBubbleOnlyReads)
{
    auto scene = makeScene();
    const auto held = put(*scene, { incoming(2, Kind::reaction("👍")) });
    int reported = 0;
    scene->onSendBubble = [&](int64_t, const std::string&) { ++reported; };
    scene->sendBubble(2, " \n\t ");
    EXPECT_TRUE(isRead(*scene, held[0]));
    EXPECT_TRUE(mine(*scene).empty());
    EXPECT_FALSE(scene->cardNotes().contains(2));
    EXPECT_EQ(reported, 0);

    // An index without a card does nothing at all.
    scene->sendBubble(5, "привет");
    // With five cards the valid indices are 0 to 4, so 5 and -1 test the first index beyond each
    // end.
    scene->sendBubble(-1, "привет");
    EXPECT_TRUE(mine(*scene).empty());
    EXPECT_EQ(reported, 0);
}

TEST_F(ShelfSceneViewOutgoingTest, ABubbleToAFriendOnTheTogetherCardGoesToTheRoomChat)
{
    auto scene = makeScene();
    scene->together()->show({ 5, 1 }, false);
    scene->sendBubble(1, "идём");
    // The chat line is filed under 5, the owner who wrote it, and not under friend 1. Unlike a
    // bubble sent to the whole room, this one still writes a history entry.
    EXPECT_EQ(scene->roomChat(), (std::vector<ShelfSceneView::RoomMessage> { { 5, "идём" } }));
    EXPECT_FALSE(scene->cardNotes().contains(1));
    EXPECT_EQ(mine(*scene).size(), 1u);
}

// The pending context belongs to an incoming event. If an outgoing entry took it, the owner's
// touch would carry that event's identifier and the event itself would be left without one.
TEST_F(ShelfSceneViewOutgoingTest, TheOwnersEntryNeverTakesAPendingInboxContext)
{
    auto scene = makeScene();
    const auto eventId = core::randomUuid();
    scene->setPendingDurable(eventId, 42, core::randomUuid());
    gesture(*scene, 0, PingGesture::wave);
    scene->sendBubble(0, "привет");
    for (const auto& entry : mine(*scene)) {
        EXPECT_NE(entry.id, eventId);
        EXPECT_FALSE(entry.seq);
        EXPECT_FALSE(entry.friendUserId);
    }
    // The context must still be waiting after both sends, ready for the incoming entry it was set
    // for.
    ASSERT_TRUE(scene->pendingDurable());
    EXPECT_EQ(scene->pendingDurable()->id, eventId);
}

// All three kinds of touch must give the same sequence: the log line, then the status change, then
// the report. The driver therefore hears of the touch only once the owner is visible again.
TEST_F(ShelfSceneViewOutgoingTest, TheFirstTouchOfAnInvisibleOwnerLiftsTheInvisibilityBeforeReporting)
{
    struct Case {
        const char* name;
        std::function<void(ShelfSceneView&)> send;
    };
    const Case cases[] = {
        { "gesture", [](ShelfSceneView& s) { gesture(s, 1, PingGesture::peek); } },
        { "reaction", [](ShelfSceneView& s) { s.sendReaction(1, "🔥"); } },
        { "bubble", [](ShelfSceneView& s) { s.sendBubble(1, "эй"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vidar::OwnerProfileData profile = vidar::OwnerProfileData::default_();
        profile.nowStatus
            = vidar::OwnerNowStatus(vidar::OwnerNowElement("working"), vidar::OwnerNowElement("ghost_mode"));
        auto scene = makeScene(5, {}, profile);
        std::vector<std::string> order;
        // The log, the status callback and the send callbacks all append to one list, which is
        // what makes their relative order comparable.
        test::ShelfSceneProbe::catchLog(*scene, [&](const std::string& line) { order.push_back(line); });
        auto reported = [&] { order.push_back("reported"); };
        scene->onSendGesture = [&](int64_t, PingGesture) { reported(); };
        scene->onReplyReaction = [&](int64_t, const std::string&) { reported(); };
        scene->onSendBubble = [&](int64_t, const std::string&) { reported(); };
        scene->onOwnerNowStatusChanged = [&](const std::optional<vidar::OwnerNowStatus>& status) {
            // Lifting the invisibility clears only the availability part. A status must still be
            // there, so losing it altogether would be recorded as "still hidden".
            order.push_back(status && !status->availability ? "visible" : "still hidden");
        };
        c.send(*scene);

        EXPECT_EQ(order,
            (std::vector<std::string> {
                "[now] исходящее действие сняло невидимость", "visible", "reported" }));
        EXPECT_FALSE(scene->people()->isGhost());
        EXPECT_EQ(scene->studioNotice(), "невидимость снята");
    }
}

// An availability other than ghost_mode is left alone. With do_not_disturb set, a gesture produces
// no log line and no notice.
TEST_F(ShelfSceneViewOutgoingTest, AVisibleOwnerLiftsNothing)
{
    vidar::OwnerProfileData profile = vidar::OwnerProfileData::default_();
    profile.nowStatus
        = vidar::OwnerNowStatus(vidar::OwnerNowElement("working"), vidar::OwnerNowElement("do_not_disturb"));
    auto scene = makeScene(5, {}, profile);
    std::vector<std::string> lines;
    test::ShelfSceneProbe::catchLog(*scene, [&](const std::string& line) { lines.push_back(line); });
    gesture(*scene, 1, PingGesture::wave);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(scene->studioNotice());
}

TEST_F(ShelfSceneViewOutgoingTest, RoomTouchesNeedTheOwnerInTheRoomWithSomeone)
{
    auto scene = makeScene();
    std::vector<std::string> reported;
    scene->onSendRoomReaction = [&](const std::string& e) { reported.push_back("reaction " + e); };
    scene->onSendRoomGesture
        = [&](PingGesture g) { reported.push_back("gesture " + std::string(g.rawValue())); };
    scene->onSendRoomBubble = [&](const std::string& t) { reported.push_back("bubble " + t); };

    // Alone on the card, and in a room of friends without the owner: nothing at all.
    for (const std::vector<int64_t>& members :
        { std::vector<int64_t> { 5 }, std::vector<int64_t> { 1, 2 } }) {
        // The owner alone has nobody to reach, and a room of friends 1 and 2 lacks the owner, so
        // each list breaks one half of the condition.
        scene->together()->show(members, false);
        scene->sendRoomReaction("🔥");
        scene->sendRoomGesture(PingGesture::wave);
        scene->sendRoomBubble("всем привет");
        EXPECT_TRUE(scene->roomChat().empty());
        EXPECT_TRUE(scene->together()->chipWrappers().empty());
    }
    EXPECT_TRUE(reported.empty());

    scene->together()->show({ 5, 2 }, false);
    scene->sendRoomReaction("🔥");
    scene->sendRoomGesture(PingGesture::salute);
    // The blank bubble is sent among valid touches, so four sends must give three reports. The
    // next one arrives trimmed.
    scene->sendRoomBubble("   ");
    scene->sendRoomBubble(" всем привет ");
    EXPECT_EQ(reported, (std::vector<std::string> { "reaction 🔥", "gesture salute", "bubble всем привет" }));
    // The owner's head plays the salute (queued behind the reaction) under the owner's chip.
    const auto& owner = dynamic_cast<const vidar::KawaiiRig&>(*scene->together()->rigs()[5]);
    EXPECT_TRUE(owner.isPlayingGesture());
    // The cast to a reference throws if the head is of another type. Friend 2 stays still because
    // a room gesture is played by its sender.
    EXPECT_FALSE(dynamic_cast<const vidar::KawaiiRig&>(*scene->together()->rigs()[2]).isPlayingGesture());
    EXPECT_EQ(scene->together()->chipWrappers().count(5), 1u);
    EXPECT_EQ(scene->roomChat(), (std::vector<ShelfSceneView::RoomMessage> { { 5, "всем привет" } }));
    // Room touches write no history.
    EXPECT_TRUE(mine(*scene).empty());
}

} // namespace shelf_scene_view_outgoing_test

/*
 * Checks how history entries get their identity and how stored events are written. A live touch
 * arrives in two steps: setPendingDurable leaves an id, sequence number and sender, and the next
 * receive call uses them up, whether or not it writes an entry. ingestDurableEvent instead carries
 * its identity in its arguments and leaves a waiting context alone. ingestStatusChange also marks
 * older statuses of the same friend as read.
 */
#include "ShelfSceneFixture.h"
#include "cards/StudioConsoleView.h"
#include "together/TogetherCardView.h"

#include <algorithm>
#include <functional>

namespace shelf_scene_view_ingest_test {

using vidar::HistoryEntry;
using Kind = vidar::HistoryEntry::Kind;

class ShelfSceneViewIngestTest : public test::ShelfSceneTest {
protected:
    // Gives no value unless the history holds exactly one entry, so comparing the result with an
    // expected entry checks the count as well.
    static std::optional<HistoryEntry> only(const vidar::ShelfSceneView& scene)
    {
        if (scene.history()->entries().size() != 1)
            return std::nullopt;
        return scene.history()->entries().front();
    }
};

// The context serves one entry only. The call right after it must get a fresh id with no sequence
// number or sender, or it would pass for the same event and be dropped as a duplicate.
TEST_F(ShelfSceneViewIngestTest, TheNextIncomingEntryTakesThePendingContext)
{
    const core::Uuid event = core::randomUuid();
    const core::Uuid sender = core::randomUuid();
    struct Case {
        const char* name;
        std::function<void(vidar::ShelfSceneView&)> receive;
    };
    const Case cases[] = {
        { "reaction", [](vidar::ShelfSceneView& s) { s.receiveReaction(1, "🔥"); } },
        { "gesture", [](vidar::ShelfSceneView& s) { s.receiveGesture(1, vidar::PingGesture::wave); } },
        { "bubble", [](vidar::ShelfSceneView& s) { s.receiveBubble(1, "привет"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        scene->setPendingDurable(event, 42, sender);
        c.receive(*scene);
        const auto entry = only(*scene);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->id, event);
        EXPECT_EQ(entry->seq, 42);
        EXPECT_EQ(entry->friendUserId, sender);
        EXPECT_FALSE(scene->pendingDurable().has_value());

        // The next one without a context of its own gets a fresh identity.
        c.receive(*scene);
        ASSERT_EQ(scene->history()->entries().size(), 2u);
        // Finds the second entry by its id, so the test does not rely on the order in which the
        // history keeps them.
        for (const auto& e : scene->history()->entries()) {
            if (e.id == event)
                continue;
            EXPECT_FALSE(e.seq.has_value());
            EXPECT_FALSE(e.friendUserId.has_value());
        }
    }
}

// There is one pending context and not a queue: the second call overwrites the first, whose id is
// never given to an entry.
TEST_F(ShelfSceneViewIngestTest, ANewerContextReplacesAPendingOne)
{
    auto scene = makeScene();
    const core::Uuid first = core::randomUuid();
    const core::Uuid second = core::randomUuid();
    scene->setPendingDurable(first, 1, std::nullopt);
    scene->setPendingDurable(second, 2, std::nullopt);
    scene->receiveReaction(0, "❤️");
    const auto entry = only(*scene);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->id, second);
    EXPECT_EQ(entry->seq, 2);
}

// A context that its receive call did not use must not reach an unrelated entry, which would then
// carry the event's id and make the real event look like a duplicate.
TEST_F(ShelfSceneViewIngestTest, AReceiveCallThatWritesNothingStillDropsTheContext)
{
    struct Case {
        const char* name;
        std::function<void(vidar::ShelfSceneView&)> receive;
    };
    const Case cases[] = {
        { "slot -1", [](vidar::ShelfSceneView& s) { s.receiveReaction(-1, "🔥"); } },
        { "slot = cardCount",
            [](vidar::ShelfSceneView& s) { s.receiveGesture(5, vidar::PingGesture::peek); } },
        { "bubble past the shelf", [](vidar::ShelfSceneView& s) { s.receiveBubble(9, "привет"); } },
        { "appeared in the shown room", [](vidar::ShelfSceneView& s) { s.receiveAppeared(1); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        // The last case depends on this: friend 1 is in the shown room, so the appearance writes
        // nothing. The other three cases write nothing because their slot is off the shelf.
        scene->together()->show({ 1, 5 }, false);
        const core::Uuid event = core::randomUuid();
        scene->setPendingDurable(event, 7, core::randomUuid());
        c.receive(*scene);
        EXPECT_TRUE(scene->history()->entries().empty());
        EXPECT_FALSE(scene->pendingDurable().has_value());

        // Slot 3 is valid and not in the room, so this touch does write an entry, and a leftover
        // context would show up in its id and sequence number.
        scene->receiveReaction(3, "👍");
        const auto entry = only(*scene);
        ASSERT_TRUE(entry.has_value());
        EXPECT_NE(entry->id, event);
        EXPECT_FALSE(entry->seq.has_value());
    }
}

// The owner may act between the moment a context is set and the receive call it is meant for. The
// owner's entry then gets its own id and the context stays in place for the incoming one.
TEST_F(ShelfSceneViewIngestTest, TheOwnersOwnEntriesNeverTakeTheContext)
{
    auto scene = makeScene();
    const core::Uuid event = core::randomUuid();
    scene->setPendingDurable(event, 9, std::nullopt);

    const auto own = scene->takeEntryIdentity(vidar::ShelfSceneView::EntryAuthor::owner);
    EXPECT_NE(own.id, event);
    EXPECT_FALSE(own.seq.has_value());
    EXPECT_FALSE(own.friendUserId.has_value());
    ASSERT_TRUE(scene->pendingDurable().has_value());
    EXPECT_EQ(scene->pendingDurable()->id, event);

    const auto incoming = scene->takeEntryIdentity(vidar::ShelfSceneView::EntryAuthor::incoming);
    EXPECT_EQ(incoming.id, event);
    EXPECT_EQ(incoming.seq, 9);
    EXPECT_FALSE(scene->pendingDurable().has_value());
}

TEST_F(ShelfSceneViewIngestTest, IngestWritesTheEventAsGivenAndNothingElse)
{
    auto scene = makeScene();
    int knocks = 0;
    scene->onKnock = [&](const HistoryEntry&) { ++knocks; };
    // Left waiting through the whole test, to show that none of the ingest calls takes it or
    // clears it.
    const core::Uuid pending = core::randomUuid();
    scene->setPendingDurable(pending, 3, std::nullopt);

    const core::Uuid event = core::randomUuid();
    const core::Uuid sender = core::randomUuid();
    const vidar::Date ts = date - 60;
    scene->ingestDurableEvent(event, 11, std::nullopt, sender, "Аня", false, std::nullopt, ts,
        Kind::gesture("👋", "привет"), std::string("wave"));

    // An event without a slot is stored with friendIndex -1; the sender's id is then what ties it
    // to a friend.
    const HistoryEntry expected {
        .id = event,
        .ts = ts,
        .friendIndex = -1,
        .name = "Аня",
        .mine = false,
        .readAt = std::nullopt,
        .kind = Kind::gesture("👋", "привет"),
        .friendUserId = sender,
        .seq = 11,
        .gestureRaw = std::string("wave"),
        .performed = false,
    };
    EXPECT_EQ(only(*scene), expected);
    EXPECT_EQ(knocks, 0);
    EXPECT_FALSE(scene->panels().studioConsole->isSettlePending());
    EXPECT_EQ(scene->pendingDurable()->id, pending);

    // The same event again adds nothing.
    scene->ingestDurableEvent(
        event, 11, 2, sender, "Аня", false, std::nullopt, ts, Kind::reaction("🔥"), std::nullopt);
    EXPECT_EQ(only(*scene), expected);

    // The owner's own event keeps its author and its read time.
    const core::Uuid own = core::randomUuid();
    scene->ingestDurableEvent(
        own, 12, 2, std::nullopt, "Аня", true, ts, ts, Kind::bubble("привет"), std::nullopt);
    const auto ownEntry = scene->history()->entry(own);
    ASSERT_TRUE(ownEntry.has_value());
    EXPECT_TRUE(ownEntry->mine);
    EXPECT_EQ(ownEntry->readAt, ts);
    EXPECT_EQ(ownEntry->friendIndex, 2);
    EXPECT_EQ(scene->pendingDurable()->id, pending);
}

// The friend is matched by sender id or by slot, and either is enough. With slot 0 and no sender,
// the two older statuses are found by their slot; with Anna's id and no slot, by the sender. With
// neither, nothing can be matched and all of them stay unread.
TEST_F(ShelfSceneViewIngestTest, AStatusChangeLeavesOnlyTheNewestStatusOfThatFriendUnread)
{
    const core::Uuid anna = core::randomUuid();
    const core::Uuid boris = core::randomUuid();
    struct Case {
        const char* name;
        std::optional<int64_t> slot;
        std::optional<core::Uuid> sender;
        bool collapses;
    };
    const Case cases[] = {
        { "by sender", std::nullopt, anna, true },
        { "by slot", 0, std::nullopt, true },
        { "neither", std::nullopt, std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        // Stores an unread status through the plain ingest, which does not touch earlier ones: in
        // the last case both older entries are still unread at the end.
        auto status = [&](core::Uuid id, int64_t slot, core::Uuid sender, bool mine, double ago) {
            scene->ingestDurableEvent(id, std::nullopt, slot, sender, "", mine, std::nullopt, date - ago,
                Kind::statusChanged("☕", "кофе"), std::nullopt);
        };
        const core::Uuid older1 = core::randomUuid(), older2 = core::randomUuid();
        const core::Uuid others = core::randomUuid(), owners = core::randomUuid();
        status(older1, 0, anna, false, 300);
        status(older2, 0, anna, false, 200);
        status(others, 1, boris, false, 150);
        // Shares slot 0 and Anna's id with the older ones but is marked as the owner's, so it
        // checks that the owner's entries are left out of the collapse.
        status(owners, 0, anna, true, 100);

        const core::Uuid incoming = core::randomUuid();
        scene->ingestStatusChange(
            incoming, 5, c.slot, c.sender, "Аня", std::nullopt, date, Kind::statusChanged("🎧", "музыка"));

        auto unread = [&](core::Uuid id) { return !scene->history()->entry(id)->readAt.has_value(); };
        EXPECT_TRUE(unread(incoming));
        EXPECT_EQ(unread(older1), !c.collapses);
        EXPECT_EQ(unread(older2), !c.collapses);
        EXPECT_TRUE(unread(others));
        EXPECT_TRUE(unread(owners));
        const auto written = scene->history()->entry(incoming);
        // The slot is stored as given and not worked out from the sender, so the case that has
        // only Anna's id ends with -1.
        EXPECT_EQ(written->friendIndex, c.slot.value_or(-1));
        EXPECT_FALSE(written->mine);
        EXPECT_EQ(written->seq, 5);
    }
}

} // namespace shelf_scene_view_ingest_test

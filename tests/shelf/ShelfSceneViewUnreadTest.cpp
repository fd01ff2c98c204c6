#include "PanelProbe.h"
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/CaptionView.h"
#include "cards/CardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "cards/UnreadCardView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "panels/UnreadPanelView.h"

#include <set>
#include <string>
#include <vector>

namespace shelf_scene_view_unread_test {

using test::ShelfSceneProbe;
using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using Kind = HistoryEntry::Kind;
using Scene = std::shared_ptr<ShelfSceneView>;

core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[14] = 0x5e;
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

class ShelfSceneViewUnreadTest : public test::ShelfSceneTest {
protected:
    HistoryEntry entry(int64_t friendIndex, std::string name, Kind kind, double age = 0)
    {
        return HistoryEntry { .id = uuid(++m_ids),
            .ts = vidar::Date { date.sinceReferenceDate - age },
            .friendIndex = friendIndex,
            .name = std::move(name),
            .kind = std::move(kind) };
    }
    HistoryEntry add(ShelfSceneView& scene, HistoryEntry e) { return scene.history()->append(std::move(e)); }

    // Runs what is posted for now: the coalesced refresh.
    void turn() { time.queue.drain(); }
    // Lets a flight into the console end.
    void land()
    {
        time.advance(0.5);
        time.engine.evaluate(time.now());
        time.queue.drain();
    }

    static std::set<core::Uuid> ids(const std::vector<HistoryEntry>& entries)
    {
        std::set<core::Uuid> set;
        for (const auto& e : entries)
            set.insert(e.id);
        return set;
    }

private:
    int m_ids { 0 };
};

TEST_F(ShelfSceneViewUnreadTest, TheConsoleCountsLoudAndAnswerableEntriesAndPendingRequests)
{
    auto scene = makeScene();
    ShelfSceneProbe::incomingInvites(*scene)
        = { { 1, "Оля", "@olya", {}, {}, 0 }, { 2, "Ян", "@yan", {}, {}, 0 } };
    add(*scene, entry(1, "Аня", Kind::statusChanged("☕️", "кофе")));
    add(*scene, entry(1, "Аня", Kind::reaction("🔥")));
    add(*scene, entry(7, "Боря", Kind::roomKnock()));
    auto seen = entry(2, "Ира", Kind::gesture("👋", "привет"));
    seen.readAt = date;
    add(*scene, seen);

    const auto& console = *scene->panels().studioConsole;
    EXPECT_EQ(console.unreadCount(), 2);
    EXPECT_EQ(console.unreadActionable(), 1);
    EXPECT_EQ(console.friendRequests(), 2);
}

TEST_F(ShelfSceneViewUnreadTest, TenRefreshRequestsInOneTurnMakeOneRefresh)
{
    auto scene = makeScene();
    turn();
    const size_t before = time.queue.pendingCount();
    for (int i = 0; i < 10; ++i)
        ShelfSceneProbe::scheduleUnreadRefresh(*scene);
    EXPECT_EQ(time.queue.pendingCount(), before + 1);

    // Ten entries arriving in one turn: one card, made once, counting all of them.
    for (int i = 0; i < 10; ++i)
        add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
    EXPECT_FALSE(scene->panels().unreadCard);
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);
    EXPECT_EQ(scene->panels().unreadCard->count(), 10);
    EXPECT_EQ(ShelfSceneProbe::unreadEpoch(*scene), 1);
}

TEST_F(ShelfSceneViewUnreadTest, OnlyUnreadMomentsOfPeopleOffTheShelfReachTheCard)
{
    auto scene = makeScene();
    const core::Uuid seated = uuid(200);
    const core::Uuid stranger = uuid(201);
    scene->applyFriendIds({ std::nullopt, seated, std::nullopt, std::nullopt, std::nullopt }, {});

    const auto offShelf = add(*scene, entry(7, "Боря", Kind::reaction("🔥"), 30));
    const auto noSlot = add(*scene, entry(-1, "Гость", Kind::bubble("привет"), 20));
    auto strangerEntry = entry(8, "Дина", Kind::gesture("👋", "привет"), 10);
    strangerEntry.friendUserId = stranger;
    strangerEntry = add(*scene, strangerEntry);
    add(*scene, entry(1, "Аня", Kind::reaction("❤️")));
    auto staleSlot = entry(9, "Аня", Kind::reaction("❤️"));
    staleSlot.friendUserId = seated;
    add(*scene, staleSlot);
    add(*scene, entry(7, "Боря", Kind::friendRequest("@borya")));
    add(*scene, entry(7, "Боря", Kind::friendJoined("@borya", false)));
    add(*scene, entry(7, "Боря", Kind::appeared()));
    auto own = entry(7, "Боря", Kind::reaction("👍"));
    own.mine = true;
    add(*scene, own);
    auto read = entry(7, "Боря", Kind::reaction("👍"));
    read.readAt = date;
    add(*scene, read);

    EXPECT_EQ(ShelfSceneProbe::unreadOutside(*scene),
        (std::vector<HistoryEntry> { strangerEntry, noSlot, offShelf }));

    // The moment on the new-slot card stays off the unread card until that card goes.
    ShelfSceneProbe::newSlot(*scene).present({ 8, stranger, strangerEntry.id, strangerEntry.kind, date });
    EXPECT_EQ(ShelfSceneProbe::unreadOutside(*scene), (std::vector<HistoryEntry> { noSlot, offShelf }));
    ShelfSceneProbe::newSlot(*scene).dismiss(vidar::NewSlotController::DismissReason::read);

    // With only some slots in view, the others count as outside.
    scene->setPresentSlots(std::set<int64_t> { 0, 1, 2, 3 });
    const auto slotFour = add(*scene, entry(4, "Ира", Kind::reaction("😂"), 40));
    EXPECT_EQ(ShelfSceneProbe::unreadOutside(*scene),
        (std::vector<HistoryEntry> { strangerEntry, noSlot, offShelf, slotFour }));
}

TEST_F(ShelfSceneViewUnreadTest, TheCardShowsTheCountEmojisAndWhoItIsFrom)
{
    auto scene = makeScene();
    add(*scene, entry(7, "Боря", Kind::reaction("🔥"), 300));
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);
    EXPECT_EQ(scene->panels().unreadCard->count(), 1);
    EXPECT_EQ(scene->panels().unreadCard->allEmojis(), std::vector<std::string> { "🔥" });
    const auto& caption = *scene->unreadCaption();
    EXPECT_EQ(caption.label()->text(), "от Боря");
    EXPECT_EQ(caption.time(), vidar::TimeBadge::ago(vidar::Date { date.sinceReferenceDate - 300 }, date));
    EXPECT_EQ(caption.superview(), scene.get());

    // The card stands in its slot of the plan, the caption centred above it.
    ASSERT_TRUE(scene->shelfPlan() && scene->shelfPlan()->unread);
    const auto card = scene->panels().unreadCard->frame();
    EXPECT_EQ(card.origin, (kit::Point { scene->shelfPlan()->unread->x, 142 }));
    EXPECT_DOUBLE_EQ(caption.frame().midX(), card.midX());
    EXPECT_DOUBLE_EQ(caption.frame().maxY(), 130);

    add(*scene, entry(8, "Дина", Kind::bubble("ау"), 10));
    turn();
    EXPECT_EQ(scene->panels().unreadCard->count(), 2);
    EXPECT_EQ(scene->panels().unreadCard->allEmojis(), (std::vector<std::string> { "💬", "🔥" }));
    EXPECT_EQ(caption.label()->text(), "от 2 друзей");
    EXPECT_EQ(ShelfSceneProbe::unreadEpoch(*scene), 1);
}

TEST_F(ShelfSceneViewUnreadTest, ReadingEverythingFliesTheCardIntoTheConsoleOnce)
{
    auto scene = makeScene();
    const auto only = add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);

    scene->history()->markLightRead({ only.id }, date);
    turn();
    EXPECT_TRUE(ShelfSceneProbe::unreadLeaving(*scene));
    EXPECT_EQ(ShelfSceneProbe::unreadEpoch(*scene), 2);
    ASSERT_TRUE(scene->panels().unreadCard);
    land();
    EXPECT_FALSE(scene->panels().unreadCard);
    EXPECT_FALSE(ShelfSceneProbe::unreadLeaving(*scene));
    EXPECT_EQ(scene->unreadCaption()->superview(), nullptr);

    // The next moment makes a fresh card.
    add(*scene, entry(8, "Дина", Kind::reaction("😂")));
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);
    EXPECT_EQ(ShelfSceneProbe::unreadEpoch(*scene), 3);
}

TEST_F(ShelfSceneViewUnreadTest, AFlightThatEndsAfterANewCardWasMadeLeavesTheNewCard)
{
    auto scene = makeScene();
    const auto first = add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
    turn();
    scene->history()->markLightRead({ first.id }, date);
    turn();
    ASSERT_TRUE(ShelfSceneProbe::unreadLeaving(*scene));

    // The layout pass drops the leaving card before its flight is over; a new moment makes another.
    ShelfSceneProbe::teardownUnreadCard(*scene);
    add(*scene, entry(8, "Дина", Kind::reaction("😂")));
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);
    const auto fresh = scene->panels().unreadCard;
    land();
    EXPECT_EQ(scene->panels().unreadCard, fresh);
    EXPECT_EQ(fresh->superview(), scene.get());
}

TEST_F(ShelfSceneViewUnreadTest, ARefreshDuringADragWaitsForTheDragToEnd)
{
    struct Case {
        const char* name;
        bool cancel;
    };
    for (const Case c : { Case { "released", false }, Case { "cancelled", true } }) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        scene->applyFriendIds({ uuid(101), uuid(102), uuid(103), uuid(104), uuid(105) }, {});
        turn();
        ASSERT_TRUE(scene->cards()[1]->onDragBegin());
        add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
        turn();
        EXPECT_FALSE(scene->panels().unreadCard);
        EXPECT_TRUE(ShelfSceneProbe::unreadDeferredByDrag(*scene));
        if (c.cancel) {
            ShelfSceneProbe::cancelCardDrag(*scene);
            EXPECT_FALSE(scene->panels().unreadCard);
            turn();
        } else {
            scene->cards()[1]->onDragEnd();
        }
        EXPECT_TRUE(scene->panels().unreadCard);
        EXPECT_FALSE(ShelfSceneProbe::unreadDeferredByDrag(*scene));
    }
}

TEST_F(ShelfSceneViewUnreadTest, AGrowingCountPunchesTheCardUnlessTheOwnerIsNotToBeDisturbed)
{
    struct Case {
        const char* name;
        bool dnd;
        bool quietHours;
        bool punches;
    };
    const Case cases[] = {
        { "open", false, false, true },
        { "do not disturb", true, false, false },
        { "quiet hours", false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vidar::AppSettings settings;
        settings.quietHours = c.quietHours;
        auto scene = makeScene(5, settings, std::nullopt, c.dnd);
        add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
        turn();
        ASSERT_TRUE(scene->panels().unreadCard);
        add(*scene, entry(7, "Боря", Kind::reaction("😂")));
        turn();
        EXPECT_EQ(scene->panels().unreadCard->count(), 2);
        EXPECT_EQ(scene->panels().unreadCard->container()->animation("punch") != nullptr, c.punches);
    }
}

TEST_F(ShelfSceneViewUnreadTest, CompactModeHasNoUnreadCard)
{
    vidar::AppSettings settings;
    settings.compact = true;
    auto scene = makeScene(5, settings);
    add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
    turn();
    EXPECT_FALSE(scene->panels().unreadCard);
}

TEST_F(ShelfSceneViewUnreadTest, ClosingThePanelReadsWhatItShowedAndAnAnswerKeepsTheCard)
{
    auto scene = makeScene();
    const auto reaction = add(*scene, entry(7, "Боря", Kind::reaction("🔥"), 20));
    const auto knock = add(*scene, entry(8, "Дина", Kind::roomKnock(), 10));
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);

    scene->panels().unreadCard->onTap();
    const auto& panel = *scene->panels().unreadPanel;
    ASSERT_TRUE(panel.isShown());
    EXPECT_EQ(test::answerEntries(panel), std::vector<HistoryEntry> { knock });
    EXPECT_EQ(test::rowEntries(panel), std::vector<HistoryEntry> { reaction });

    scene->panels().unreadCard->onTap();
    EXPECT_FALSE(panel.isShown());
    EXPECT_TRUE(scene->history()->entry(reaction.id)->isRead());
    EXPECT_FALSE(scene->history()->entry(knock.id)->isRead());
    turn();
    ASSERT_TRUE(scene->panels().unreadCard);
    EXPECT_FALSE(ShelfSceneProbe::unreadLeaving(*scene));
    EXPECT_EQ(scene->panels().unreadCard->count(), 1);

    // Once the knock is answered nothing is left outside: the card flies away.
    scene->history()->markRead(knock.id, date);
    turn();
    EXPECT_TRUE(ShelfSceneProbe::unreadLeaving(*scene));
}

TEST_F(ShelfSceneViewUnreadTest, ThePanelOpensCentredOnTheCardWithinTheShelf)
{
    auto scene = makeScene();
    add(*scene, entry(7, "Боря", Kind::reaction("🔥")));
    turn();
    ASSERT_TRUE(scene->panels().unreadCard && scene->shelfPlan()->unread);
    scene->panels().unreadCard->onTap();
    // One friend's one entry: the panel takes its least height.
    EXPECT_EQ(scene->panels().unreadPanel->frame().size, (kit::Size { 300, 108 }));
    const double centre = scene->shelfPlan()->unread->midX();
    const double maxX = std::max(scene->frame().size.width - 300 - 4, 4.0);
    EXPECT_DOUBLE_EQ(
        scene->panels().unreadPanel->frame().origin.x, std::min(std::max(centre - 150, 4.0), maxX));
    EXPECT_DOUBLE_EQ(scene->panels().unreadPanel->frame().origin.y, scene->popoverY(108));

    // More rows make it taller; the open panel is placed again for its new height.
    for (int i = 0; i < 4; ++i)
        add(*scene, entry(7, "Боря", Kind::reaction("👍"), 30 + i));
    turn();
    const double height = scene->panels().unreadPanel->frame().height();
    EXPECT_GT(height, 108);
    EXPECT_DOUBLE_EQ(scene->panels().unreadPanel->frame().origin.y, scene->popoverY(height));
}

} // namespace shelf_scene_view_unread_test

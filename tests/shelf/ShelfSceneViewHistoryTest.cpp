/*
 * Checks the scene's history from the log to the panels: which entries opening the inbox marks as
 * read, how the panel splits them into waiting answers and plain rows, and what an answer sets in
 * motion. Entries are built by the fixture, appended to the scene's log and later looked up by id,
 * because the copies a test holds do not follow changes in the log. The table test builds a new
 * scene for each case, prepares its state, calls one panel's answer callback and gathers the
 * effects as strings to compare in order.
 */
#include "PanelProbe.h"
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/StudioConsoleView.h"
#include "panels/HistoryPanelView.h"
#include "panels/UnreadPanelView.h"
#include "together/TogetherCardView.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace shelf_scene_view_history_test {

using test::ShelfSceneProbe;
using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using Kind = HistoryEntry::Kind;
using Cell = vidar::StudioConsoleView::Cell;

// Only the last byte carries the number, so ids are distinct up to 255. The table test uses 1 to
// 32 for its entries, which keeps 250 free for an id that belongs to none of them.
core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[14] = 0x4f;
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

class ShelfSceneViewHistoryTest : public test::ShelfSceneTest {
protected:
    // The age is in seconds back from the fixture's current date. No read time is set, so an entry
    // starts unread unless the test fills it in.
    HistoryEntry entry(int64_t friendIndex, Kind kind, double age = 0)
    {
        return HistoryEntry { .id = uuid(++m_ids),
            .ts = vidar::Date { date.sinceReferenceDate - age },
            .friendIndex = friendIndex,
            .name = "Аня",
            .kind = std::move(kind) };
    }
    static HistoryEntry add(ShelfSceneView& scene, HistoryEntry e)
    {
        return scene.history()->append(std::move(e));
    }
    // The entry must still be in the log, since the lookup is dereferenced unchecked; for one that
    // may have been pruned, test the lookup itself.
    static bool isRead(ShelfSceneView& scene, const HistoryEntry& e)
    {
        return scene.history()->entry(e.id)->isRead();
    }

private:
    int m_ids { 0 };
};

TEST_F(ShelfSceneViewHistoryTest, OpeningReadsTheLightEntriesButHighlightsEverythingThatWasNew)
{
    auto scene = makeScene();
    std::vector<HistoryEntry> reactions;
    for (int i = 0; i < 3; ++i)
        reactions.push_back(add(*scene, entry(i, Kind::reaction("🔥"), 100 - i)));
    const auto request = add(*scene, entry(7, Kind::friendRequest("@anya"), 50));
    // Six days old is within the week when appended, as the check below confirms; the two days
    // added later make it eight, and opening the history drops it.
    auto old = entry(1, Kind::reaction("👍"), 6 * 86'400);
    old.readAt = old.ts;
    old = add(*scene, old);
    ASSERT_TRUE(scene->history()->entry(old.id));
    auto earlier = entry(1, Kind::bubble("ау"), 200);
    // Read before the panel opens, so it must be listed without a highlight.
    earlier.readAt = earlier.ts;
    earlier = add(*scene, earlier);
    // Shown first so that opening the history can be seen to close it.
    scene->panels().unreadPanel->show({ 0, 0 });
    // Two days later the oldest entry is past the week the history keeps.
    date = vidar::Date { date.sinceReferenceDate + 2 * 86'400 };

    scene->panels().studioConsole->onSelect(Cell::history);

    const auto& panel = *scene->panels().historyPanel;
    EXPECT_TRUE(panel.isShown());
    EXPECT_FALSE(scene->panels().unreadPanel->isShown());
    EXPECT_FALSE(scene->history()->entry(old.id));
    for (const auto& r : reactions)
        EXPECT_TRUE(isRead(*scene, r));
    // Opening the panel does not settle something that needs an answer, so the request alone keeps
    // the unread count at 1.
    EXPECT_FALSE(isRead(*scene, request));
    // The request waits on top; the reactions that were new carry the highlight among the rows.
    EXPECT_EQ(test::answerEntries(panel), std::vector<HistoryEntry> { *scene->history()->entry(request.id) });
    EXPECT_EQ(test::highlightedIds(panel),
        (std::set<core::Uuid> { reactions[0].id, reactions[1].id, reactions[2].id }));
    std::vector<core::Uuid> rest;
    for (const auto& e : test::rowEntries(panel))
        rest.push_back(e.id);
    EXPECT_EQ(
        rest, (std::vector<core::Uuid> { reactions[2].id, reactions[1].id, reactions[0].id, earlier.id }));
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::history);
    EXPECT_EQ(scene->panels().studioConsole->unreadCount(), 1);
    // The panel's right edge is lined up 92 points past the studio's origin, but its left edge
    // never goes below 4: a result of -30 would become 4.
    EXPECT_EQ(panel.frame().origin.x, std::max(scene->studioOriginX() + 92 - panel.frame().size.width, 4.0));

    // The light refreshes the rows without highlight.
    scene->history()->onUnreadChange();
    EXPECT_TRUE(test::highlightedIds(panel).empty());
    // The three reactions and the earlier bubble; the request is held among the answers and is not
    // a row.
    EXPECT_EQ(test::rowEntries(panel).size(), 4u);
}

TEST_F(ShelfSceneViewHistoryTest, OpeningForADecisionLeavesCompactModeFirst)
{
    vidar::AppSettings settings;
    settings.compact = true;
    auto scene = makeScene(5, settings);
    scene->openInboxForDecision();
    EXPECT_FALSE(scene->isCompact());
    EXPECT_TRUE(scene->panels().historyPanel->isShown());
}

// Every answer to every answerable kind, from the history panel and from the unread panel alike.
TEST_F(ShelfSceneViewHistoryTest, EachAnswerDoesWhatItsKindAndStateSay)
{
    // The state the scene is in when the answer arrives. With none, the entry exists in the log
    // but nothing stands behind it any more.
    enum class Setup {
        none,
        pendingRequest,
        banner,
        dormant,
        dormantOwnerInPair,
        dormantOffShelf,
        dormantFriendInPair
    };
    // The reported strings are compared in order: callbacks first, then the effects read from the
    // scene afterwards.
    struct Case {
        const char* name;
        bool accept;
        Kind kind;
        Setup setup;
        std::vector<std::string> reported;
        bool read;
        // Refused while the owner sits in a session: still waiting, with a notice.
        bool staysDormant { false };
    };
    const Kind request = Kind::friendRequest("@anya");
    const Kind invite = Kind::togetherInvite("coffee");
    const Kind knock = Kind::roomKnock();
    const Case cases[] = {
        { "accept a pending request", true, request, Setup::pendingRequest, { "added @anya" }, true },
        { "accept a request no longer pending", true, request, Setup::none, {}, true },
        { "decline a pending request", false, request, Setup::pendingRequest, { "declined request 42" },
            true },
        { "decline a request no longer pending", false, request, Setup::none, {}, true },
        { "accept the invitation on the banner", true, invite, Setup::banner, { "accept 2", "paired with 2" },
            true },
        { "decline the invitation on the banner", false, invite, Setup::banner, { "decline 2" }, true },
        { "accept a dormant invitation", true, invite, Setup::dormant, { "accept 2", "paired with 2" },
            true },
        { "accept a dormant invitation while in a pair", true, invite, Setup::dormantOwnerInPair, {}, false,
            true },
        { "accept a dormant invitation from off the shelf", true, invite, Setup::dormantOffShelf, {}, true },
        { "accept a dormant invitation from a friend in the pair", true, invite, Setup::dormantFriendInPair,
            {}, true },
        { "accept an invitation that is gone", true, invite, Setup::none, {}, true },
        { "decline a dormant invitation", false, invite, Setup::dormant, { "decline 2" }, true },
        { "decline an invitation that is gone", false, invite, Setup::none, {}, true },
        // Letting in without a room to let into explains why.
        { "accept a knock", true, knock, Setup::none, { "notice этой комнаты уже нет" }, true },
        { "decline a knock", false, knock, Setup::none, {}, true },
        { "accept anything else", true, Kind::reaction("🔥"), Setup::none, {}, true },
    };
    for (const bool fromUnreadPanel : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromUnreadPanel ? " (unread panel)" : " (history panel)"));
            // A new scene per case keeps invitations, pairs and notices of one case out of the
            // next.
            auto scene = makeScene();
            // Every entry names friend 2, so that is the index expected in the reports.
            auto e = add(*scene, entry(2, c.kind));
            std::vector<std::string> reported;
            scene->onAcceptIncomingTogether
                = [&](int64_t f) { reported.push_back("accept " + std::to_string(f)); };
            scene->onDeclineIncomingTogether
                = [&](int64_t f) { reported.push_back("decline " + std::to_string(f)); };
            scene->onDeclineFriendRequest
                = [&](int64_t id) { reported.push_back("declined request " + std::to_string(id)); };
            const TogetherActivity coffee = *TogetherActivity::fromRawValue("coffee");
            switch (c.setup) {
            case Setup::none:
                break;
            case Setup::pendingRequest:
                ShelfSceneProbe::incomingInvites(*scene) = { { .id = 42,
                    .name = "Аня",
                    .handle = "@anya",
                    .tagline = std::nullopt,
                    .tags = {},
                    .presetStep = 1 } };
                // The map leads from request ids to history ids. The extra pair for 7 is a decoy:
                // the answer has to find 42 through the entry's own id.
                ShelfSceneProbe::incomingInviteHistoryId(*scene) = { { 7, uuid(250) }, { 42, e.id } };
                break;
            case Setup::banner:
                ShelfSceneProbe::invitations(*scene).banner(
                    ShelfSceneView::IncomingTogether { 2, coffee, e.id }, {}, {});
                break;
            case Setup::dormant:
                // Dormant invitations are keyed by the history entry, which is how an answer to
                // that entry finds its invitation.
                ShelfSceneProbe::invitations(*scene).addDormant(
                    e.id, ShelfSceneView::DormantInvite { 2, coffee });
                break;
            case Setup::dormantOwnerInPair:
                ShelfSceneProbe::invitations(*scene).addDormant(
                    e.id, ShelfSceneView::DormantInvite { 2, coffee });
                // The card count is the owner's index, so the owner is already paired with 3 and
                // accepting friend 2 is refused: the entry stays unread and the invitation
                // dormant.
                scene->together()->show({ 3, scene->cardCount() }, false);
                break;
            case Setup::dormantOffShelf:
                ShelfSceneProbe::invitations(*scene).addDormant(
                    e.id, ShelfSceneView::DormantInvite { 6, coffee });
                break;
            case Setup::dormantFriendInPair:
                ShelfSceneProbe::invitations(*scene).addDormant(
                    e.id, ShelfSceneView::DormantInvite { 2, coffee });
                // Friend 2 is paired with 3 and the owner is not in it. Nobody is accepted, but
                // unlike the owner's own pair this settles the entry without a notice.
                scene->together()->show({ 2, 3 }, false);
                break;
            }
            // The panel shows the entry highlighted before the answer; the answer rebuilds it.
            scene->panels().historyPanel->configure({}, { e }, { e.id }, date, nullptr, nullptr);
            ASSERT_EQ(test::highlightedIds(*scene->panels().historyPanel), std::set<core::Uuid> { e.id });

            if (fromUnreadPanel)
                (c.accept ? scene->panels().unreadPanel->onAcceptActionable
                          : scene->panels().unreadPanel->onDeclineActionable)(e);
            else
                (c.accept ? scene->panels().historyPanel->onAcceptActionable
                          : scene->panels().historyPanel->onDeclineActionable)(e);

            // These effects have no callback here, so they are read from the scene and added after
            // the callbacks' strings, giving "accept 2" before "paired with 2".
            for (const auto& listed : scene->addedFriends())
                reported.push_back("added " + listed.profile.handle);
            if (scene->isOwnerTogether() && scene->isPaired(2))
                reported.push_back("paired with 2");
            if (c.kind.isRoomKnock() && scene->studioNotice())
                reported.push_back("notice " + *scene->studioNotice());
            EXPECT_EQ(reported, c.reported);
            EXPECT_EQ(isRead(*scene, e), c.read);
            // An invitation that was answered or never existed must be absent; it may remain only
            // where accepting was refused.
            EXPECT_EQ(scene->togetherInvitations().dormant().contains(e.id), c.staysDormant);
            EXPECT_FALSE(scene->togetherInvitations().bannered());
            // A knock's notice is reported above; an invitation's only when refused.
            if (!c.kind.isRoomKnock()) {
                EXPECT_EQ(scene->studioNotice(),
                    c.staysDormant ? std::optional<std::string>("ты уже в комнате") : std::nullopt);
            }
            // Rebuilt from the log without highlight: an answer still waiting stays on top, an answered
            // entry joins the rows.
            const auto& panel = *scene->panels().historyPanel;
            EXPECT_TRUE(test::highlightedIds(panel).empty());
            // Fetched again because the local copy lacks the read mark and would not equal the
            // entry the panel lists.
            const auto stored = *scene->history()->entry(e.id);
            // (Accepting a request locally adds the friend with entries of its own.)
            const auto answers = test::answerEntries(panel);
            const auto rows = test::rowEntries(panel);
            // Together the two counts require the entry to be in exactly one list, once: among the
            // answers while unread, among the rows when read.
            EXPECT_EQ(std::ranges::count(answers, stored), c.read ? 0 : 1);
            EXPECT_EQ(std::ranges::count(rows, stored), c.read ? 1 : 0);
        }
    }
}

} // namespace shelf_scene_view_history_test

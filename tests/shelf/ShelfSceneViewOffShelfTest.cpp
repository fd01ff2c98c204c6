/*
 * Checks friends who are on the list but have no head on the shelf: how the list is replaced,
 * announced, shortened and given looks, and what the panels show after each change. The tests that
 * build a scene ask for five shelf friends, so list friends take the indices from 5 upward in list
 * order. The handle decides whether a friend counts as new and whom a removal or announcement
 * means, while the optional user identifier carries looks and new-slot cards across a replacement.
 * Rebuilds are detected by comparing a hub build value, search rows or a profile head taken before
 * and after the change.
 */
#include "HubProbe.h"
#include "ShelfSceneFixture.h"
#include "panels/FriendSearchView.h"
#include "panels/ProfileView.h"
#include "together/TogetherHubView.h"

#include <string>
#include <vector>

namespace {

using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using Input = ShelfSceneView::AddedFriendInput;
using PillState = vidar::AddPill::State;

// Adds only static helpers, so the class itself holds no state that one test could leave behind
// for another.
class ShelfSceneViewOffShelfTest : public test::ShelfSceneTest {
protected:
    // An empty name falls back to the handle, which is why input("@ann", ann) is later listed in
    // the hub as "@ann". The user identifier has no default, so each call says outright whether
    // the friend has one. The remaining fields are fixed, so two calls with the same arguments
    // describe an unchanged friend.
    static Input input(const std::string& handle, std::optional<core::Uuid> userId, std::string name = "")
    {
        return Input { .name = name.empty() ? handle : name,
            .handle = handle,
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = 3,
            .nowText = "на месте",
            .alive = true,
            .userId = userId,
            .isBot = false };
    }

    // Only the style differs from the default appearance, so two looks built from the same style
    // compare equal and can be checked against the stored one.
    static vidar::OwnerAppearance look(const char* style)
    {
        auto appearance = vidar::OwnerAppearance::default_();
        appearance.styleRaw = style;
        return appearance;
    }

    // The open search offers one person by that handle.
    static void offer(ShelfSceneView& scene, const std::string& handle)
    {
        scene.setFriendCandidates(
            { { .name = handle, .handle = handle, .tagline = "", .presetStep = 1, .relation = "" } });
    }
    static std::optional<PillState> searchPill(const ShelfSceneView& scene)
    {
        const auto& rows = scene.panels().friendSearch->rows();
        // Anything but exactly one row gives nullopt, so a missing or extra row fails the
        // comparison in the test instead of being indexed.
        return rows.size() == 1 ? std::optional(rows[0]->state()) : std::nullopt;
    }
};

// The expected strings pin the hash itself: a changed algorithm would give the same handle a
// different identifier. Only the last group varies between the two cases, and the empty handle
// gets a fixed identifier too.
TEST_F(ShelfSceneViewOffShelfTest, SyntheticIdentifiersHashTheHandleAsGiven)
{
    struct Case {
        std::string handle;
        const char* expected;
    };
    const Case cases[] = {
        { "abc", "00000000-0000-4000-9000-00000b885c8b" },
        { "", "00000000-0000-4000-9000-000000001505" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(core::lowercaseString(ShelfSceneView::syntheticListFriendId(c.handle)), c.expected);
        EXPECT_EQ(
            ShelfSceneView::syntheticListFriendId(c.handle), ShelfSceneView::syntheticListFriendId(c.handle));
    }
    // Neither trimmed nor case-folded.
    EXPECT_NE(ShelfSceneView::syntheticListFriendId("abc"), ShelfSceneView::syntheticListFriendId("ABC"));
    EXPECT_NE(ShelfSceneView::syntheticListFriendId("abc"), ShelfSceneView::syntheticListFriendId(" abc"));
    // A long handle wraps around 64 bits and keeps only the low 48 in the last group.
    const auto text = core::lowercaseString(ShelfSceneView::syntheticListFriendId(std::string(40, 'z')));
    // The first 24 characters are the constant groups with their hyphens. The total of 36 leaves
    // 12 hex digits, which is the 48 bits kept from the hash.
    EXPECT_EQ(text.substr(0, 24), "00000000-0000-4000-9000-");
    EXPECT_EQ(text.size(), 36u);
}

TEST_F(ShelfSceneViewOffShelfTest, ReplacingTheListReportsNewHandlesAndKeepsLooksByUserId)
{
    auto scene = makeScene(5);
    // Both panels are opened before the list changes, so the later checks show that setListFriends
    // refreshes them while they are open.
    scene->panels().togetherHub->show({ 0, 0 });
    scene->panels().friendSearch->show({ 0, 0 });
    offer(*scene, "@eve");
    ASSERT_EQ(searchPill(*scene), PillState::addable);
    const auto ann = core::randomUuid();
    const auto bob = core::randomUuid();

    // The result holds the handles that the previous list lacked, in the order given. The list was
    // empty before, so all three are reported.
    EXPECT_EQ(scene->setListFriends({ input("@ann", ann), input("@bob", bob), input("@eve", std::nullopt) }),
        (std::vector<std::string> { "@ann", "@bob", "@eve" }));
    ASSERT_EQ(scene->addedFriends().size(), 3u);
    // Bob is second in the list, so his index is 5 shelf friends + 1 = 6, and the lookup works in
    // both directions.
    EXPECT_EQ(scene->people()->addedFriendIndex(bob), 6);
    EXPECT_EQ(scene->people()->addedFriendUserId(6), bob);
    EXPECT_EQ(scene->people()->friendDisplayName(7), "@eve");
    // Indices 5 to 7 are taken by the three list friends. The first index past them yields an
    // empty name rather than a failure.
    EXPECT_EQ(scene->people()->friendDisplayName(8), "");
    EXPECT_EQ(scene->people()->friendCount(), 8);
    // The open hub lists the new friends after the shelf's.
    auto names = test::hubNames(*scene);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
        (std::vector<std::string> { "@ann", "@bob", "@eve" }));
    // The open search now shows the new friend as one.
    EXPECT_EQ(searchPill(*scene), PillState::added);

    scene->setListFriendAppearance(bob, look("sticker"));
    ASSERT_TRUE(scene->addedFriends()[1].appearance.has_value());
    // The card is opened while bob is at index 6, so the replacement below has a stale index to
    // correct.
    ASSERT_TRUE(scene->showNewSlot(bob, std::nullopt, HistoryEntry::Kind::reaction("🔥"), date, false));
    ASSERT_EQ(scene->newSlot().current()->friendIndex, 6);

    // Reordered, renamed and with a new friend: the look follows bob's user identifier.
    EXPECT_EQ(
        scene->setListFriends({ input("@bob", bob, "Боб"), input("@zed", std::nullopt), input("@ann", ann) }),
        (std::vector<std::string> { "@zed" }));
    ASSERT_EQ(scene->addedFriends().size(), 3u);
    // Bob's new name is stored, yet he was not reported above, because newness goes by handle and
    // "@bob" was already listed.
    EXPECT_EQ(scene->addedFriends()[0].name, "Боб");
    EXPECT_EQ(scene->addedFriends()[0].appearance, look("sticker"));
    EXPECT_FALSE(scene->addedFriends()[2].appearance.has_value());
    EXPECT_EQ(scene->people()->addedFriendIndex(bob), 5);
    names = test::hubNames(*scene);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
        (std::vector<std::string> { "Боб", "@zed", "@ann" }));
    // The new-slot card follows bob to his new index.
    ASSERT_TRUE(scene->newSlot().current().has_value());
    EXPECT_EQ(scene->newSlot().current()->friendIndex, 5);

    // A different handle with bob's identifier still takes his look; a friend without one never does.
    scene->setListFriends({ input("@bobby", bob), input("@zed", std::nullopt) });
    // Bob's handle is new here, so only the identifier can have matched him. "@zed" kept its
    // handle but has no identifier to match a look by.
    EXPECT_EQ(scene->addedFriends()[0].appearance, look("sticker"));
    EXPECT_FALSE(scene->addedFriends()[1].appearance.has_value());
}

// The bot flag is left out of the comparison that decides whether a list changed. A list differing
// only in that flag is dropped whole, so even the stored flag keeps its old value.
TEST_F(ShelfSceneViewOffShelfTest, AnUnchangedListStoresAndReloadsNothingEvenWithAnotherBotFlag)
{
    auto scene = makeScene(5);
    scene->panels().togetherHub->show({ 0, 0 });
    scene->panels().friendSearch->show({ 0, 0 });
    const auto ann = core::randomUuid();
    offer(*scene, "@ann");
    scene->setListFriends({ input("@ann", ann) });
    ASSERT_EQ(searchPill(*scene), PillState::added);
    const auto hubBuilt = test::hubBuild(*scene);
    // The search builds its rows anew on every rebuild: the same row objects mean none happened.
    const auto searchRows = scene->panels().friendSearch->rows();

    auto bot = input("@ann", ann);
    bot.isBot = true;
    EXPECT_TRUE(scene->setListFriends({ bot }).empty());
    EXPECT_FALSE(scene->addedFriends()[0].isBot);
    EXPECT_EQ(test::hubBuild(*scene), hubBuilt);
    EXPECT_EQ(scene->panels().friendSearch->rows(), searchRows);

    // Each compared field on its own is a change.
    struct Case {
        const char* name;
        std::function<void(Input&)> change;
    };
    const Case cases[] = {
        { "name", [](Input& i) { i.name = "Аня"; } },
        { "preset", [](Input& i) { i.presetStep = 9; } },
        { "now", [](Input& i) { i.nowText = "спит"; } },
        { "alive", [](Input& i) { i.alive = false; } },
        { "tagline", [](Input& i) { i.tagline = "привет"; } },
        { "tags", [](Input& i) { i.tags = { "кофе" }; } },
        { "user id", [](Input& i) { i.userId = core::randomUuid(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = input("@ann", ann);
        c.change(changed);
        // Each case starts from the same baseline list, so the one altered field is the only
        // difference. The build value is read after this reset, since the reset itself may rebuild
        // the hub.
        scene->setListFriends({ input("@ann", ann) });
        const auto before = test::hubBuild(*scene);
        // Even the case with another user identifier reports nobody as new, because the handle
        // stays "@ann".
        EXPECT_TRUE(scene->setListFriends({ changed }).empty());
        EXPECT_NE(test::hubBuild(*scene), before);
    }
}

// A pending event is used up by the first announcement that finds its friend. One for an unknown
// handle writes no entry and leaves the event waiting.
TEST_F(ShelfSceneViewOffShelfTest, AnnouncingTakesThePendingEventAndIgnoresUnknownHandles)
{
    auto scene = makeScene(5);
    std::vector<HistoryEntry> knocks;
    scene->onKnock = [&](const HistoryEntry& entry) { knocks.push_back(entry); };
    const auto ann = core::randomUuid();
    scene->setListFriends({ input("@eve", std::nullopt, "Ева"), input("@ann", ann, "Аня") });

    const auto event = core::randomUuid();
    const auto sender = core::randomUuid();
    scene->setPendingDurable(event, 17, sender);
    scene->announceListFriend("@nobody");
    EXPECT_TRUE(scene->history()->entries().empty());
    EXPECT_TRUE(scene->pendingDurable().has_value());

    scene->announceListFriend("@ann");
    ASSERT_EQ(scene->history()->entries().size(), 1u);
    const auto& entry = scene->history()->entries().back();
    EXPECT_EQ(entry.id, event);
    EXPECT_EQ(entry.seq, 17);
    // The entry takes the identifier stored with the pending event, not the one ann has in the
    // list. Her index, 6, and her name do come from the list.
    EXPECT_EQ(entry.friendUserId, sender);
    EXPECT_EQ(entry.friendIndex, 6);
    EXPECT_EQ(entry.name, "Аня");
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::appeared());
    EXPECT_FALSE(entry.mine);
    EXPECT_FALSE(entry.readAt.has_value());
    EXPECT_EQ(entry.ts, date);
    EXPECT_FALSE(scene->pendingDurable().has_value());
    ASSERT_EQ(knocks.size(), 1u);
    EXPECT_EQ(knocks.back(), entry);

    scene->announceListFriend("@eve");
    ASSERT_EQ(scene->history()->entries().size(), 2u);
    // The second entry is picked out by not having the event's identifier, so the check doesn't
    // depend on the order of the history. With the pending event already taken, it has neither a
    // sequence number nor a user identifier.
    for (const auto& e : scene->history()->entries()) {
        if (e.id == event)
            continue;
        EXPECT_FALSE(e.seq.has_value());
        EXPECT_FALSE(e.friendUserId.has_value());
        EXPECT_EQ(e.friendIndex, 5);
        EXPECT_EQ(e.name, "Ева");
    }
}

TEST_F(ShelfSceneViewOffShelfTest, RemovingShiftsLaterFriendsDownAndClosesTheProfile)
{
    auto scene = makeScene(5);
    scene->panels().togetherHub->show({ 0, 0 });
    const auto ann = core::randomUuid();
    const auto bob = core::randomUuid();
    scene->setListFriends({ input("@ann", ann), input("@bob", bob) });
    // Index 6 is bob, who stays on the list. His profile still has to close when ann is removed,
    // because his index moves to 5.
    scene->openProfile(6);
    ASSERT_TRUE(scene->panels().profileView->isShown());
    // The hub is shown again once the profile has opened, so the build value below is taken after
    // that.
    scene->panels().togetherHub->show({ 0, 0 });
    ASSERT_TRUE(scene->showNewSlot(ann, std::nullopt, HistoryEntry::Kind::reaction("🔥"), date, false));
    const auto hubBuilt = test::hubBuild(*scene);

    // Removing an unknown handle must leave the list, the profile and the new-slot card as they
    // were.
    scene->removeListFriend("@nobody");
    EXPECT_EQ(scene->addedFriends().size(), 2u);
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->newSlot().current().has_value());

    scene->removeListFriend("@ann");
    ASSERT_EQ(scene->addedFriends().size(), 1u);
    EXPECT_EQ(scene->people()->addedFriendIndex(bob), 5);
    EXPECT_FALSE(scene->people()->addedFriendIndex(ann).has_value());
    EXPECT_FALSE(scene->panels().profileView->isShown());
    // Ann's new-slot card leaves with her.
    EXPECT_FALSE(scene->newSlot().current().has_value());
    EXPECT_NE(test::hubBuild(*scene), hubBuilt);
    EXPECT_EQ(test::hubNames(*scene).back(), "@bob");
}

// Looks are addressed by user identifier. One for an identifier that is not on the list is
// dropped, not kept for a friend who might be added later in the test.
TEST_F(ShelfSceneViewOffShelfTest, ALookIsStoredOnceAndOnlyForAListedUser)
{
    auto scene = makeScene(5);
    const auto ann = core::randomUuid();
    scene->setListFriends({ input("@ann", ann) });
    scene->setListFriendAppearance(core::randomUuid(), look("hybrid"));
    EXPECT_FALSE(scene->addedFriends()[0].appearance.has_value());

    scene->setListFriendAppearance(ann, look("hybrid"));
    EXPECT_EQ(scene->addedFriends()[0].appearance, look("hybrid"));
    // The profile of the friend shown is filled again for a new look, not for the same one.
    scene->openProfile(5);
    ASSERT_TRUE(scene->panels().profileView->isShown());
    // A list friend has no head on the shelf, so each fill makes a head of its own.
    const auto head = scene->panels().profileView->rig();
    ASSERT_TRUE(head);
    scene->setListFriendAppearance(ann, look("hybrid"));
    // The same head object means that the profile was not filled again, because an equal look
    // counts as no change.
    EXPECT_EQ(scene->panels().profileView->rig(), head);
    scene->setListFriendAppearance(ann, look("sticker"));
    ASSERT_TRUE(scene->panels().profileView->rig());
    EXPECT_NE(scene->panels().profileView->rig(), head);
}

} // namespace

/*
 * Checks what a friend roster does to the shelf: who sits in a slot, who goes to the off-shelf
 * list, and when a friend's appearance is fetched. A test edits the fake backend, then loadRoster
 * lets the reconciler fetch the roster and pass it to the coordinator's ingest. Results are read
 * back from the recording shelf, the people, the transport's sent requests and the log. make() has
 * to run before a roster is loaded, as it builds and connects these objects, and its card count
 * decides where list indices begin.
 */
#include "live/FriendGraphCoordinator.h"

#include "live/FriendGraphFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vidar;
using test::Fault;
using test::Gate;
using test::HttpReply;
using AddedFriendInput = ShelfSceneView::AddedFriendInput;
using FriendProfile = ShelfSceneView::FriendProfile;

namespace {

// Helpers for the appearance tests. They act on the backend state and read the records of
// transport and shelf, so the coordinator is seen only from outside.
class FriendGraphIngestTest : public test::FriendGraphTest {
protected:
    // Sets the look and its version together. The coordinator decides by the version whether to
    // fetch, so a new hairIndex under an old version would go unnoticed for a friend whose head is
    // already recorded.
    void setLook(const std::string& id, int64_t hairIndex, int64_t version)
    {
        server.withState([&](test::BackendState& state) {
            state.user(id)->appearance["hairIndex"] = hairIndex;
            state.user(id)->appearanceVersion = version;
        });
    }
    // Counts requests as they are sent, not as they are answered, so one that is held or fails is
    // counted too.
    size_t appearanceFetches(const std::string& id) const
    {
        return transport->sentCount("GET /friends/" + id + "/appearance");
    }
    // The position of a call in the shelf's record; the record's size when it is not there.
    size_t callAt(const std::string& line) const
    {
        // A missing call yields the record's size. In an EXPECT_LT a missing first call therefore
        // fails, but a missing second call would pass, so check with contains() that both are
        // there before comparing.
        const auto& lines = shelf->calls.lines();
        return static_cast<size_t>(std::ranges::find(lines, line) - lines.begin());
    }
};

// The step comes from the upper-case text of the id, whatever case it was parsed from. Ids made
// only of digits give the same step in either case, so the two rows with letters are the ones that
// prove it.
TEST(FriendGraphCoordinator, PresetStepHashesTheUpperCaseId)
{
    struct Case {
        std::string id;
        int64_t step;
    };
    const Case cases[] = {
        { "00000000-0000-0000-0000-000000000000", 0 },
        // Over the lower-case text these two would give 8 and 21.
        { "ffffffff-ffff-ffff-ffff-ffffffffffff", 16 },
        { "6ba7b810-9dad-11d1-80b4-00c04fd430c8", 5 },
        { "00000000-0000-4000-8000-000000000001", 21 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FriendGraphCoordinator::presetStep(*core::parseUuid(c.id)), c.step);
    }
    // Random ids check the range 0 to 23. A remainder taken on a signed hash could be negative,
    // which the fixed rows might not show.
    for (int i = 0; i < 200; ++i) {
        const auto step = FriendGraphCoordinator::presetStep(core::randomUuid());
        ASSERT_GE(step, 0);
        ASSERT_LT(step, 24);
    }
}

// An empty string counts as missing, for the name and for the handle alike. The result is never
// empty, since the last fallback is a fixed word.
TEST(FriendGraphCoordinator, DisplayNameIsTheNameThenTheHandleThenFriend)
{
    struct Case {
        std::optional<std::string> handle;
        std::optional<std::string> name;
        std::string shown;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, "друг" },
        { "", "", "друг" },
        { "bob", std::nullopt, "bob" },
        { "bob", "", "bob" },
        { "bob", "Боб", "Боб" },
        { std::nullopt, "Боб", "Боб" },
        // Nothing is trimmed: a blank name is a name.
        { "bob", " ", " " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle.value_or("(none)") + " / " + c.name.value_or("(none)"));
        EXPECT_EQ(FriendGraphCoordinator::displayName(c.handle, c.name), c.shown);
        // The overload for a wire card must agree with the one for two separate values, so each
        // row goes through both.
        WireFriendCard card;
        card.handle = c.handle;
        card.displayName = c.name;
        EXPECT_EQ(FriendGraphCoordinator::displayName(card), c.shown);
    }
}

TEST_F(FriendGraphIngestTest, TheFirstRosterIsSilentAndLaterOnesAnnounceEachNewListFriendOnce)
{
    make(3);
    const auto anya = addFriend("anya", "Аня");
    const auto lisa = addFriend("lisa", "Лиза", false);
    const auto max = addFriend("max", "", false);
    // user() only creates the account; the friendship is made below, with false for being outside
    // the circle. With neither handle nor name this friend exercises the last fallback of
    // displayName.
    const auto nameless = user(std::nullopt, std::nullopt);
    server.withState([&](test::BackendState& s) {
        s.befriend(owner, nameless, false);
        s.user(lisa)->tagline = "рисую";
        s.user(lisa)->tags = { "art", "cats" };
        s.user(nameless)->bot = true;
    });

    loadRoster();
    ASSERT_EQ(shelf->calls.countPrefix("setListFriends("), 1u);
    // Anya is in the circle and so is absent here. Max was added with an empty name and is shown
    // by handle, and the friend without either gets the fixed word and an empty handle, but keeps
    // the real id and bot mark.
    const std::vector<AddedFriendInput> expected {
        { .name = "Лиза",
            .handle = "lisa",
            .tagline = "рисую",
            .tags = { "art", "cats" },
            .presetStep = FriendGraphCoordinator::presetStep(uuid(lisa)),
            .nowText = "",
            .alive = true,
            .userId = uuid(lisa),
            .isBot = false },
        { .name = "max",
            .handle = "max",
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = FriendGraphCoordinator::presetStep(uuid(max)),
            .nowText = "",
            .alive = true,
            .userId = uuid(max),
            .isBot = false },
        { .name = "друг",
            .handle = "",
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = FriendGraphCoordinator::presetStep(uuid(nameless)),
            .nowText = "",
            .alive = true,
            .userId = uuid(nameless),
            .isBot = true },
    };
    EXPECT_EQ(listInputs(), expected);
    // An empty handle keeps its place in the line.
    EXPECT_TRUE(logged("[live] друзья вне полки: lisa max ")) << ::testing::PrintToString(logs);
    // Lisa, Max and the nameless friend are all new to the coordinator, yet the first roster
    // announces none of them. It only sets the baseline that later rosters are compared with.
    EXPECT_EQ(shelf->calls.countPrefix("announceListFriend("), 0u);
    EXPECT_TRUE(friends->hydratedOnce());
    EXPECT_EQ(friends->listOrder(), (std::vector { uuid(lisa), uuid(max), uuid(nameless) }));
    // Indices above the shelf address the list in roster order; a slot goes through the identity map.
    EXPECT_EQ(friends->uuidFor(3), uuid(lisa));
    // With 3 cards, indices 3, 4 and 5 are list positions 0, 1 and 2, so 6 is past the end. Index
    // 0 is Anya's slot, while slot 1 is empty and gives nothing.
    EXPECT_EQ(friends->uuidFor(5), uuid(nameless));
    EXPECT_EQ(friends->uuidFor(6), std::nullopt);
    EXPECT_EQ(friends->uuidFor(0), uuid(anya));
    EXPECT_EQ(friends->uuidFor(1), std::nullopt);
    EXPECT_EQ(friends->uuidFor(-1), std::nullopt);
    // The people show a handle with its "@".
    EXPECT_EQ(slotProfiles(),
        (std::vector<FriendProfile> { { .handle = "@anya" }, { .handle = "" }, { .handle = "" } }));

    const auto olga = addFriend("olga", "Оля", false);
    loadRoster();
    // The count covers the whole test: Olga's announcement is the first, and loading the same
    // roster again below must leave it at one.
    EXPECT_EQ(shelf->calls.countPrefix("announceListFriend("), 1u);
    EXPECT_TRUE(shelf->calls.contains("announceListFriend(olga)"));
    EXPECT_EQ(friends->uuidFor(6), uuid(olga));
    loadRoster();
    EXPECT_EQ(shelf->calls.countPrefix("announceListFriend("), 1u);

    // Nobody off the shelf: the list is emptied and no line is written.
    server.withState([&](test::BackendState& s) {
        for (const auto& id : { lisa, max, nameless, olga })
            s.unfriend(owner, id);
    });
    // Earlier rosters have already written such lines, so the count is taken first and must be
    // unchanged after the empty roster.
    const auto lines = linesStartingWith("[live] друзья вне полки: ");
    loadRoster();
    EXPECT_TRUE(people->addedFriends().empty());
    EXPECT_EQ(linesStartingWith("[live] друзья вне полки: "), lines);
    EXPECT_TRUE(friends->listOrder().empty());
}

TEST_F(FriendGraphIngestTest, AShelfFriendsHeadIsFetchedOncePerAppearanceVersion)
{
    // Bob is added first and takes slot 0, which puts Anya in slot 1. The recorded call
    // setFriendAppearance(3, 1) reads as hair 3 on slot 1.
    make(3);
    addFriend("bob", "Боб");
    const auto anya = addFriend("anya", "Аня");
    setLook(anya, 3, 3);
    loadRoster();
    EXPECT_EQ(appearanceFetches(anya), 1u);
    EXPECT_TRUE(shelf->calls.contains("setFriendAppearance(3, 1)"));

    // The same version costs no request, however often the roster comes.
    loadRoster();
    loadRoster();
    EXPECT_EQ(appearanceFetches(anya), 1u);
    // One call for Bob and one for Anya, both from the first roster. The repeated rosters neither
    // fetch the heads nor apply them again.
    EXPECT_EQ(shelf->calls.countPrefix("setFriendAppearance("), 2u);

    // Version 3 becomes 4, which is what causes the second request. The roster after it finds
    // version 4 recorded and sends nothing.
    setLook(anya, 5, 4);
    loadRoster();
    EXPECT_EQ(appearanceFetches(anya), 2u);
    EXPECT_TRUE(shelf->calls.contains("setFriendAppearance(5, 1)"));
    loadRoster();
    EXPECT_EQ(appearanceFetches(anya), 2u);
}

TEST_F(FriendGraphIngestTest, ASlotTakenByAnotherFriendGoesBackToTheDefaultHeadFirst)
{
    make(2);
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", "Боб");
    const auto cat = addFriend("cat", "Кот", false);
    setLook(anya, 1, 1);
    setLook(bob, 2, 1);
    setLook(cat, 4, 7);
    loadRoster();
    ASSERT_TRUE(shelf->calls.contains("setFriendAppearance(1, 0)"));
    ASSERT_TRUE(shelf->calls.contains("setFriendAppearance(2, 1)"));

    // Anya leaves the circle and Cat joins it: slot 0 is Cat's now.
    server.withState([&](test::BackendState& s) {
        // Cat is already a friend outside the circle, so she is unfriended and befriended again as
        // a circle member. Anya's leaving in the same step frees slot 0 for her.
        s.unfriend(owner, anya);
        s.unfriend(owner, cat);
        s.befriend(owner, cat, true);
    });
    // Clears the shelf's record so that the calls below belong to the next roster. The transport's
    // record is kept, which is why Bob's fetch count still includes his first one.
    shelf->calls.clear();
    loadRoster();
    ASSERT_EQ(identity->uuid(0), uuid(cat));
    EXPECT_TRUE(shelf->calls.contains("clearFriendAppearance(0)"));
    EXPECT_TRUE(shelf->calls.contains("setFriendAppearance(4, 0)"));
    // The order matters: clearing after the new head was set would leave Cat with the default
    // head.
    EXPECT_LT(callAt("clearFriendAppearance(0)"), callAt("setFriendAppearance(4, 0)"));
    EXPECT_EQ(shelf->calls.countPrefix("clearFriendAppearance("), 1u) << "Bob's slot keeps its head";
    EXPECT_EQ(appearanceFetches(bob), 1u);

    // A slot left empty goes back to the default head too.
    server.withState([&](test::BackendState& s) { s.unfriend(owner, bob); });
    loadRoster();
    EXPECT_TRUE(shelf->calls.contains("clearFriendAppearance(1)"));
}

TEST_F(FriendGraphIngestTest, AHeadStillOnItsWayIsNotAskedForAgainAndLandsOnTheFriendsSlotOfThatMoment)
{
    make(2);
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", "Боб");
    setLook(bob, 2, 1);
    auto gate = std::make_shared<Gate>();
    server.failNext("GET", "/v1/friends/" + bob + "/appearance", Fault::hold(gate));
    // Loaded without settling, because settling would wait for Bob's held answer. The wait for
    // Anya's head below shows that the answers of this roster have begun to arrive.
    loadRoster(false);
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.contains("setFriendAppearance(0, 0)"); }));
    loadRoster(false);
    EXPECT_EQ(appearanceFetches(bob), 1u);

    // Meanwhile Bob leaves the circle and comes back, now to slot 0: the head follows him there.
    server.withState([&](test::BackendState& s) {
        s.unfriend(owner, anya);
        s.unfriend(owner, bob);
    });
    loadRoster(false);
    // Bob has no slot at this moment, but his request stays out. Coming back must not start a
    // second one.
    ASSERT_EQ(identity->slot(uuid(bob)), std::nullopt);
    server.withState([&](test::BackendState& s) { s.befriend(owner, bob); });
    loadRoster(false);
    ASSERT_EQ(identity->slot(uuid(bob)), 0);
    EXPECT_EQ(appearanceFetches(bob), 1u);
    gate->release();
    ASSERT_TRUE(settle());
    // Hair 2 lands on slot 0, where Bob sits when the answer comes, and not on slot 1, where he
    // sat when it was asked for.
    EXPECT_TRUE(shelf->calls.contains("setFriendAppearance(2, 0)"));
    EXPECT_FALSE(shelf->calls.contains("setFriendAppearance(2, 1)"));
}

TEST_F(FriendGraphIngestTest, FailedHeadFetchesLogOnceUntilOneSucceedsAndAreAskedAgain)
{
    make(2);
    const auto anya = addFriend("anya", "Аня");
    const auto path = "/v1/friends/" + anya + "/appearance";
    // Two failures in a row, one for each of the next two rosters. The version is recorded only on
    // success, so both rosters ask, but only the first failure is logged.
    server.failNext("GET", path, Fault::answer(HttpReply::error(500, "boom")), 2);
    loadRoster();
    loadRoster();
    EXPECT_EQ(appearanceFetches(anya), 2u) << "nothing was recorded, so each roster asks again";
    EXPECT_EQ(linesStartingWith("[live] GET /friends/…/appearance: "), 1u);
    EXPECT_TRUE(logged("[live] GET /friends/…/appearance: api(500 boom)"));
    EXPECT_EQ(shelf->calls.countPrefix("setFriendAppearance("), 0u);

    loadRoster();
    EXPECT_EQ(shelf->calls.countPrefix("setFriendAppearance("), 1u);
    // The success above recorded a version and allowed logging again. The version has to go up
    // here, or the next roster would send no request and the 502 would never be met.
    setLook(anya, 1, 2);
    server.failNext("GET", path, Fault::answer(HttpReply::error(502, "gateway")));
    loadRoster();
    EXPECT_EQ(linesStartingWith("[live] GET /friends/…/appearance: "), 2u);
    EXPECT_EQ(
        std::ranges::count_if(logs, [&](const std::string& l) { return l.find(anya) != std::string::npos; }),
        0)
        << "the line names no friend";
}

// Three circle members share two slots. Cat is left without one, but being in the circle she does
// not fall through to the list, so index 2, the first list position, is empty.
TEST_F(FriendGraphIngestTest, CircleMembersBeyondTheSlotsAreNeitherOnTheShelfNorInTheList)
{
    make(2);
    addFriend("anya", "Аня");
    addFriend("bob", "Боб");
    const auto cat = addFriend("cat", "Кот");
    loadRoster();
    EXPECT_EQ(identity->slot(uuid(cat)), std::nullopt);
    EXPECT_EQ(slotProfiles(), (std::vector<FriendProfile> { { .handle = "@anya" }, { .handle = "@bob" } }));
    EXPECT_TRUE(people->addedFriends().empty());
    EXPECT_EQ(appearanceFetches(cat), 0u);
    EXPECT_EQ(friends->uuidFor(2), std::nullopt);
}

TEST_F(FriendGraphIngestTest, WithTheShelfGoneTheRosterChangesNothing)
{
    make(2);
    addFriend("anya", "Аня");
    addFriend("lisa", "Лиза", false);
    // Drops the fixture's pointer. The roster is still fetched and counted, so loadRoster returns,
    // but its ingest sets no list, asks for no heads and writes no line.
    shelf.reset();
    loadRoster();
    EXPECT_FALSE(friends->hydratedOnce());
    EXPECT_TRUE(friends->listOrder().empty());
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "GET /friends" }));
    EXPECT_TRUE(logs.empty());
}

TEST_F(FriendGraphIngestTest, AListFriendsHeadIsFetchedWhenTheShelfAsksOnceAtATime)
{
    make(2);
    const auto lisa = addFriend("lisa", "Лиза", false);
    setLook(lisa, 4, 9);
    loadRoster();
    auto gate = std::make_shared<Gate>();
    const auto path = "/v1/friends/" + lisa + "/appearance";
    server.failNext("GET", path, Fault::hold(gate));
    shelf->onOutsideAppearanceNeeded(uuid(lisa));
    // Asked while the first request is still held, so it is dropped.
    shelf->onOutsideAppearanceNeeded(uuid(lisa));
    EXPECT_EQ(appearanceFetches(lisa), 1u);
    gate->release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(
        shelf->calls.count("setListFriendAppearance(" + test::RecordingShelf::text(uuid(lisa)) + ", 4)"), 1u);

    // Not cached: asked again, it is fetched again. A failure is silent.
    server.failNext("GET", path, Fault::answer(HttpReply::error(500, "boom")));
    shelf->onOutsideAppearanceNeeded(uuid(lisa));
    ASSERT_TRUE(settle());
    EXPECT_EQ(appearanceFetches(lisa), 2u);
    EXPECT_EQ(shelf->calls.countPrefix("setListFriendAppearance("), 1u);
    // Unlike a slot friend's failed fetch, this one writes no line.
    EXPECT_EQ(linesStartingWith("[live] GET /friends/"), 0u);
    shelf->onOutsideAppearanceNeeded(uuid(lisa));
    ASSERT_TRUE(settle());
    // The failure does not block the next ask: requests two and three both go out.
    EXPECT_EQ(appearanceFetches(lisa), 3u);
    // The same look again changes nothing the shelf shows.
    EXPECT_EQ(shelf->calls.countPrefix("setListFriendAppearance("), 1u);
    ASSERT_TRUE(people->addedFriends().front().appearance);
    EXPECT_EQ(people->addedFriends().front().appearance->hairIndex, 4);
}

} // namespace

/*
 * Tests the model that holds the people on the shelf, the longer friend list behind it, and the
 * owner's own profile, room and requests. Calls on ShelfPeople change its state, and observers are
 * told through callbacks. The fixture adds a Recorder that turns those callbacks into text lines,
 * so a test can check the state and also which notices came, in what order, and that a call
 * without effect stayed silent. Slots and list friends share one index range, with the list
 * starting right after the last slot.
 */
#include "model/ShelfPeople.h"

#include "model/HistoryLog.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace shelf_people_test {

using vidar::AppCategory;
using vidar::CardState;
using vidar::Date;
using vidar::FriendProfile;
using vidar::HistoryEntry;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::OwnerProfileData;
using vidar::RemoteRoom;
using vidar::ShelfPeople;
using vidar::SlotRecord;
using vidar::VitalMode;

// Makes a distinct, repeatable id from a small number: user(9) ends in 000000000009. The buffer
// holds the 36 characters of a UUID plus the closing zero.
core::Uuid user(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *core::parseUuid(text);
}

// A friend awake and right at the computer, with nothing said about a now-status.
CardState awake(std::string name)
{
    return CardState { .name = std::move(name), .mode = VitalMode::awake(1.0) };
}

// Without text the activity is shown in the catalogue's words; with text, the friend's own words
// take their place.
OwnerNowStatus nowStatus(std::string activity, std::optional<std::string> text = std::nullopt)
{
    return OwnerNowStatus(OwnerNowElement(std::move(activity), std::move(text)));
}

// Every notice, one line each, with what the follower could read of the record the notice is about and
// of the slot after it.
class Recorder final : public ShelfPeople::Observer {
public:
    explicit Recorder(const ShelfPeople& people)
        : m_people(people)
    {
    }

    std::vector<std::string> lines;

    // Reads the shelf from inside the callback. The line therefore shows whether the slot's record
    // was already updated and whether the next slot still held its old one at that moment.
    void slotStateApplied(int64_t slot, const CardState& state, bool botChanged) override
    {
        const auto& slots = m_people.slots();
        const auto next = static_cast<size_t>(slot) + 1;
        lines.push_back("state " + std::to_string(slot) + " " + state.name + (botChanged ? " bot" : "")
            + " record=" + slots[static_cast<size_t>(slot)].name
            + (next < slots.size() ? " next=" + slots[next].name : ""));
    }
    void statesApplied(bool aliveChanged) override
    {
        lines.push_back(std::string("states") + (aliveChanged ? " alive" : ""));
    }
    void friendNowStatusApplied(int64_t slot) override { lines.push_back("now " + std::to_string(slot)); }
    // The reseated slots follow the word, so a bare "ids" means the notice came without a slot
    // changing its friend.
    void friendIdsApplied(const std::vector<int64_t>& reseated) override
    {
        std::string line = "ids";
        for (int64_t slot : reseated)
            line.append(" ").append(std::to_string(slot));
        lines.push_back(line);
    }
    void presentSlotsChanged() override { lines.push_back("present"); }
    void friendAppearanceSet(int64_t slot, bool hadOne) override
    {
        lines.push_back("look " + std::to_string(slot) + (hadOne ? " again" : ""));
    }
    void friendAppearanceCleared(int64_t slot) override
    {
        lines.push_back("no look " + std::to_string(slot));
    }
    void listFriendsReplaced() override { lines.push_back("list"); }
    void listFriendAdded(int64_t index) override { lines.push_back("added " + std::to_string(index)); }
    void listFriendRemoved() override { lines.push_back("removed"); }
    void listFriendAppearanceChanged(int64_t index) override
    {
        lines.push_back("list look " + std::to_string(index));
    }
    void ownerNowStatusChanged() override { lines.push_back("owner now"); }
    void ownerDNDChanged() override { lines.push_back("owner dnd"); }
    void ownerStatusChanged() override { lines.push_back("owner status"); }
    void ownerSettingsChanged() override { lines.push_back("owner settings"); }
    void ownerTaglineChanged() override { lines.push_back("owner tagline"); }
    void ownerIdentityChanged() override { lines.push_back("owner identity"); }
    void ownerAppearanceChanged() override { lines.push_back("owner look"); }
    // Writes the name from the profile passed in, which lets a test check that observers receive
    // the old profile and not the new one.
    void ownerProfileApplied(const OwnerProfileData& before) override
    {
        lines.push_back("owner profile, was " + before.name.value_or("nobody"));
    }
    void remotePairsChanged() override { lines.push_back("pairs"); }
    void unlocksChanged() override { lines.push_back("unlocks"); }
    void friendRequestPending(bool taken) override { lines.push_back(taken ? "pending" : "pending kept"); }
    void friendRequestEnded(ShelfPeople::FriendRequestEnd end) override
    {
        lines.push_back(end == ShelfPeople::FriendRequestEnd::accepted ? "accepted" : "declined");
    }

private:
    // A plain reference, so the shelf has to outlive the recorder's callbacks.
    const ShelfPeople& m_people;
};

class ShelfPeopleTest : public ::testing::Test {
protected:
    // Three slots, numbered 0 to 2, so index 3 is the first friend of the list. This member must
    // stay above recorder, which is built from it.
    std::shared_ptr<ShelfPeople> people { ShelfPeople::create(3, OwnerProfileData {}) };
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>(*people) };

    // The fixture keeps its own pointer to the recorder, so it stays alive for the whole test.
    // Starting values set by create() come before this and are not recorded.
    void SetUp() override { people->addObserver(recorder); }
    const SlotRecord& slot(size_t index) const { return people->slots().at(index); }
};

TEST_F(ShelfPeopleTest, AStateBecomesTheSlotsRecord)
{
    CardState state { .name = "Аня",
        .mode = VitalMode::awake(0.95),
        .now = AppCategory::coding,
        .headphones = true,
        .dim = 0,
        .status = "  в офисе ",
        .isBot = true };
    people->apply({ state });

    // The expected record starts from defaults, so a field that is not named here must be left
    // untouched by the state. Headphones become music, the status is trimmed, and alive follows
    // from the mode and the dimming.
    SlotRecord expected;
    expected.name = "Аня";
    expected.isBot = true;
    expected.now = AppCategory::coding;
    expected.status = "в офисе";
    expected.alive = true;
    expected.music = true;
    EXPECT_EQ(slot(0), expected);
    // One state was applied to three slots; a slot without a state keeps its default record.
    EXPECT_EQ(slot(1), SlotRecord {});
}

TEST_F(ShelfPeopleTest, OnlyAWellRestedUndimmedFriendIsAlive)
{
    struct Case {
        const char* name;
        VitalMode mode;
        double dim;
        bool alive;
        bool night;
    };
    // The level has to reach 0.9, which itself counts while 0.89 does not. A dimming of 0.1 is
    // enough to undo a level of 0.95. Dozing and night are not alive, and just the latter sets the
    // night flag.
    const Case cases[] = {
        { "awake 0.95, dimmed 0.1", VitalMode::awake(0.95), 0.1, false, false },
        { "awake 0.95, not dimmed", VitalMode::awake(0.95), 0, true, false },
        { "awake 0.9, not dimmed", VitalMode::awake(0.9), 0, true, false },
        { "awake 0.89", VitalMode::awake(0.89), 0, false, false },
        { "dozing", VitalMode::dozing(), 0, false, false },
        { "night", VitalMode::night(), 1, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        people->apply({ CardState { .name = "Аня", .mode = c.mode, .dim = c.dim } });
        EXPECT_EQ(slot(0).alive, c.alive);
        EXPECT_EQ(slot(0).night, c.night);
        EXPECT_EQ(slot(0).dim, c.dim);
        EXPECT_EQ(people->friendAlive(0), c.alive);
    }
}

TEST_F(ShelfPeopleTest, ACarriedNowStatusOlderThanTheHeldOneIsIgnored)
{
    const Date held { 1000 };
    struct Case {
        const char* name;
        CardState state;
        std::optional<OwnerNowStatus> status;
        std::optional<Date> at;
    };
    // carriesNowStatus separates "there is no now-status", which clears the held one, from
    // "nothing was said about it", which leaves the held one in place.
    auto carrying = [](std::optional<OwnerNowStatus> status, std::optional<Date> at) {
        CardState state = awake("Аня");
        state.nowStatus = std::move(status);
        state.nowUpdatedAt = at;
        state.carriesNowStatus = true;
        return state;
    };
    // The held status is from 1000, so one from 999 loses, while 1000 and 1001 replace it. Without
    // a time, the old time survives only if the status is the same, since it would be wrong for a
    // different one.
    const Case cases[] = {
        { "older: status and time stay", carrying(nowStatus("gaming"), Date { 999 }), nowStatus("working"),
            held },
        { "the same instant replaces", carrying(nowStatus("gaming"), held), nowStatus("gaming"), held },
        { "newer replaces", carrying(nowStatus("gaming"), Date { 1001 }), nowStatus("gaming"),
            Date { 1001 } },
        { "without a time, the same status keeps the time", carrying(nowStatus("working"), std::nullopt),
            nowStatus("working"), held },
        { "without a time, another status drops the time", carrying(nowStatus("gaming"), std::nullopt),
            nowStatus("gaming"), std::nullopt },
        { "carried nothing clears it", carrying(std::nullopt, std::nullopt), std::nullopt, std::nullopt },
        { "not carried: only the time moves",
            CardState { .name = "Аня", .mode = VitalMode::awake(1), .nowUpdatedAt = Date { 1200 } },
            nowStatus("working"), Date { 1200 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shelf for each case, because the time left by one case would decide whether the
        // next status counts as older.
        auto fresh = ShelfPeople::create(1, OwnerProfileData {});
        fresh->apply({ carrying(nowStatus("working"), held) });
        fresh->apply({ c.state });
        EXPECT_EQ(fresh->slots()[0].nowStatus, c.status);
        EXPECT_EQ(fresh->slots()[0].nowStatusAt, c.at);
    }
}

TEST_F(ShelfPeopleTest, TheStatusLineIsTheActivityLineElseTheTrimmedStatus)
{
    struct Case {
        const char* name;
        std::optional<OwnerNowStatus> status;
        std::optional<std::string> plain;
        std::optional<std::string> line;
    };
    // "flying" is not in the catalogue, so it has neither emoji nor words to offer. With the
    // friend's own text it shows that text alone; without it the plain status is used, trimmed,
    // and a blank one gives no line.
    const Case cases[] = {
        { "a catalogue activity", nowStatus("gaming"), "ignored", "🎮 Gaming" },
        { "own words", nowStatus("gaming", "в доту"), "ignored", "🎮 в доту" },
        { "an unknown key without words falls back", nowStatus("flying"), " в небе ", "в небе" },
        { "an unknown key with words", nowStatus("flying", "лечу"), "ignored", "лечу" },
        { "no now-status, spaces only", std::nullopt, "   ", std::nullopt },
        { "no now-status, no status", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardState state = awake("Аня");
        state.nowStatus = c.status;
        state.status = c.plain;
        state.carriesNowStatus = true;
        people->apply({ state });
        EXPECT_EQ(slot(0).status, c.line);
    }
}

TEST_F(ShelfPeopleTest, ApplyTellsSlotBySlotThenOnceForTheWhole)
{
    people->apply({ awake("Аня"), awake("Боб"), awake("Вера") });
    // Drops the notices of the first round, which only filled the slots so that the next one has
    // old names to show.
    recorder->lines.clear();

    CardState bot = awake("Бот");
    bot.isBot = true;
    // Going from awake to dozing is the change behind the "alive" mark in the closing notice.
    CardState dozing { .name = "Вера", .mode = VitalMode::dozing() };
    // A state beyond the slots is left out.
    people->apply({ awake("Аня 2"), bot, dozing, awake("Лишний") });

    // Each notice comes before the next slot's record changes.
    EXPECT_EQ(recorder->lines,
        (std::vector<std::string> { "state 0 Аня 2 record=Аня 2 next=Боб",
            "state 1 Бот bot record=Бот next=Вера", "state 2 Вера record=Вера", "states alive" }));

    // The same states again still bring a notice per slot. What falls away are the marks for a
    // changed bot flag and a changed alive flag, as they compare with the previous record.
    recorder->lines.clear();
    people->apply({ awake("Аня 2"), bot, dozing });
    EXPECT_EQ(recorder->lines.back(), "states") << "nobody's alive flag changed";
    EXPECT_EQ(recorder->lines.at(1), "state 1 Бот record=Бот next=Вера") << "the bot flag is as it was";
}

TEST_F(ShelfPeopleTest, ASingleNowStatusEventKeepsTheNewerOne)
{
    // The times run 500, 400, 600: the second is older than what is held and is dropped, the third
    // is accepted.
    people->applyFriendNowStatus(1, nowStatus("working"), Date { 500 });
    EXPECT_EQ(slot(1).nowStatus, nowStatus("working"));
    EXPECT_EQ(slot(1).status, "💼 Working");

    people->applyFriendNowStatus(1, nowStatus("gaming"), Date { 400 });
    EXPECT_EQ(slot(1).nowStatus, nowStatus("working")) << "an older event is ignored";

    // A status whose activity has no line keeps the line the card shows.
    people->applyFriendNowStatus(1, nowStatus("flying"), Date { 600 });
    EXPECT_EQ(slot(1).nowStatus, nowStatus("flying"));
    EXPECT_EQ(slot(1).status, "💼 Working");

    // An empty status without a time clears the slot even though the held one is from 600. The
    // shown line goes with it.
    people->applyFriendNowStatus(1, std::nullopt, std::nullopt);
    EXPECT_EQ(slot(1).nowStatus, std::nullopt);
    EXPECT_EQ(slot(1).status, std::nullopt);

    // Slot 7 does not exist on a shelf of three, so this call changes nothing and sends no notice.
    // The three lines below come from the events at 500 and 600 and from the clearing.
    people->applyFriendNowStatus(7, nowStatus("gaming"), std::nullopt);
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "now 1", "now 1", "now 1" }));
}

TEST_F(ShelfPeopleTest, AReseatedSlotForgetsThePreviousFriend)
{
    // Two ids for three slots leave the last slot empty. The circle order is kept separately and
    // may list the same people in another order than the slots.
    people->applyFriendIds({ user(1), user(2) }, { user(2), user(1) });
    EXPECT_EQ(
        people->friendIds(), (std::vector<std::optional<core::Uuid>> { user(1), user(2), std::nullopt }));
    EXPECT_EQ(people->circleOrder(), (std::vector<core::Uuid> { user(2), user(1) }));
    people->applyFriendNowStatus(0, nowStatus("working"), Date { 10 });
    people->applyFriendNowStatus(1, nowStatus("gaming"), Date { 10 });
    // Taken after the first seating, so the checks below measure just the effect of the second
    // one.
    const auto epochs = std::pair(slot(0).epoch, slot(1).epoch);
    recorder->lines.clear();

    // The ids are cut to the slots; only slot 1 gets someone else.
    people->applyFriendIds({ user(1), user(3), std::nullopt, user(4) }, { user(2), user(1) });

    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "ids 1" }));
    // Slot 0 got the same id again, so its status and epoch stay. Had the whole shelf been reset,
    // both would differ here.
    EXPECT_EQ(slot(0).nowStatus, nowStatus("working"));
    EXPECT_EQ(slot(0).epoch, epochs.first);
    EXPECT_EQ(slot(1).friendId, user(3));
    EXPECT_EQ(slot(1).nowStatus, std::nullopt);
    EXPECT_EQ(slot(1).nowStatusAt, std::nullopt);
    EXPECT_EQ(slot(1).status, std::nullopt);
    // The epoch goes up by one when a slot gets another friend, so a value remembered from before
    // no longer matches the slot.
    EXPECT_EQ(slot(1).epoch, epochs.second + 1);
    EXPECT_EQ(people->seatOf(user(3)), 1);
    // user(2) is still in the circle order but has lost the seat, and seatOf looks at the seats.
    EXPECT_EQ(people->seatOf(user(2)), std::nullopt);

    recorder->lines.clear();
    people->applyFriendIds({ user(1), user(3) }, { user(2), user(1) });
    EXPECT_TRUE(recorder->lines.empty()) << "the same ids and order change nothing";
    people->applyFriendIds({ user(1), user(3) }, { user(1) });
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "ids" })) << "a new circle order alone";
}

TEST(ShelfPeople, TheReportedIdsAreCutOrPaddedToTheShelf)
{
    using Ids = std::vector<std::optional<core::Uuid>>;
    struct Case {
        int64_t cardCount;
        Ids reported;
        Ids kept;
    };
    // The shelf size decides the length: seven ids on five slots lose the last two, two ids on
    // four slots gain two empty places, and a shelf without slots keeps none.
    const Case cases[] = {
        { 5, { user(1), user(2), user(3), user(4), user(5), user(6), user(7) },
            { user(1), user(2), user(3), user(4), user(5) } },
        { 4, { user(1), std::nullopt }, { user(1), std::nullopt, std::nullopt, std::nullopt } },
        { 0, { user(1) }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardCount);
        auto people = ShelfPeople::create(c.cardCount, OwnerProfileData {});
        people->applyFriendIds(c.reported, {});
        EXPECT_EQ(people->friendIds(), c.kept);
    }
}

TEST_F(ShelfPeopleTest, PresentSlotsTellOnlyAChange)
{
    // The presence set is unknown at the start, so setting it to unknown again is no change and
    // sends no notice.
    people->setPresentSlots(std::nullopt);
    people->setPresentSlots(std::set<int64_t> { 0, 2 });
    people->setPresentSlots(std::set<int64_t> { 2, 0 });
    // The edit works on the optional set itself and needs it to hold a value. Putting 1 in and
    // taking it out ends where it began, so no notice follows.
    people->updatePresentSlots([](auto& present) {
        present->insert(1);
        present->erase(1);
    });
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "present" }));
    EXPECT_TRUE(people->isPresent(2));
    EXPECT_FALSE(people->isPresent(1));
    EXPECT_EQ(people->occupiedSlots(), (std::set<int64_t> { 0, 2 }));
    // The others who are present: out of 0 and 2, slot 0 sees just 2.
    EXPECT_EQ(people->mutuals(0), (std::vector<int64_t> { 2 }));

    people->setPresentSlots(std::nullopt);
    EXPECT_EQ(recorder->lines.size(), 2u);
    // With presence unknown, all three slots count as occupied and present, which is different
    // from an empty set.
    EXPECT_EQ(people->occupiedSlots(), (std::set<int64_t> { 0, 1, 2 }));
    EXPECT_TRUE(people->isPresent(1));
}

TEST_F(ShelfPeopleTest, PresenceQuestionsCoverSlotsAndTheList)
{
    CardState sleeping { .name = "Соня", .mode = VitalMode::night(), .dim = 1 };
    // Dimmed to 0.45 and no longer fully awake: neither asleep nor at the computer, so the roster
    // shows the friend's own status.
    CardState away { .name = "Боб", .mode = VitalMode::awake(0.6), .dim = 0.45, .status = "обед" };
    CardState music = awake("Вера");
    music.headphones = true;
    people->apply({ sleeping, away, music });
    // These two get indexes 3 and 4, straight after the three slots.
    people->setListFriends({
        { "Оля", "olga", std::nullopt, {}, 3, "гуляет", true, user(9), false },
        { "Ян", "yan", std::nullopt, {}, 4, "читает", false, std::nullopt, true },
    });

    struct Case {
        int64_t index;
        bool sleeping;
        bool atTheMac;
        bool alive;
        std::string name;
        std::string roster;
        bool bot;
    };
    // Headphones give "lo-fi" when there is no status. An inactive list friend reads "спит" in the
    // roster though friendSleeping is false and the text "читает" is stored. Index 5 lies past
    // both ranges and gets neutral answers: no name, at the computer, "на месте".
    const Case cases[] = {
        { 0, true, false, false, "Соня", "спит", false },
        { 1, false, false, false, "Боб", "обед", false },
        { 2, false, true, true, "Вера", "lo-fi", false },
        // The list starts at the shelf size.
        { 3, false, true, true, "Оля", "гуляет", false },
        { 4, false, false, false, "Ян", "спит", true },
        { 5, false, true, false, "", "на месте", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(people->friendSleeping(c.index), c.sleeping);
        EXPECT_EQ(people->friendIsAtTheMac(c.index), c.atTheMac);
        EXPECT_EQ(people->friendAlive(c.index), c.alive);
        EXPECT_EQ(people->friendDisplayName(c.index), c.name);
        EXPECT_EQ(people->friendRosterLine(c.index), c.roster);
        EXPECT_EQ(people->isBotFriend(c.index), c.bot);
    }
    // The identity uses the user id if there is one, then the handle, and the slot number when the
    // friend has neither, as in slot 1, where no ids were applied.
    EXPECT_EQ(people->friendIdentity(3), vidar::FriendIdentity { .userId = user(9) });
    EXPECT_EQ(people->friendIdentity(4), vidar::FriendIdentity { .handle = "yan" });
    EXPECT_EQ(people->friendIdentity(1), vidar::FriendIdentity { .slot = 1 });
    // The way back from an identity to an index has to agree with the list offset: second in the
    // list is 3 + 1 = 4.
    EXPECT_EQ(people->indexOfFriend({ .handle = "yan" }), 4);
    EXPECT_EQ(people->friendIdentity(5), std::nullopt);
}

TEST_F(ShelfPeopleTest, TheAvailabilityShowsOnlyForAFriendAtTheComputer)
{
    // The same busy status goes to a friend at the desk and to a dimmed one, so only their
    // presence can make the answers differ. The third friend is at the desk but has an
    // availability key the catalogue does not know.
    OwnerNowStatus busy = nowStatus("working");
    busy.availability = OwnerNowElement("busy");
    OwnerNowStatus unknown = nowStatus("working");
    unknown.availability = OwnerNowElement("somewhere");
    CardState atDesk = awake("Аня");
    atDesk.nowStatus = busy;
    CardState dimmed { .name = "Боб", .mode = VitalMode::awake(0.6), .dim = 0.45, .nowStatus = busy };
    CardState strange = awake("Вера");
    strange.nowStatus = unknown;
    people->apply({ atDesk, dimmed, strange });

    EXPECT_EQ(people->availabilityFamily(0), vidar::NowCatalog::availabilityFamily("busy"));
    // Without this check the line above would also pass if both sides were empty.
    EXPECT_NE(people->availabilityFamily(0), std::nullopt);
    EXPECT_EQ(people->availabilityFamily(1), std::nullopt);
    EXPECT_EQ(people->availabilityFamily(2), std::nullopt);
    EXPECT_EQ(people->availabilityFamily(3), std::nullopt);
}

TEST_F(ShelfPeopleTest, UnreadOutsideLeavesOutWhatBelongsToASeatedFriend)
{
    // The clock stands still at 1000 and the entries are stamped 901 to 905, so the outcome does
    // not depend on when the test runs.
    auto history = vidar::HistoryLog::create(std::nullopt, Date { 1000 }, [] { return Date { 1000 }; });
    // The number sets both the id and the time, so a higher one is newer: entry 4 has id user(104)
    // and time 904.
    auto entry = [](int n, int64_t friendIndex, std::optional<core::Uuid> userId) {
        return HistoryEntry { .id = user(100 + n),
            .ts = Date { 900.0 + n },
            .friendIndex = friendIndex,
            .name = "друг",
            .kind = HistoryEntry::Kind::reaction("👋"),
            .friendUserId = userId };
    };
    // Seats must be known before the question below, since entry 3 is matched to slot 0 by its
    // user id and not by the index 9 it was stored with.
    people->applyFriendIds({ user(1), user(2), user(3) }, {});
    people->setPresentSlots(std::set<int64_t> { 0, 1 });
    history->append(entry(1, 0, std::nullopt)); // a present slot: its card shows it
    history->append(entry(2, 2, std::nullopt)); // an absent slot
    history->append(entry(3, 9, user(1))); // written elsewhere, but its sender sits in slot 0
    history->append(entry(4, 9, user(7))); // someone off the shelf
    history->append(entry(5, 9, user(8))); // the moment on the new-slot card

    std::vector<core::Uuid> ids;
    // The second argument names an entry to leave out, here number 5. What remains is 4, from
    // someone without a seat, and 2, from a slot that is not present.
    for (const auto& unread : people->unreadOutside(*history, user(105)))
        ids.push_back(unread.id);
    // Newest first.
    EXPECT_EQ(ids, (std::vector<core::Uuid> { user(104), user(102) }));
}

TEST_F(ShelfPeopleTest, PairsAreKeptNewestFirstAndShownWhenAllArePresent)
{
    const auto pair = [](int64_t a, int64_t b, double start) {
        return RemoteRoom::pair(a, b, std::nullopt, std::nullopt, Date { start });
    };
    const auto room
        = RemoteRoom::make({ 2, 0, 1 }, 3, 5, true, "r1", std::nullopt, std::nullopt, Date { 50 });

    // The room started at 50 and comes first. The three pairs from 10 are ordered by their slots,
    // higher first: (1, 2), then (1, 0), then (0, 1).
    people->applyRemotePairs({ pair(0, 1, 10), room, pair(1, 2, 10), pair(1, 0, 10) });
    EXPECT_EQ(people->remotePairs(),
        (std::vector<RemoteRoom> { room, pair(1, 2, 10), pair(1, 0, 10), pair(0, 1, 10) }));
    // Sorting before comparing is what makes this call silent. A comparison in the order of
    // arrival would report a change.
    people->applyRemotePairs({ pair(1, 2, 10), pair(0, 1, 10), room, pair(1, 0, 10) });
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "pairs" })) << "the same pairs in another order";

    // Presence is still unknown here, so everyone counts as present and the first entry in the
    // order is chosen.
    EXPECT_EQ(people->firstPresentPair(), room);
    // The room also needs slot 0, so it is passed over, and the newest entry whose people are all
    // present is (1, 2).
    people->setPresentSlots(std::set<int64_t> { 1, 2 });
    EXPECT_EQ(people->firstPresentPair(), pair(1, 2, 10));
    // An empty set means that nobody is there, unlike an unset one, which lets everyone count.
    people->setPresentSlots(std::set<int64_t> {});
    EXPECT_EQ(people->firstPresentPair(), std::nullopt);

    // Of a room only its first two people count as paired.
    EXPECT_TRUE(people->isInRemotePair(2));
    // The same three people with slot 0 moved to third place, where it no longer counts as paired.
    people->applyRemotePairs(
        { RemoteRoom::make({ 2, 1, 0 }, 3, 5, true, "r1", std::nullopt, std::nullopt, Date { 50 }) });
    EXPECT_FALSE(people->isInRemotePair(0));
    // A list without members must be handled before the first two are looked at.
    people->applyRemotePairs({ RemoteRoom::make({}, 0, 5, true, "r2", std::nullopt, std::nullopt, Date {}) });
    EXPECT_FALSE(people->isInRemotePair(0)) << "a session without members pairs nobody";
}

TEST(ShelfPeople, PairsSortNewestFirstThenByTheirSlotsAndStably)
{
    const Date t { 1000 };
    const Date later { 2000 };
    // The label plays no part in the order. It only marks the rooms, so that those with equal
    // times and slots can be told apart afterwards.
    auto room = [](int64_t a, int64_t b, Date start, const char* label) {
        return RemoteRoom::pair(a, b, std::nullopt, std::string(label), start);
    };
    struct Case {
        const char* name;
        std::vector<RemoteRoom> in;
        std::vector<std::string> order;
    };
    // Time is compared first: (0, 1) has the lowest slots but the later start, so it leads. Then 3
    // goes before 1, and with equal first slots 4 goes before 2. Full ties stay as they came,
    // which needs a stable sort.
    const Case cases[] = {
        { "higher first slot first", { room(1, 2, t, "x"), room(3, 0, t, "y") }, { "y", "x" } },
        { "then higher second slot", { room(1, 2, t, "x"), room(1, 4, t, "y") }, { "y", "x" } },
        { "newest first", { room(1, 2, t, "x"), room(3, 0, t, "y"), room(0, 1, later, "z") },
            { "z", "y", "x" } },
        { "equal keys keep their order", { room(1, 2, t, "x"), room(1, 2, t, "y"), room(1, 2, t, "z") },
            { "x", "y", "z" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> order;
        for (const auto& r : ShelfPeople::sortedPairs(c.in))
            order.push_back(*r.label);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(ShelfPeopleTest, OneTogetherRequestWaitsAtATime)
{
    // The return value tells whether the request was stored. A second one is refused while the
    // first waits, and does not replace it.
    EXPECT_TRUE(people->setPendingInvite({ .friendIndex = 1, .activity = vidar::TogetherActivity::coffee }));
    EXPECT_FALSE(people->setPendingInvite({ .friendIndex = 2, .activity = vidar::TogetherActivity::study }));
    EXPECT_EQ(people->pendingInvite()->friendIndex, 1);
    EXPECT_EQ(people->takePendingInvite(2), std::nullopt) << "another friend's answer takes nothing";
    // A matching answer hands the request over and removes it, so it cannot be taken twice.
    EXPECT_EQ(people->takePendingInvite(1)->activity, vidar::TogetherActivity::coffee);
    EXPECT_EQ(people->pendingInvite(), std::nullopt);
}

TEST_F(ShelfPeopleTest, TheOwnersRoomKeepsWhoIsInvited)
{
    people->addInvited({ 1 });
    EXPECT_EQ(people->ownerRoom(), std::nullopt) << "no room, nobody to invite";
    people->openOwnerRoom({ .activity = vidar::TogetherActivity::work,
        .topic = "курсач",
        .openDoor = false,
        .invited = { 0 } });
    // The room opened with 0 invited; adding 1 and 2 and dropping 0 leaves 1 and 2.
    people->addInvited({ 1, 2 });
    people->dropInvited(0);
    EXPECT_EQ(people->ownerRoom()->invited, (std::vector<int64_t> { 1, 2 }));
    // Closing returns the room it ends, so a caller can still read the topic after the shelf has
    // let go of it.
    EXPECT_EQ(people->closeOwnerRoom()->topic, "курсач");
    EXPECT_EQ(people->ownerRoom(), std::nullopt);
}

TEST_F(ShelfPeopleTest, AFriendRequestIsPendingUntilItEnds)
{
    people->requestFriend("@sam");
    // The first handle stays, and the observer is told that this request was not taken, which is
    // the "pending kept" line.
    people->requestFriend("@nina");
    EXPECT_EQ(people->pendingFriendHandle(), "@sam");
    // Ending a request either way frees the place, which is why the next requestFriend is
    // accepted. declineFriend is reported as a declined end.
    people->declineFriend();
    EXPECT_EQ(people->pendingFriendHandle(), std::nullopt);
    people->requestFriend("@nina");
    people->endFriendRequest(ShelfPeople::FriendRequestEnd::accepted);
    EXPECT_EQ(recorder->lines,
        (std::vector<std::string> { "pending", "pending kept", "declined", "pending", "accepted" }));
}

TEST_F(ShelfPeopleTest, UnlocksTellOnlyAChange)
{
    // Of these four calls just the first and the last change the set, which gives the two notices
    // below.
    people->unlock("lofi");
    people->unlock("lofi");
    people->setUnlocks({ "lofi" });
    people->setUnlocks({ "lofi", "coffee" });
    EXPECT_EQ(people->unlockedKeys(), (std::set<std::string> { "coffee", "lofi" }));
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "unlocks", "unlocks" }));
}

TEST_F(ShelfPeopleTest, AnOwnLookForASlotIsToldOnlyWhenItChanges)
{
    const auto look = vidar::OwnerAppearance::default_();
    // Silent calls surround the two that count: the same look again, a slot beyond the shelf, and
    // clearing slot 2, which has no look.
    people->setFriendAppearance(look, 1);
    people->setFriendAppearance(look, 1);
    people->setFriendAppearance(look, 5);
    people->clearFriendAppearance(2);
    people->clearFriendAppearance(1);
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "look 1", "no look 1" }));
    EXPECT_TRUE(people->friendAppearances().empty());
}

TEST_F(ShelfPeopleTest, TheListKeepsLooksByUserIdAndTellsOnlyAChange)
{
    const ShelfPeople::AddedFriendInput olga { "Оля", "olga", std::nullopt, {}, 3, "гуляет", true, user(9),
        false };
    const ShelfPeople::AddedFriendInput yan { "Ян", "yan", std::nullopt, {}, 4, "читает", false, std::nullopt,
        false };

    // The returned handles are those that were not in the list before, so olga is named here and
    // just yan in the next call.
    EXPECT_EQ(people->setListFriends({ olga }), (std::vector<std::string> { "olga" }));
    // The look is stored under the user id, not the position, so it survives the reordering that
    // follows.
    people->setListFriendAppearance(user(9), vidar::OwnerAppearance::default_());
    EXPECT_EQ(people->setListFriends({ yan, olga }), (std::vector<std::string> { "yan" }));
    EXPECT_EQ(people->addedFriends().at(1).appearance, vidar::OwnerAppearance::default_())
        << "the look follows the user id to its new place";
    // olga moved to second place in the list, so her index is 3 + 1 = 4, and yan took over 3.
    EXPECT_EQ(people->addedFriendIndex(user(9)), 4);
    EXPECT_EQ(people->listFriendIndex("yan"), 3);
    EXPECT_EQ(people->addedFriendUserId(4), user(9));

    auto botYan = yan;
    botYan.isBot = true;
    // Nobody is new and a differing bot flag does not count as a change, so the stored list stays
    // as it was and no notice is sent.
    EXPECT_TRUE(people->setListFriends({ botYan, olga }).empty());
    EXPECT_FALSE(people->addedFriends().at(0).isBot) << "the bot flag alone stores nothing";

    EXPECT_FALSE(people->removeListFriend("nobody"));
    EXPECT_TRUE(people->removeListFriend("yan"));
    // Removing yan moves olga up, so an index remembered from before a removal may point to
    // someone else.
    EXPECT_EQ(people->addedFriendIndex(user(9)), 3);
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "list", "list look 3", "list", "removed" }));
}

TEST_F(ShelfPeopleTest, AFriendKnownOnlyByHandleGetsAStableId)
{
    // The id is derived from the text exactly as given. "@sam" and "sam" give two ids, so callers
    // have to settle on one spelling of a handle.
    EXPECT_EQ(ShelfPeople::syntheticListFriendId("@sam"), ShelfPeople::syntheticListFriendId("@sam"));
    EXPECT_NE(ShelfPeople::syntheticListFriendId("@sam"), ShelfPeople::syntheticListFriendId("sam"));
    // The first 24 characters are the same even for an empty handle, which leaves the last 12
    // digits to tell friends apart.
    EXPECT_EQ(core::uppercaseString(ShelfPeople::syntheticListFriendId("")).substr(0, 24),
        "00000000-0000-4000-9000-");
}

TEST_F(ShelfPeopleTest, ANewNowStatusKeepsDoNotDisturbMoodAndRecentActivitiesInStep)
{
    people->setOwnerDND(true);
    // A first status under do-not-disturb carries it.
    people->applyOwnerNowStatus(nowStatus("gaming"));
    // An assertion that stops the test, since the next line reads through this optional.
    ASSERT_TRUE(people->owner().nowStatus->availability);
    EXPECT_EQ(people->owner().nowStatus->availability->key, "do_not_disturb");
    EXPECT_EQ(people->owner().status, "🎮 Gaming");
    // The newest activity goes to the front of a list that already has three starting entries.
    EXPECT_EQ(
        people->recentActivityKeys(), (std::vector<std::string> { "gaming", "working", "eating", "around" }));
    // Setting a now-status marks the profile as migrated, so reading it back later will not build
    // a status from the old text.
    EXPECT_TRUE(people->owner().nowMigrated);

    // An availability decides do-not-disturb.
    auto open = nowStatus("reading");
    open.availability = OwnerNowElement("available");
    open.mood = OwnerNowElement("sad");
    // This switches do-not-disturb off as part of the new status. Observers hear "owner now"
    // alone; there is no second "owner dnd" line below.
    people->applyOwnerNowStatus(open);
    EXPECT_FALSE(people->owner().dnd);
    EXPECT_EQ(people->ownerMood(), vidar::NowCatalog::moodBucket("sad"));
    EXPECT_EQ(people->recentActivityKeys().front(), "reading");
    // Gaming and reading now stand before the three starting entries, which makes five.
    EXPECT_EQ(people->recentActivityKeys().size(), 5u);

    people->applyOwnerNowStatus(open);
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "owner dnd", "owner now", "owner now" }))
        << "the same status again changes nothing";

    // Do-not-disturb writes itself into the stored availability and out again.
    people->setOwnerDND(true);
    EXPECT_EQ(people->owner().nowStatus->availability->key, "do_not_disturb");
    // Switching off removes the availability instead of bringing back the "available" that was
    // there before.
    people->setOwnerDND(false);
    EXPECT_EQ(people->owner().nowStatus->availability, std::nullopt);
    EXPECT_EQ(people->ownerActivityLine(), "📖 Reading");
}

TEST_F(ShelfPeopleTest, TheOwnersTextsAreNormalisedWhoeverSetsThem)
{
    struct Case {
        std::optional<std::string> typed;
        std::optional<std::string> handle;
    };
    // Spaces and leading at signs are stripped and one sign is put back, so "@@sam" and "sam" end
    // the same. If nothing remains, the handle is unset and not stored as a lone "@".
    const Case cases[] = {
        { "sam", "@sam" },
        { "   ", std::nullopt },
        { "@sam ", "@sam" },
        { "@@sam", "@sam" },
        { "@", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(none)"));
        EXPECT_EQ(ShelfPeople::normalizedHandle(c.typed), c.handle);
        // Some of these calls repeat the previous handle, yet each one sends a notice, unlike the
        // status and tagline setters below.
        people->setOwnerIdentity(" Сэм ", c.typed, { "Инди" });
        EXPECT_EQ(people->owner().handle, c.handle);
        EXPECT_EQ(people->owner().name, "Сэм");
    }
    // A blank text leaves the unset status unset, and the third call equals the second once
    // trimmed, so the three calls bring a single notice.
    people->setOwnerStatus("  ");
    people->setOwnerStatus(" на месте ");
    people->setOwnerStatus("на месте");
    EXPECT_EQ(people->owner().status, "на месте");
    people->setOwnerTagline(" Пишу код ");
    people->setOwnerTagline("Пишу код");

    OwnerProfileData server;
    server.name = "  Серверный ";
    server.handle = "server";
    server.tagline = "  ";
    // A whole profile goes through the same rules as single edits: the name is trimmed, the handle
    // gets its sign, and the blank tagline becomes unset.
    people->applyOwnerProfile(server);
    EXPECT_EQ(people->owner().name, "Серверный");
    EXPECT_EQ(people->owner().handle, "@server");
    EXPECT_EQ(people->owner().tagline, std::nullopt);

    // One line per case, counted from the table, so that adding a case does not break the expected
    // list.
    const std::vector<std::string> identities(std::size(cases), "owner identity");
    std::vector<std::string> expected = identities;
    expected.insert(expected.end(), { "owner status", "owner tagline", "owner profile, was Сэм" });
    EXPECT_EQ(recorder->lines, expected);
}

TEST_F(ShelfPeopleTest, AGoneObserverIsNotToldAndANewOneIsToldFromThen)
{
    // Created now but added after the first change, so what it records depends on when it was
    // added and not on when it was built.
    auto late = std::make_shared<Recorder>(*people);
    {
        // The pointer dies at the end of this block without the observer being removed, so the
        // next notice has to skip it.
        auto gone = std::make_shared<Recorder>(*people);
        people->addObserver(gone);
    }
    people->setPresentSlots(std::set<int64_t> { 0 });
    people->addObserver(late);
    // A second real change, which both living observers hear: the first then has two lines and the
    // late one has one.
    people->setPresentSlots(std::set<int64_t> { 1 });
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "present", "present" }));
    EXPECT_EQ(late->lines, (std::vector<std::string> { "present" }));
}

} // namespace shelf_people_test

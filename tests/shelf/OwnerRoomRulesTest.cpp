/*
 * Checks the rules for what an owner may put into a room: its topic, its first and later guests,
 * and the words shown for it. Texts are counted in characters as a reader sees them, not in bytes,
 * and guest lists keep the order in which they were asked for.
 */
#include "shelf/OwnerRoomRules.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(OwnerRoomRules, TopicsAreTrimmedAndCutAtSixtyCharacters)
{
    struct Case {
        std::optional<std::string> in, out;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { " \n\t ", std::nullopt },
        { "  курсач \n", "курсач" },
        { repeat("ж", 70), repeat("ж", 60) },
        // A flag is one character of two scalars.
        { repeat("🇷🇺", 61), repeat("🇷🇺", 60) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.value_or("none"));
        EXPECT_EQ(OwnerRoomRules::normalizedTopic(c.in), c.out);
    }
}

// In the first chooseMoreGuests call 0 is on the card, 2 is invited, 7 is no slot and 1 comes
// twice. That leaves 1, 3 and 4, and two free seats keep 1 and 3.
TEST(OwnerRoomRules, GuestsAreShelfSlotsOnceNotBusyAtMostFour)
{
    const auto busy = [](int64_t slot) { return slot == 4; };
    // With five slots, the second 3 is a repeat, 9 is out of range and 4 is busy.
    EXPECT_EQ(OwnerRoomRules::chooseGuests({ 3, 3, 9, 4, 0, 1, 2 }, 5, busy),
        (std::vector<int64_t> { 3, 0, 1, 2 }));
    // Both -1 and 5 fall outside 0 to 4. Five valid slots remain, and the limit of four drops the
    // last.
    EXPECT_EQ(OwnerRoomRules::chooseGuests({ -1, 5, 0, 1, 2, 3, 4 }, 5, [](int64_t) { return false; }),
        (std::vector<int64_t> { 0, 1, 2, 3 }));
    // More guests: not on the card, not invited, within the free seats.
    EXPECT_EQ(OwnerRoomRules::chooseMoreGuests({ 0, 1, 1, 2, 3, 4, 7 }, 5, { 5, 0 }, { 2 }, 2),
        (std::vector<int64_t> { 1, 3 }));
    EXPECT_TRUE(OwnerRoomRules::chooseMoreGuests({ 1, 2 }, 5, { 5, 0, 3, 4, 6 }, {}, 0).empty());
}

TEST(OwnerRoomRules, RoomWordsLongerThan22CharactersAreCutTo21AndAnEllipsis)
{
    EXPECT_EQ(OwnerRoomRules::cutWords(repeat("а", 22)), repeat("а", 22));
    EXPECT_EQ(OwnerRoomRules::cutWords(repeat("а", 23)), repeat("а", 21) + "…");
    EXPECT_EQ(OwnerRoomRules::cutWords(repeat("б", 30)), repeat("б", 21) + "…");
}

} // namespace

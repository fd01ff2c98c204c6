#include "shelf/TogetherSession.h"

#include "model/RemoteRoom.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vidar::Date;
using vidar::RemoteRoom;
using vidar::TogetherActivity;
using vidar::TogetherSession;
namespace TogetherText = vidar::TogetherText;

TEST(RemoteRoom, TheCountIsNeverBelowTheVisibleMembers)
{
    struct Case {
        std::optional<int64_t> count;
        int64_t stored;
    };
    for (const Case c : { Case { 2, 3 }, Case { std::nullopt, 3 }, Case { 5, 5 } }) {
        SCOPED_TRACE(c.stored);
        const auto room
            = RemoteRoom::make({ 1, 2, 3 }, c.count, 5, true, "r1", TogetherActivity::work, "x", {});
        EXPECT_EQ(room.count, c.stored);
        EXPECT_EQ(room.members, (std::vector<int64_t> { 1, 2, 3 }));
    }
    EXPECT_TRUE(RemoteRoom::make({ 1, 2 }, 4, 5, false, {}, {}, {}, {}).hasRoom());
    EXPECT_FALSE(RemoteRoom::make({ 1, 2 }, 5, 5, false, {}, {}, {}, {}).hasRoom());
}

TEST(RemoteRoom, APairIsTwoPeopleBehindAClosedDoorWithFiveSeats)
{
    const Date start { 1000 };
    EXPECT_EQ(RemoteRoom::pair(1, 4, TogetherActivity::study, std::nullopt, start),
        (RemoteRoom { .members = { 1, 4 },
            .count = 2,
            .cap = 5,
            .openDoor = false,
            .roomId = std::nullopt,
            .activity = TogetherActivity::study,
            .label = std::nullopt,
            .startedAt = start }));
    struct Case {
        std::vector<int64_t> members;
        int64_t a, b;
    };
    for (const auto& c : { Case { { 3, 1 }, 3, 1 }, Case { { 2 }, 2, 2 }, Case { {}, 0, 0 } }) {
        SCOPED_TRACE(c.members.size());
        const auto room = RemoteRoom::make(c.members, {}, 5, false, {}, {}, {}, {});
        EXPECT_EQ(room.a(), c.a);
        EXPECT_EQ(room.b(), c.b);
    }
}

TEST(TogetherSession, AFriendsSessionIsLoggedOnceAmongTheNewest24)
{
    TogetherSession session;
    const Date start = Date::fromUnixTime(90.7);
    EXPECT_EQ(TogetherSession::roomKey({ 3, 1 }, start), "1-3-90");
    EXPECT_FALSE(session.remoteRoomLogged({ 1, 3 }, start));
    EXPECT_TRUE(session.remoteRoomLogged({ 3, 1 }, start));
    // Without a start every showing is written.
    EXPECT_FALSE(session.remoteRoomLogged({ 1, 3 }, std::nullopt));
    EXPECT_FALSE(session.remoteRoomLogged({ 1, 3 }, std::nullopt));
    for (int i = 0; i < 24; ++i)
        EXPECT_FALSE(session.remoteRoomLogged({ 0, 1 }, Date::fromUnixTime(1000 + i)));
    EXPECT_EQ(session.loggedRooms().size(), 24u);
    EXPECT_FALSE(session.remoteRoomLogged({ 1, 3 }, start));
}

TEST(TogetherSession, TheEndTimerFiresOnceAndArmingAgainReplacesIt)
{
    test::VirtualTime time;
    TogetherSession session;
    int fired = 0;
    session.armEnd(24, [&] { ++fired; });
    session.armEnd(240, [&] { fired += 10; });
    time.advance(239);
    EXPECT_EQ(fired, 0);
    time.advance(1);
    EXPECT_EQ(fired, 10);
    session.armEnd(5, [&] { ++fired; });
    session.cancelEnd();
    EXPECT_FALSE(session.isEndArmed());
    time.advance(10);
    EXPECT_EQ(fired, 10);
}

TEST(TogetherSession, ThePairChoiceMarkIsClearedOnEveryWayOut)
{
    TogetherSession session;
    {
        auto choice = session.beginPairChoice();
        ASSERT_TRUE(choice);
        EXPECT_TRUE(session.reconcilingPairs());
        // A nested choice (the end of the shown pair calling it again) is refused.
        EXPECT_FALSE(session.beginPairChoice());
    }
    EXPECT_FALSE(session.reconcilingPairs());
    try {
        auto choice = session.beginPairChoice();
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(session.reconcilingPairs());
    EXPECT_TRUE(session.beginPairChoice());
}

TEST(TogetherText, TheTitleNamesEveryMemberAndThePhrase)
{
    const std::vector<std::string> names { "Аня", "Боря", "Вера", "", "" };
    struct Case {
        std::vector<int64_t> members;
        std::optional<std::string> phrase;
        std::string title;
    };
    const Case cases[] = {
        { { 5, 2 }, std::nullopt, "ты и Вера · вместе" },
        { { 5, 0, 1 }, "учитесь", "ты, Аня и Боря · учитесь" },
        { { 0 }, "кофе", "Аня · кофе" },
        { {}, std::nullopt, "ты · вместе" },
        // A list friend is no shelf slot: an empty name.
        { { 5, 7 }, std::nullopt, "ты и  · вместе" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(TogetherText::title(c.members, 5, names, c.phrase), c.title);
    }
}

TEST(TogetherText, RoomWordsAndTheTrafficLine)
{
    EXPECT_EQ(TogetherText::roomWords("  ", std::nullopt), "вместе");
    EXPECT_EQ(TogetherText::roomWords(" \nзубрим\t", TogetherActivity::study), "зубрим");
    EXPECT_EQ(TogetherText::roomWords(std::nullopt, TogetherActivity::study), "учиться");
    struct Case {
        double age;
        std::string line;
    };
    for (const auto& c : { Case { 59, "зашёл Аня · только что" }, Case { 60, "зашёл Аня · 1 мин назад" },
             Case { 899, "зашёл Аня · 14 мин назад" } }) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(TogetherText::trafficLine(true, "Аня", c.age), c.line);
    }
    EXPECT_EQ(TogetherText::trafficLine(false, "ты", 0), "вышел ты · только что");
}

} // namespace

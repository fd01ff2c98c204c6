#include "app/NotificationRelay.h"

#include "app/SystemNotificationSink.h"
#include "kit/headless/HeadlessNotificationCenter.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vidar::HistoryEntry;
using vidar::NotificationRelay;
using Kind = HistoryEntry::Kind;
using Note = NotificationRelay::Note;

const core::Uuid kEntryId = *core::parseUuid("0f8fad5b-d9cb-469f-a165-70867728950e");
const core::Uuid kFriendId = *core::parseUuid("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const std::string kEntryUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string kFriendUpper = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

HistoryEntry entry(Kind kind, std::string name = "Мира", int64_t slot = 2)
{
    HistoryEntry made { .kind = std::move(kind) };
    made.id = kEntryId;
    made.friendIndex = slot;
    made.name = std::move(name);
    return made;
}

TEST(NotificationRelay, BuildsTheNoteOfEachKind)
{
    struct Case {
        std::string label;
        HistoryEntry entry;
        std::optional<Note> note;
    };
    auto withUser = [](HistoryEntry e) {
        e.friendUserId = kFriendId;
        return e;
    };
    auto mine = [](HistoryEntry e) {
        e.mine = true;
        return e;
    };
    const std::string slot2 = "slot-2";
    const Case cases[] = {
        { "gesture", entry(Kind::gesture("👋", "машет")), Note { kEntryUpper, slot2, "Мира", "👋 машет" } },
        { "bubble by slot", entry(Kind::bubble("привет")), Note { "bubble-2", slot2, "Мира", "«привет»" } },
        { "bubble by user", withUser(entry(Kind::bubble("привет"))),
            Note { "bubble-" + kFriendUpper, kFriendUpper, "Мира", "«привет»" } },
        { "reaction", entry(Kind::reaction("🔥")), Note { kEntryUpper, slot2, "Мира", "🔥" } },
        { "together invite", entry(Kind::togetherInvite("кофе")),
            Note { kEntryUpper, slot2, "Мира", "зовёт: кофе", true, true } },
        { "friend request", entry(Kind::friendRequest("sam"), "Сэм", -1),
            Note { kEntryUpper, "slot--1", "@sam", "хочет дружить", true, true } },
        { "friend request with its @", entry(Kind::friendRequest("@sam"), "Сэм", -1),
            Note { kEntryUpper, "slot--1", "@sam", "хочет дружить", true, true } },
        { "friend request without handle", entry(Kind::friendRequest(""), "Сэм", -1),
            Note { kEntryUpper, "slot--1", "Сэм", "хочет дружить", true, true } },
        { "knock without topic", entry(Kind::roomKnock()),
            Note { kEntryUpper, slot2, "Мира", "стучится в твою комнату", true, true } },
        { "knock with topic", entry(Kind::roomKnock("код")),
            Note { kEntryUpper, slot2, "Мира", "стучится в комнату «код»", true, true } },
        { "joined by invite", entry(Kind::friendJoined("mira", true)),
            Note { kEntryUpper, slot2, "Мира", "пришёл по твоей ссылке" } },
        { "joined", entry(Kind::friendJoined("mira", false)),
            Note { kEntryUpper, slot2, "Мира", "теперь вы друзья" } },
        { "no name", entry(Kind::reaction("❤️"), ""), Note { kEntryUpper, slot2, "друг", "❤️" } },
        { "together", entry(Kind::together(2, "Мира")), std::nullopt },
        { "room", entry(Kind::room(std::nullopt, { 1, 2 }, { "А", "Б" })), std::nullopt },
        { "status", entry(Kind::statusChanged("☕", "кофе")), std::nullopt },
        { "reward", entry(Kind::rewardUnlocked("шапка")), std::nullopt },
        { "appeared", entry(Kind::appeared()), std::nullopt },
        { "the owner's own", mine(entry(Kind::bubble("привет"))), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NotificationRelay::note(c.entry), c.note);
    }
}

// A relay on the headless notification centre with settable gate answers; the gate's questions are
// recorded in the order asked.
struct Relay : test::VirtualTime {
    kit::HeadlessNotificationCenter center { queue };
    bool enabled { true };
    bool visible { false };
    bool silent { false };
    std::vector<std::string> asked;
    std::vector<std::string> lines;
    vidar::SystemNotificationSink* sink { nullptr };
    std::unique_ptr<NotificationRelay> relay;

    Relay()
    {
        auto made = std::make_unique<vidar::SystemNotificationSink>(
            &center, core::LogSink([this](const std::string& line) { lines.push_back(line); }));
        sink = made.get();
        relay = std::make_unique<NotificationRelay>(
            std::move(made),
            [this] {
                asked.push_back("enabled");
                return enabled;
            },
            [this] {
                asked.push_back("visible");
                return visible;
            },
            [this] {
                asked.push_back("silent");
                return silent;
            });
    }
};

TEST(NotificationRelay, TheGateIsAskedInOrderAndStopsAtTheFirstRefusal)
{
    struct Case {
        bool enabled, visible, silent;
        std::vector<std::string> asked;
        bool posted;
    };
    const Case cases[] = {
        { true, false, false, { "enabled", "visible", "silent" }, true },
        { false, false, false, { "enabled" }, false },
        { true, true, false, { "enabled", "visible" }, false },
        { true, false, true, { "enabled", "visible", "silent" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.asked));
        Relay r;
        r.enabled = c.enabled;
        r.visible = c.visible;
        r.silent = c.silent;
        r.relay->entryAdded(entry(Kind::reaction("🔥")));
        EXPECT_EQ(r.asked, c.asked);
        EXPECT_EQ(r.center.posted().size(), c.posted ? 1u : 0u);
        // Permission is asked only when a note is due.
        EXPECT_EQ(r.center.authorizationRequests().size(), c.posted ? 1u : 0u);
    }
}

TEST(NotificationRelay, AsksOnceAndPostsWithoutWaitingForTheAnswer)
{
    Relay r;
    r.center.setGrants(false);
    r.relay->entryAdded(entry(Kind::reaction("🔥")));
    // Posted before the permission's answer has come back.
    ASSERT_EQ(r.center.posted().size(), 1u);
    EXPECT_TRUE(r.lines.empty());
    r.queue.drain();
    EXPECT_EQ(r.lines, (std::vector<std::string> { "[notify] разрешение: отказано" }));

    r.relay->entryAdded(entry(Kind::reaction("❤️")));
    r.queue.drain();
    EXPECT_EQ(r.center.authorizationRequests().size(), 1u);
    EXPECT_EQ(r.center.posted().size(), 2u);

    const auto& request = r.center.posted().front();
    EXPECT_EQ(request.identifier, kEntryUpper);
    EXPECT_EQ(request.content.threadIdentifier, "slot-2");
    EXPECT_EQ(request.content.userInfo.at("opensHistory"), kit::NotificationUserInfoValue(false));

    r.center.setPostError("сервис недоступен");
    r.relay->entryAdded(entry(Kind::reaction("😂")));
    r.queue.drain();
    EXPECT_EQ(r.lines.back(), "[notify] отправка: сервис недоступен");
}

TEST(NotificationRelay, AFriendsNewerBubbleReplacesTheEarlierWhileReactionsStack)
{
    Relay r;
    r.relay->entryAdded(entry(Kind::bubble("раз")));
    r.relay->entryAdded(entry(Kind::bubble("два")));
    auto second = entry(Kind::reaction("🔥"));
    second.id = kFriendId;
    r.relay->entryAdded(entry(Kind::reaction("❤️")));
    r.relay->entryAdded(second);
    ASSERT_EQ(r.center.shown().size(), 3u);
    EXPECT_EQ(r.center.shown()[0].content.body, "«два»");
}

TEST(NotificationRelay, AClickTellsWhetherTheNoteOpensTheHistory)
{
    Relay r;
    std::vector<bool> opened;
    r.sink->onOpen = [&](bool opensHistory) { opened.push_back(opensHistory); };
    r.relay->entryAdded(entry(Kind::friendRequest("sam")));
    r.relay->entryAdded(entry(Kind::bubble("привет")));
    ASSERT_TRUE(r.center.click(kEntryUpper));
    ASSERT_TRUE(r.center.click("bubble-2"));
    // The click is handled in a task of its own on the main queue.
    EXPECT_TRUE(opened.empty());
    r.queue.drain();
    EXPECT_EQ(opened, (std::vector<bool> { true, false }));

    // A click that comes after the sink is gone finds nothing to call.
    r.relay->entryAdded(entry(Kind::friendRequest("sam")));
    ASSERT_TRUE(r.center.click(kEntryUpper));
    r.relay.reset();
    r.queue.drain();
    EXPECT_EQ(opened.size(), 2u);
}

TEST(NotificationRelay, WithoutAServiceTheStartSaysSoOnceAndNoMomentRepeatsIt)
{
    const std::string noService = vidar::SystemNotificationSink::kNoServiceLine;
    Relay r;
    r.center.setServiceAvailable(false);
    r.center.setPostError("org.freedesktop.DBus.Error.ServiceUnknown");
    r.sink->checkService();
    r.queue.drain();
    EXPECT_EQ(r.lines, (std::vector<std::string> { noService }));

    // Every moment is still tried, but nothing asks for a permission nobody can grant, and no failure
    // repeats the start's line.
    for (const char* emoji : { "🔥", "❤️", "😂" })
        r.relay->entryAdded(entry(Kind::reaction(emoji)));
    r.queue.drain();
    EXPECT_EQ(r.center.posted().size(), 3u);
    EXPECT_TRUE(r.center.authorizationRequests().empty());
    EXPECT_EQ(r.lines, (std::vector<std::string> { noService }));

    // A service started later shows the next moment; from then on a failure is said, once until a note
    // gets through again.
    r.center.setPostError(std::nullopt);
    r.relay->entryAdded(entry(Kind::reaction("👋")));
    r.queue.drain();
    EXPECT_EQ(r.center.shown().size(), 1u);
    r.center.setPostError("сервис пропал");
    r.relay->entryAdded(entry(Kind::reaction("🌙")));
    r.relay->entryAdded(entry(Kind::reaction("⭐")));
    r.queue.drain();
    EXPECT_EQ(r.lines,
        (std::vector<std::string> {
            noService, "[notify] разрешение: дано", "[notify] отправка: сервис пропал" }));
    EXPECT_EQ(r.center.authorizationRequests().size(), 1u);
    r.center.setPostError(std::nullopt);
    r.relay->entryAdded(entry(Kind::reaction("🌞")));
    r.center.setPostError("снова");
    r.relay->entryAdded(entry(Kind::reaction("🌧")));
    r.queue.drain();
    EXPECT_EQ(r.lines.back(), "[notify] отправка: снова");
    EXPECT_EQ(r.lines.size(), 4u);
}

TEST(SystemNotificationSink, WithoutACentreNothingIsAskedOrPosted)
{
    test::VirtualTime time;
    vidar::SystemNotificationSink sink(nullptr, core::LogSink([](const std::string&) { FAIL(); }));
    EXPECT_FALSE(sink.hasCenter());
    sink.authorizeIfNeeded();
    sink.post(Note { "id", "slot-1", "Мира", "🔥" });
    EXPECT_FALSE(sink.asked());
}

} // namespace

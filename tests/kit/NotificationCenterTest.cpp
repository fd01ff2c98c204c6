/*
 * Drives the headless notification centre through a hand-run main queue. Answers to added requests
 * and to authorisation wait until the queue is drained, while the lists of posted and shown
 * requests and the replies to clicks are read straight from the centre. The tests add, replace,
 * fail and click notifications and compare those lists with what came back through the callbacks.
 */
#include "kit/headless/HeadlessNotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using kit::NotificationRequest;

namespace {

NotificationRequest note(std::string identifier, std::string body, bool opensHistory = false)
{
    return { std::move(identifier),
        { "Сэм", std::move(body), "slot-0", false, { { "opensHistory", opensHistory } } } };
}

struct Fixture {
    // Members are built in this order: the queue needs the clock and the centre needs the queue.
    core::ManualMediaClock clock { 0.0 };
    core::ManualMainQueue queue { clock };
    kit::HeadlessNotificationCenter center { queue };
};

} // namespace

TEST(HeadlessNotificationCenter, ReplacesByIdentifierAndAnswersLater)
{
    Fixture f;
    std::vector<std::optional<std::string>> answers;
    auto answer = [&](std::optional<std::string> error) { answers.push_back(error); };
    f.center.add(note("bubble-2", "«раз»"), answer);
    f.center.add(note("bubble-2", "«два»"), answer);
    f.center.add(note("r1", "❤️"), answer);
    EXPECT_TRUE(answers.empty());
    f.queue.drain();
    EXPECT_EQ(
        answers, (std::vector<std::optional<std::string>> { std::nullopt, std::nullopt, std::nullopt }));
    // Three adds under two identifiers: posted() counts all three, while in shown() the second
    // "bubble-2" takes the place of the first, leaving two.
    EXPECT_EQ(f.center.posted().size(), 3u);
    ASSERT_EQ(f.center.shown().size(), 2u);
    EXPECT_EQ(f.center.shown()[0].content.body, "«два»");

    f.center.setPostError("нет сервера");
    f.center.add(note("r2", "🔥"), answer);
    f.queue.drain();
    EXPECT_EQ(answers.back(), std::optional<std::string>("нет сервера"));
    // A post that fails is answered with the error and is not shown, so the count stays at two.
    EXPECT_EQ(f.center.shown().size(), 2u);
}

TEST(HeadlessNotificationCenter, AClickHandsBackTheRequestOnce)
{
    Fixture f;
    std::vector<kit::NotificationResponse> responses;
    f.center.onResponse = [&](const kit::NotificationResponse& response) { responses.push_back(response); };
    const auto knock = note("K", "стучится в твою комнату", true);
    f.center.add(knock, {});
    EXPECT_TRUE(f.center.click("K"));
    // The first click used the notification up, so this one finds nothing, just like an unknown
    // identifier.
    EXPECT_FALSE(f.center.click("K"));
    EXPECT_FALSE(f.center.click("none"));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].request, knock);

    std::optional<bool> granted;
    f.center.setGrants(false);
    f.center.requestAuthorization({}, [&](bool answer, std::optional<std::string>) { granted = answer; });
    f.queue.drain();
    EXPECT_EQ(granted, std::optional<bool>(false));
    EXPECT_EQ(f.center.authorizationRequests().size(), 1u);
}

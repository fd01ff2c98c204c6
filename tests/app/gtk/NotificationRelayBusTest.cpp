#include "FakeNotificationServer.h"
#include "app/NotificationRelay.h"
#include "app/SystemNotificationSink.h"
#include "kit/gtk/FreedesktopNotificationCenter.h"
#include "kit/gtk/GlibMainQueue.h"
#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using test::FakeNotificationServer;

// The shelf, the relay and the desktop's notification centre as the program joins them, with a fake
// notification server on a private session bus (dbus-run-session) in place of the desktop's.
class NotificationRelayBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
        busLock.emplace();
        ASSERT_TRUE(busLock->isHeld());
        core::MainQueue::setMain(&queue);
    }
    void TearDown() override
    {
        relay.reset();
        scene.reset();
        center.reset();
        core::MainQueue::setMain(nullptr);
        busLock.reset();
    }

    // The program's own joining: the sink checks for the service first, as the launch does.
    void start()
    {
        auto created = kit::FreedesktopNotificationCenter::create("Vidar", "org.vidar.Vidar");
        ASSERT_TRUE(created.has_value()) << created.error();
        center = std::move(*created);
        scene = vidar::ShelfSceneView::create(
            5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
        std::vector<vidar::ShelfSceneView::CardState> states;
        for (const char* name : { "Аня", "<b>Крис</b> & Co", "Мия", "Лев", "Тэо" })
            states.push_back(
                vidar::ShelfSceneView::CardState { .name = name, .mode = vidar::VitalMode::awake(1) });
        scene->apply(states);

        auto sink = std::make_unique<vidar::SystemNotificationSink>(
            center.get(), core::LogSink([this](const std::string& line) { lines.push_back(line); }));
        sink->checkService();
        sink->onOpen = [this](bool opensHistory) {
            clicked = opensHistory;
            if (opensHistory)
                scene->openHistory();
        };
        relay = std::make_unique<vidar::NotificationRelay>(
            std::move(sink), [] { return true; }, [this] { return shelfVisible; }, [] { return false; });
        scene->onKnock = [this](const vidar::HistoryEntry& entry) { relay->entryAdded(entry); };
    }

    std::vector<FakeNotificationServer::Notification> waitForNotifications(
        const FakeNotificationServer& server, size_t count)
    {
        EXPECT_TRUE(queue.runUntil([&] { return server.notifications().size() >= count; }, test::kPatience));
        return server.notifications();
    }

    std::optional<test::NotificationServerLock> busLock;
    kit::GlibMainQueue queue;
    std::unique_ptr<kit::FreedesktopNotificationCenter> center;
    std::shared_ptr<vidar::ShelfSceneView> scene;
    std::unique_ptr<vidar::NotificationRelay> relay;
    bool shelfVisible { false };
    std::optional<bool> clicked;
    std::vector<std::string> lines;
};

TEST_F(NotificationRelayBusTest, ATouchWhileTheShelfIsHiddenPostsOneEscapedNotification)
{
    FakeNotificationServer server({ "actions", "body", "body-markup" });
    ASSERT_TRUE(server.isRunning());
    start();

    scene->receiveBubble(1, "<i>привет</i> & пока");
    const auto shown = waitForNotifications(server, 1);
    ASSERT_EQ(shown.size(), 1u);
    // The name is a plain summary; the body is markup for this server, so the friend's text is escaped.
    EXPECT_EQ(shown[0].summary, "<b>Крис</b> & Co");
    EXPECT_EQ(shown[0].body, "«&lt;i&gt;привет&lt;/i&gt; &amp; пока»");

    // With the shelf in sight nothing more is posted. The bus keeps one sender's messages in order, so a
    // touch that comes once the shelf is away again is the next notification the server sees.
    shelfVisible = true;
    scene->receiveReaction(2, "🔥");
    shelfVisible = false;
    scene->receiveBubble(3, "потом");
    const auto next = waitForNotifications(server, 2);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[1].summary, "Лев");
    EXPECT_EQ(next[1].body, "«потом»");
}

TEST_F(NotificationRelayBusTest, AClickOnAKnockOpensTheHistory)
{
    FakeNotificationServer server({ "actions", "body" });
    ASSERT_TRUE(server.isRunning());
    start();

    vidar::HistoryEntry knock { .kind = vidar::HistoryEntry::Kind::roomKnock("код") };
    knock.id = core::randomUuid();
    knock.friendIndex = 3;
    knock.name = "Лев";
    relay->entryAdded(knock);
    const auto shown = waitForNotifications(server, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].body, "стучится в комнату «код»");

    server.invokeAction(shown[0].id, "default");
    ASSERT_TRUE(queue.runUntil([&] { return clicked.has_value(); }, test::kPatience));
    EXPECT_TRUE(*clicked);
    EXPECT_TRUE(scene->panels().historyPanel->isShown());
}

TEST_F(NotificationRelayBusTest, ABusWithoutTheServiceIsNamedOnceAndALaterServiceIsUsed)
{
    // Nobody owns the notification name and no service file starts one on the private bus.
    start();
    const std::string noService = vidar::SystemNotificationSink::kNoServiceLine;
    ASSERT_TRUE(queue.runUntil([&] { return !lines.empty(); }, test::kPatience));
    EXPECT_EQ(lines, (std::vector<std::string> { noService }));

    // A day of moments while the shelf is hidden: each is tried, and none says more. The bus answers
    // one connection's calls in order, so once a question asked after them is answered, so are they.
    scene->receiveReaction(0, "🔥");
    scene->receiveBubble(2, "ты тут?");
    scene->receiveReaction(3, "❤️");
    std::optional<bool> available;
    center->checkService([&](bool answer) { available = answer; });
    ASSERT_TRUE(queue.runUntil([&] { return available.has_value(); }, test::kPatience));
    EXPECT_FALSE(*available);
    EXPECT_EQ(lines, (std::vector<std::string> { noService }));

    // A notification service comes up: the next moment is shown, and nothing is said of it either.
    FakeNotificationServer server({ "actions", "body" });
    ASSERT_TRUE(server.isRunning());
    scene->receiveBubble(4, "привет");
    const auto shown = waitForNotifications(server, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].body, "«привет»");
    available.reset();
    center->checkService([&](bool answer) { available = answer; });
    ASSERT_TRUE(queue.runUntil([&] { return available.has_value(); }, test::kPatience));
    EXPECT_EQ(lines, (std::vector<std::string> { noService }));
}

} // namespace

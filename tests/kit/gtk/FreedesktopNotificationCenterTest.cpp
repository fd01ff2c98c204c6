#include "kit/gtk/FreedesktopNotificationCenter.h"

#include "FakeNotificationServer.h"
#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/Handles.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using kit::NotificationRequest;
using test::FakeNotificationServer;

namespace {

NotificationRequest request(std::string identifier, std::string title, std::string body, bool sound = false,
    bool opensHistory = false)
{
    return { std::move(identifier),
        { std::move(title), std::move(body), "slot-2", sound, { { "opensHistory", opensHistory } } } };
}

// A private session bus (dbus-run-session) with a fake notification server on it; no display needed.
class FreedesktopNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
        busLock.emplace();
        ASSERT_TRUE(busLock->isHeld());
        core::MainQueue::setMain(&queue);
        auto created = kit::FreedesktopNotificationCenter::create("Vidar", "org.vidar.Vidar");
        ASSERT_TRUE(created.has_value()) << created.error();
        center = std::move(*created);
        center->onResponse
            = [this](const kit::NotificationResponse& response) { responses.push_back(response); };
    }
    void TearDown() override
    {
        center.reset();
        core::MainQueue::setMain(nullptr);
        busLock.reset();
    }

    // Posts and waits for the answer: none when it was shown, else the error text.
    std::optional<std::string> post(const NotificationRequest& posted)
    {
        bool done = false;
        std::optional<std::string> error;
        center->add(posted, [&](std::optional<std::string> result) {
            error = std::move(result);
            done = true;
        });
        EXPECT_TRUE(queue.runUntil([&] { return done; }, test::kPatience));
        return error;
    }

    std::optional<test::NotificationServerLock> busLock;
    kit::GlibMainQueue queue;
    std::unique_ptr<kit::FreedesktopNotificationCenter> center;
    std::vector<kit::NotificationResponse> responses;
};

TEST_F(FreedesktopNotificationCenterTest, AuthorisationIsGrantedLaterNotInsideTheCall)
{
    std::optional<bool> granted;
    center->requestAuthorization({}, [&](bool answer, std::optional<std::string> error) {
        EXPECT_FALSE(error.has_value());
        granted = answer;
    });
    EXPECT_FALSE(granted.has_value());
    ASSERT_TRUE(queue.runUntil([&] { return granted.has_value(); }, test::kPatience));
    EXPECT_TRUE(*granted);
}

TEST_F(FreedesktopNotificationCenterTest, TitleGoesPlainAndTheBodyIsEscapedOnlyForServersThatReadMarkup)
{
    struct Case {
        std::vector<std::string> capabilities;
        std::string body;
    };
    const std::string title = "<b>Сэм</b> & co";
    const std::string body = "«<i>кофе</i>?» 1 < 2 & \"да\"";
    const Case cases[] = {
        { { "actions", "body", "body-markup" }, "«&lt;i&gt;кофе&lt;/i&gt;?» 1 &lt; 2 &amp; &quot;да&quot;" },
        { { "actions", "body" }, body },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.size());
        // A new centre for each server, as capabilities are asked once per server.
        FakeNotificationServer server(c.capabilities);
        ASSERT_TRUE(server.isRunning());
        auto created = kit::FreedesktopNotificationCenter::create("Vidar", "org.vidar.Vidar");
        ASSERT_TRUE(created.has_value());
        center = std::move(*created);
        ASSERT_EQ(post(request("A", title, body, true)), std::nullopt);
        const auto shown = server.notifications();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].summary, title);
        EXPECT_EQ(shown[0].body, c.body);
        EXPECT_EQ(shown[0].applicationName, "Vidar");
        EXPECT_EQ(shown[0].replacesId, 0u);
        EXPECT_EQ(shown[0].actions, (std::vector<std::string> { "default", "Открыть" }));
        EXPECT_EQ(shown[0].hints,
            (std::map<std::string, std::string> {
                { "desktop-entry", "org.vidar.Vidar" }, { "sound-name", "message-new-instant" } }));
        center.reset();
    }
}

TEST_F(FreedesktopNotificationCenterTest, SilentNotesAskForSilenceAndBrokenTextStillGoesOut)
{
    FakeNotificationServer server({ "body", "body-markup" });
    ASSERT_TRUE(server.isRunning());
    // A name cut inside a character, as text from outside may arrive.
    ASSERT_EQ(post(request("B", "Сэ\xD0", "ок")), std::nullopt);
    const auto shown = server.notifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(g_utf8_validate(shown[0].summary.c_str(), -1, nullptr));
    EXPECT_EQ(shown[0].summary.substr(0, 4), "Сэ");
    EXPECT_EQ(shown[0].hints.at("suppress-sound"), "true");
    EXPECT_EQ(shown[0].hints.count("sound-name"), 0u);
}

TEST_F(FreedesktopNotificationCenterTest, TheSameIdentifierReplacesTheNotificationStillShown)
{
    FakeNotificationServer server({ "body" });
    ASSERT_TRUE(server.isRunning());
    ASSERT_EQ(post(request("bubble-2", "Сэм", "«раз»")), std::nullopt);
    ASSERT_EQ(post(request("bubble-2", "Сэм", "«два»")), std::nullopt);
    ASSERT_EQ(post(request("reaction-1", "Сэм", "❤️")), std::nullopt);
    auto shown = server.notifications();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].replacesId, shown[0].id);
    EXPECT_EQ(shown[1].id, shown[0].id);
    EXPECT_EQ(shown[2].replacesId, 0u);
    EXPECT_NE(shown[2].id, shown[0].id);

    // Once the server has closed it, the identifier starts a new notification.
    server.close(shown[0].id, 2);
    // A round trip to the server after the signal: by its answer the signal has been handled.
    ASSERT_EQ(post(request("other", "x", "y")), std::nullopt);
    ASSERT_EQ(post(request("bubble-2", "Сэм", "«три»")), std::nullopt);
    shown = server.notifications();
    EXPECT_EQ(shown.back().replacesId, 0u);
}

TEST_F(FreedesktopNotificationCenterTest, AClickComesBackWithTheWholeRequest)
{
    FakeNotificationServer server({ "actions", "body" });
    ASSERT_TRUE(server.isRunning());
    const auto knock = request("4C7F", "@sam", "хочет дружить", true, true);
    ASSERT_EQ(post(knock), std::nullopt);
    ASSERT_EQ(post(request("other", "Сэм", "❤️")), std::nullopt);
    const auto shown = server.notifications();
    ASSERT_EQ(shown.size(), 2u);

    // Another action than the click on the notification itself is not a response.
    server.invokeAction(shown[0].id, "dismiss");
    server.invokeAction(shown[0].id, "default");
    ASSERT_TRUE(queue.runUntil([&] { return !responses.empty(); }, test::kPatience));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].request, knock);
    EXPECT_EQ(std::get<bool>(responses[0].request.content.userInfo.at("opensHistory")), true);
}

TEST_F(FreedesktopNotificationCenterTest, OnlyTheServerItselfIsBelievedAboutClicks)
{
    FakeNotificationServer server({ "actions", "body" });
    ASSERT_TRUE(server.isRunning());
    ASSERT_EQ(post(request("4C7F", "@sam", "хочет дружить", true, true)), std::nullopt);
    const uint32_t id = server.notifications().at(0).id;

    // Another program on the bus sends the same signal from its own connection.
    GError* error = nullptr;
    const kit::GObjectHandle<GDBusConnection> other(
        g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error));
    ASSERT_NE(other, nullptr);
    g_dbus_connection_emit_signal(other.get(), nullptr, "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(other.get(), nullptr, nullptr);
    // The real click, sent after the false one, is the first that counts.
    server.invokeAction(id, "default");
    ASSERT_TRUE(queue.runUntil([&] { return !responses.empty(); }, test::kPatience));
    // Let anything else that arrived be handled.
    ASSERT_EQ(post(request("other", "x", "y")), std::nullopt);
    EXPECT_EQ(responses.size(), 1u);
    g_dbus_connection_close_sync(other.get(), nullptr, nullptr);
}

TEST_F(FreedesktopNotificationCenterTest, WithoutAServerPostingReportsAnError)
{
    // Nobody owns the name and no service file starts one on the private bus.
    const auto error = post(request("A", "Сэм", "❤️"));
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
}

TEST_F(FreedesktopNotificationCenterTest, NothingArrivesAfterTheCentreIsGone)
{
    FakeNotificationServer server({ "actions", "body" });
    ASSERT_TRUE(server.isRunning());
    ASSERT_EQ(post(request("A", "Сэм", "❤️")), std::nullopt);
    bool answered = false;
    center->add(request("B", "Сэм", "🔥"), [&](std::optional<std::string>) { answered = true; });
    center.reset();
    // The server still shows it and answers; the answer finds nobody, and neither does a click.
    ASSERT_TRUE(queue.runUntil([&] { return server.notifications().size() == 2; }, test::kPatience));
    server.invokeAction(server.notifications().at(1).id, "default");
    // Answers come in order on the one connection: once a new centre's post is answered, the old
    // answer and the click have been handled too.
    auto created = kit::FreedesktopNotificationCenter::create("Vidar", "org.vidar.Vidar");
    ASSERT_TRUE(created.has_value());
    center = std::move(*created);
    ASSERT_EQ(post(request("C", "Сэм", "👋")), std::nullopt);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(responses.empty());
}

} // namespace

#include "kit/gtk/ApplicationInstance.h"

#include "ProcessSupport.h"
#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/Handles.h"
#include "kit/gtk/ProcessRelauncher.h"
#include "support/Patience.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The test process is the program's first instance on a private session bus; the second launches are
// the probe, a process of its own. No display needed.
class ApplicationInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
        core::MainQueue::setMain(&queue);
        static int s_serial = 0;
        applicationId
            = "org.vidar.KitTest.Pid" + std::to_string(::getpid()) + "N" + std::to_string(++s_serial);
    }
    void TearDown() override { core::MainQueue::setMain(nullptr); }

    std::optional<int> secondLaunch(const std::vector<std::string>& urls)
    {
        std::vector<std::string> argv { KIT_INSTANCE_PROBE, applicationId };
        argv.insert(argv.end(), urls.begin(), urls.end());
        return test::runProcess(queue, argv, kit::ProcessRelauncher::currentEnvironment());
    }

    kit::GlibMainQueue queue;
    std::string applicationId;
};

TEST_F(ApplicationInstanceTest, ASecondLaunchHandsItsURLToTheFirstAndExits)
{
    auto registration = kit::ApplicationInstance::registerInstance(applicationId, {});
    ASSERT_TRUE(registration.has_value()) << registration.error();
    ASSERT_EQ(registration->role, kit::ApplicationInstance::Role::primary);
    EXPECT_TRUE(registration->instance->isOnSessionBus());
    std::vector<std::string> opened;
    registration->instance->onOpenURL = [&](const std::string& url) { opened.push_back(url); };

    // Codes are case-sensitive and links may carry more: all of it arrives as it was given.
    const std::vector<std::string> urls { "vidar://join/Ab3dEf",
        "https://vidar.example/join/Ab3dEf?from=chat#top" };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(secondLaunch({ url }), 0);
    }
    ASSERT_TRUE(queue.runUntil([&] { return opened.size() == urls.size(); }, test::kPatience))
        << opened.size();
    EXPECT_EQ(opened, urls);
}

TEST_F(ApplicationInstanceTest, WithoutAFirstInstanceTheLaunchIsTheInstance)
{
    EXPECT_EQ(secondLaunch({ "vidar://join/Ab3dEf" }), 3);
    // And gave the name up when it exited: this process takes it now.
    auto registration = kit::ApplicationInstance::registerInstance(applicationId, {});
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->role, kit::ApplicationInstance::Role::primary);
}

TEST_F(ApplicationInstanceTest, TheFirstLaunchsOwnURLArrivesOnceTheLoopRuns)
{
    auto registration = kit::ApplicationInstance::registerInstance(applicationId, { "vidar://join/Ab3dEf" });
    ASSERT_TRUE(registration.has_value());
    ASSERT_EQ(registration->role, kit::ApplicationInstance::Role::primary);
    std::vector<std::string> opened;
    // Set after registering, as the program does while it starts.
    registration->instance->onOpenURL = [&](const std::string& url) { opened.push_back(url); };
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(queue.runUntil([&] { return !opened.empty(); }, test::kPatience));
    EXPECT_EQ(opened, (std::vector<std::string> { "vidar://join/Ab3dEf" }));
}

TEST_F(ApplicationInstanceTest, AnInstanceThatGoesLetsTheNextLaunchBeTheInstance)
{
    {
        auto registration = kit::ApplicationInstance::registerInstance(applicationId, {});
        ASSERT_TRUE(registration.has_value());
        ASSERT_EQ(registration->role, kit::ApplicationInstance::Role::primary);
    }
    EXPECT_EQ(secondLaunch({}), 3);
}

// Whether the bus names an owner of `name`, asked on a connection of its own: what a process just
// launched would be told, whatever this process's connection still has to send.
bool nameHasOwnerSeenFromOutside(const std::string& name)
{
    kit::GlibError error;
    kit::GMemory<char> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!address) {
        ADD_FAILURE() << error.message();
        return true;
    }
    kit::GObjectHandle<GDBusConnection> outside(g_dbus_connection_new_for_address_sync(address.get(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    if (!outside) {
        ADD_FAILURE() << error.message();
        return true;
    }
    GVariant* reply = g_dbus_connection_call_sync(outside.get(), "org.freedesktop.DBus",
        "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out());
    if (!reply) {
        ADD_FAILURE() << error.message();
        return true;
    }
    gboolean owned = TRUE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

TEST_F(ApplicationInstanceTest, AnInstanceGivesItsNameUpBeforeItIsGone)
{
    {
        auto registration = kit::ApplicationInstance::registerInstance(applicationId, {});
        ASSERT_TRUE(registration.has_value()) << registration.error();
        ASSERT_EQ(registration->role, kit::ApplicationInstance::Role::primary);
        ASSERT_TRUE(nameHasOwnerSeenFromOutside(applicationId));
    }
    // A relaunch starts the next process right here: it must find the name free.
    EXPECT_FALSE(nameHasOwnerSeenFromOutside(applicationId));
}

TEST_F(ApplicationInstanceTest, RefusesAnInvalidIdentifier)
{
    auto registration = kit::ApplicationInstance::registerInstance("not an id", {});
    ASSERT_FALSE(registration.has_value());
    EXPECT_NE(registration.error().find("[app]"), std::string::npos);
}

} // namespace

#pragma once

#include "live/LiveLifeAdapter.h"
#include "live/LiveTestSupport.h"
#include "live/RecordingShelf.h"
#include "model/UserProfileStore.h"
#include "net/RealtimeTransport.h"
#include "net/TokenStore.h"
#include "support/TestOutput.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace test {

// The live adapter against the loopback backend, on a recording shelf, with its outcomes and log lines kept.
class LiveAdapterFixture : public test::LiveTest {
protected:
    ~LiveAdapterFixture() override
    {
        // Ends the realtime loop before the server goes.
        if (adapter && adapter->ws())
            adapter->ws()->stop();
        adapter.reset();
        time.queue.drain();
    }

    vidar::BackendConfig config(bool withCredentials = false) const
    {
        vidar::BackendConfig made;
        made.backend = vidar::Backend::live;
        made.apiBaseURL = *vidar::Url::parse(server.baseURL());
        made.wsURL = *vidar::Url::parse(server.wsURL());
        made.stateDir = dir.path();
        if (withCredentials) {
            made.devEmail = "owner@example.com";
            made.devPassword = "secret";
        }
        return made;
    }

    // A session the previous run left behind.
    void storeSession()
    {
        const auto tokens = server.signIn(owner);
        std::ofstream(dir / "session.json") << vidar::StoredSession { .accessToken = tokens.accessToken,
            .refreshToken = tokens.refreshToken,
            .accountId = tokens.accountId,
            .deviceId = tokens.deviceId }
                                                   .toJSON();
    }

    std::shared_ptr<vidar::ShelfPeople> followed(std::shared_ptr<vidar::ShelfPeople> made)
    {
        shelf->follow(made);
        return made;
    }

    // The adapter on this test's shelf, its three outcomes counted; `withLogin` sets the sign-in outcome.
    void makeAdapter(vidar::BackendConfig made, bool withLogin = true)
    {
        adapter = vidar::LiveLifeAdapter::create(people, std::weak_ptr<vidar::LiveScene>(shelf), store,
            std::move(made), 5,
            vidar::LiveLifeAdapter::Dependencies {
                .http = transport,
                .realtime = std::make_shared<vidar::BeastRealtimeTransport>(),
                .keyring = {},
                .hostName = "test-host",
                .sensor = std::nullopt,
                .log = log,
                .environment = [this] { return environment; },
            });
        adapter->onReady = [this] { outcomes.push_back("ready"); };
        adapter->onNeedsOnboarding = [this] { outcomes.push_back("onboarding"); };
        if (withLogin)
            adapter->onNeedsLogin = [this] { outcomes.push_back("login"); };
    }

    void finish(core::Task<void> task)
    {
        task.start();
        ASSERT_TRUE(waitUntil([&] { return task.isDone(); })) << "task did not finish";
    }

    bool logged(const std::string& line) const { return std::ranges::find(logs, line) != logs.end(); }
    bool loggedStart(const std::string& start) const
    {
        return std::ranges::any_of(logs, [&](const std::string& line) { return line.starts_with(start); });
    }
    bool waitForOutcome()
    {
        return waitUntil([&] { return !outcomes.empty(); });
    }

    // Starts the adapter on a restored session and waits for the transport's first roster.
    void startSignedIn()
    {
        storeSession();
        makeAdapter(config());
        ASSERT_TRUE(waitForOutcome());
        ASSERT_TRUE(adapter->transportStarted());
        ASSERT_TRUE(waitUntil([&] { return server.openWebSockets() == 1; }));
        // The greeting is over: the channel has had its "ready" and its resume.
        ASSERT_TRUE(waitUntil([&] { return loggedStart("[live] resumeComplete"); }));
        ASSERT_TRUE(settle());
    }

    test::TempDir dir { "vidar-live-adapter" };
    std::shared_ptr<test::RecordingShelf> shelf { std::make_shared<test::RecordingShelf>() };
    // The people the adapter writes, followed by the recording shelf.
    std::shared_ptr<vidar::ShelfPeople> people { followed(vidar::ShelfPeople::create(5, {})) };
    vidar::UserProfileStore store { dir / "profile.json", core::LogSink {} };
    std::shared_ptr<vidar::LiveLifeAdapter> adapter;
    std::vector<std::string> outcomes;
    // What the development triggers read.
    vidar::BackendConfig::Environment environment;
};

} // namespace test

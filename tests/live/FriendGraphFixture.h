#pragma once

#include "live/FriendGraphCoordinator.h"
#include "live/GraphReconciler.h"
#include "live/IdentityMap.h"
#include "live/LiveTestSupport.h"
#include "live/RecordingShelf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace test {

// The friend graph wired as the live transport wires it: the roster reconciler seats the identity map and
// hands every roster to the coordinator, the coordinator's roster reloads go to the reconciler, and the
// recording shelf's friend callbacks reach the coordinator. Only the coordinator's lines reach `logs`.
class FriendGraphTest : public LiveTest {
protected:
    void make(int64_t cardCount = 3)
    {
        cards = cardCount;
        identity = std::make_shared<vidar::IdentityMap>(cardCount, std::nullopt);
        people = vidar::ShelfPeople::create(cardCount, {});
        shelf->follow(people);
        reconciler = vidar::GraphReconciler::create(api, identity, people, cardCount, core::LogSink {});
        friends = vidar::FriendGraphCoordinator::create(
            api, identity, shelf, people, cardCount,
            [weak = std::weak_ptr<vidar::GraphReconciler>(reconciler)] {
                if (auto reconciler = weak.lock())
                    reconciler->requestRosterRefresh();
            },
            log);
        reconciler->onRoster = [this](const vidar::WireRoster& roster) {
            ++rosters;
            if (friends)
                friends->ingest(roster);
        };
        vidar::FriendGraphCoordinator::bindShelf(*shelf, friends);
    }

    // One roster fetch and its ingest; with `settleAfter`, also whatever that starts (appearance fetches).
    void loadRoster(bool settleAfter = true)
    {
        const int before = rosters;
        reconciler->requestRosterRefresh();
        ASSERT_TRUE(waitUntil([&] { return rosters > before; }));
        if (settleAfter) {
            ASSERT_TRUE(settle());
        }
    }

    // What the people hold now: each slot's profile, and the off-shelf list as the roster delivered it.
    std::vector<vidar::FriendProfile> slotProfiles() const
    {
        std::vector<vidar::FriendProfile> profiles;
        for (const auto& slot : people->slots())
            profiles.push_back(slot.profile);
        return profiles;
    }
    std::vector<vidar::ShelfPeople::AddedFriendInput> listInputs() const
    {
        std::vector<vidar::ShelfPeople::AddedFriendInput> inputs;
        for (const auto& listed : people->addedFriends())
            inputs.push_back({ .name = listed.name,
                .handle = listed.profile.handle,
                .tagline = listed.profile.tagline,
                .tags = listed.profile.tags,
                .presetStep = listed.presetStep,
                .nowText = listed.nowText,
                .alive = listed.alive,
                .userId = listed.userId,
                .isBot = listed.isBot });
        return inputs;
    }
    std::vector<std::string> listHandles() const
    {
        std::vector<std::string> handles;
        for (const auto& listed : people->addedFriends())
            handles.push_back(listed.profile.handle);
        return handles;
    }

    size_t linesStartingWith(const std::string& prefix) const
    {
        return static_cast<size_t>(
            std::ranges::count_if(logs, [&](const std::string& line) { return line.starts_with(prefix); }));
    }
    bool logged(const std::string& line) const { return std::ranges::find(logs, line) != logs.end(); }
    size_t rosterFetches() const { return transport->sentCount("GET /friends"); }

    std::string user(const std::optional<std::string>& handle, const std::optional<std::string>& name)
    {
        return server.inState([&](BackendState& state) { return state.addUser(handle, name); });
    }
    bool befriended(const std::string& id)
    {
        return server.inState([&](BackendState& state) { return state.areFriends(owner, id); });
    }
    static core::Uuid uuid(const std::string& text) { return *core::parseUuid(text); }

    std::shared_ptr<RecordingShelf> shelf { std::make_shared<RecordingShelf>() };
    std::shared_ptr<vidar::ShelfPeople> people;
    std::shared_ptr<vidar::IdentityMap> identity;
    std::shared_ptr<vidar::GraphReconciler> reconciler;
    std::shared_ptr<vidar::FriendGraphCoordinator> friends;
    int64_t cards { 3 };
    int rosters { 0 };
};

} // namespace test

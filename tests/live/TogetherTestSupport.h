#pragma once

#include "live/IdentityMap.h"
#include "live/LiveTestSupport.h"
#include "live/RecordingShelf.h"
#include "live/TogetherCoordinator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test {

inline core::Uuid uuid(const std::string& text)
{
    return *core::parseUuid(text);
}

// 2025-03-01 12:30:45.120 UTC, as the server writes it and as the recording shelf prints a start time.
inline const std::string kStart = "2025-03-01T12:30:45.120Z";
inline const std::string kStartSeconds = "762525045.120";

// A pair room from `inviter` to `invitee`: both inside once active, the invitee invited before.
inline Room pairRoom(std::string id, std::string status, std::string inviter, std::string invitee,
    std::string activity = "study", std::optional<std::string> startedAt = std::nullopt)
{
    const bool active = status == "active";
    return Room {
        .id = id,
        .pairId = "pair-" + id,
        .status = std::move(status),
        .activity = std::move(activity),
        .customLabel = std::nullopt,
        .topic = std::nullopt,
        .openDoor = false,
        .inviter = inviter,
        .invitee = invitee,
        .participants = active ? std::vector { inviter, invitee } : std::vector { inviter },
        .invited = active ? std::vector<std::string> {} : std::vector { invitee },
        .startedAt = std::move(startedAt),
        .expiresAt = kStart,
    };
}

// An active group room with its door closed, opened by the first participant.
inline Room groupRoom(
    std::string id, std::vector<std::string> participants, std::vector<std::string> invited = {})
{
    const std::string inviter = participants.front();
    return Room {
        .id = std::move(id),
        .pairId = std::nullopt,
        .status = "active",
        .activity = "work",
        .customLabel = std::nullopt,
        .topic = std::nullopt,
        .openDoor = false,
        .inviter = inviter,
        .invitee = std::nullopt,
        .participants = std::move(participants),
        .invited = std::move(invited),
        .startedAt = kStart,
        .expiresAt = kStart,
    };
}

// Everything of the together coordinator that its work may change, in one value.
struct TogetherState {
    std::map<int64_t, std::string> incoming {};
    std::map<int64_t, std::string> outgoing {};
    std::map<std::string, int64_t> roomSlot {};
    std::optional<vidar::TogetherCoordinator::ActiveRoom> active {};
    bool operator==(const TogetherState&) const = default;
};

inline TogetherState stateOf(const vidar::TogetherCoordinator& coordinator)
{
    return { coordinator.incoming(), coordinator.outgoing(), coordinator.roomSlot(),
        coordinator.activeRoom() };
}

inline void PrintTo(const TogetherState& state, std::ostream* out)
{
    *out << "incoming {";
    for (const auto& [slot, room] : state.incoming)
        *out << slot << ":" << room << " ";
    *out << "} outgoing {";
    for (const auto& [slot, room] : state.outgoing)
        *out << slot << ":" << room << " ";
    *out << "} roomSlot {";
    for (const auto& [room, slot] : state.roomSlot)
        *out << room << ":" << slot << " ";
    *out << "} active ";
    if (state.active)
        *out << state.active->roomId << "/"
             << (state.active->slot ? std::to_string(*state.active->slot) : "-")
             << (state.active->pair ? "/pair" : "/group");
    else
        *out << "none";
}

// The together coordinator's world: Anna and Boris on the shelf (slots 0 and 1, slot 2 free), Vera a friend
// outside the circle and so off the shelf, a recording shelf, and the subscriptions the coordinator asks
// for, as "watch ROOM" and "unwatch ROOM" lines.
class TogetherTest : public LiveTest {
protected:
    TogetherTest()
    {
        annaId = addFriend("anna", "Анна");
        borisId = addFriend("boris", "Борис");
        veraId = addFriend("vera", "Вера", false);
        anna = uuid(annaId);
        boris = uuid(borisId);
        vera = uuid(veraId);
        identity->reconcile({ anna, boris });
    }

    std::shared_ptr<vidar::TogetherCoordinator> make(std::optional<core::Uuid> ownerId)
    {
        // Fresh people for each coordinator, followed by the shelf of the moment.
        people = vidar::ShelfPeople::create(3, {});
        if (shelf)
            shelf->follow(people);
        auto made = vidar::TogetherCoordinator::create(api, identity, shelf, people, ownerId, log);
        made->onWatchRoom = [this](const std::string& room) { watches.push_back("watch " + room); };
        made->onUnwatchRoom = [this](const std::string& room) { watches.push_back("unwatch " + room); };
        return made;
    }
    std::shared_ptr<vidar::TogetherCoordinator> make() { return make(uuid(owner)); }

    vidar::DurableEvent event(vidar::DurableEvent::Payload payload, std::optional<core::Uuid> from)
    {
        return vidar::DurableEvent {
            .id = core::randomUuid(),
            .seq = ++seq,
            .friend_ = from,
            .createdAt = vidar::systemDate(),
            .readAt = std::nullopt,
            .payload = std::move(payload),
        };
    }

    // Runs the main queue until every request sent has its answer and what the answers started has sent
    // nothing more. Work waiting for a later time (a retry after a pause) stays waiting.
    void settle() { ASSERT_TRUE(LiveTest::settle()) << "a request was never answered"; }

    std::string addRoom(Room room)
    {
        return server.inState([&](BackendState& state) { return state.addRoom(std::move(room)); });
    }
    void clearRooms()
    {
        server.withState([](BackendState& state) { state.clearRooms(); });
    }
    std::string newestRoomId()
    {
        return server.inState([](BackendState& state) {
            return state.rooms().empty() ? std::string() : state.rooms().back().id;
        });
    }

    std::shared_ptr<vidar::IdentityMap> identity { std::make_shared<vidar::IdentityMap>(3, std::nullopt) };
    std::shared_ptr<RecordingShelf> shelf { std::make_shared<RecordingShelf>() };
    std::shared_ptr<vidar::ShelfPeople> people { vidar::ShelfPeople::create(3, {}) };
    std::vector<std::string> watches;
    std::string annaId;
    std::string borisId;
    std::string veraId;
    core::Uuid anna {};
    core::Uuid boris {};
    core::Uuid vera {};
    int64_t seq { 0 };
};

} // namespace test

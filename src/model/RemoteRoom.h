#pragma once

#include "model/Date.h"
#include "model/TogetherActivity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

// A pair or room as the shelf shows it: friends' sessions pushed by the server or staged by the
// simulation, and the session the owner is in. A plain value.
struct RemoteRoom {
    // Friend indices in the source's order; friends' sessions hold shelf slots only.
    std::vector<int64_t> members;
    // People in the session, never fewer than the members shown (people who are not the owner's
    // friends count too).
    int64_t count { 0 };
    int64_t cap { 0 };
    // Anyone may walk in; otherwise a visitor knocks.
    bool openDoor { false };
    // The server's room; none for a plain pair and in mock mode.
    std::optional<std::string> roomId {};
    std::optional<TogetherActivity> activity {};
    // The creator's own title; none or blank means the activity's words.
    std::optional<std::string> label {};
    Date startedAt {};

    // A session whose count is never below its visible members (the members' number without a count).
    static RemoteRoom make(std::vector<int64_t> members, std::optional<int64_t> count, int64_t cap,
        bool openDoor, std::optional<std::string> roomId, std::optional<TogetherActivity> activity,
        std::optional<std::string> label, Date startedAt);
    // Two people: count 2, five seats, the door closed, no room.
    static RemoteRoom pair(int64_t a, int64_t b, std::optional<TogetherActivity> activity,
        std::optional<std::string> label, Date startedAt);

    // The first member (0 without any) and the second (the first when alone, 0 without any).
    int64_t a() const;
    int64_t b() const;
    // A seat is free.
    bool hasRoom() const { return count < cap; }

    bool operator==(const RemoteRoom&) const = default;
};

} // namespace vidar

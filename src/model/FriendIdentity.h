#pragma once

#include "core/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vidar {

// Who a friend index names at one moment. Indices move (the list is replaced in a new order, a slot is
// given to someone else), so anything that acts on a friend later keeps this and looks the index up
// again: the user identifier when the friend has one; else, for a friend of the list, the handle; else,
// for a shelf slot without an identifier (the simulation's friends), the slot itself.
struct FriendIdentity {
    std::optional<core::Uuid> userId {};
    std::optional<std::string> handle {};
    std::optional<int64_t> slot {};

    bool operator==(const FriendIdentity&) const = default;
};

} // namespace vidar

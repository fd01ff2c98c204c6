#pragma once

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <string>

namespace vidar {

// The identity of one durable event apart from its body: its identifier, its place in the owner's inbox and
// its type. A plain value with no JSON form.
struct EventEnvelope {
    boost::uuids::uuid id {};
    std::int64_t seq { 0 };
    std::string type;

    bool operator==(const EventEnvelope&) const = default;
};

} // namespace vidar

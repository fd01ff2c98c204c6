/*
 * Builds session values and reads their first two members without indexing past the end.
 */
#include "model/RemoteRoom.h"

#include <algorithm>

namespace vidar {

RemoteRoom RemoteRoom::make(std::vector<int64_t> members, std::optional<int64_t> count, int64_t cap,
    bool openDoor, std::optional<std::string> roomId, std::optional<TogetherActivity> activity,
    std::optional<std::string> label, Date startedAt)
{
    // Taken before members is moved: the initializers below run in order, so the vector would
    // already be moved from when count is computed.
    const auto shown = static_cast<int64_t>(members.size());
    // With three members, a given count of 2 becomes 3, 7 stays 7, and no count gives 3.
    return {
        .members = std::move(members),
        .count = std::max(shown, count.value_or(shown)),
        .cap = cap,
        .openDoor = openDoor,
        .roomId = std::move(roomId),
        .activity = activity,
        .label = std::move(label),
        .startedAt = startedAt,
    };
}

RemoteRoom RemoteRoom::pair(int64_t a, int64_t b, std::optional<TogetherActivity> activity,
    std::optional<std::string> label, Date startedAt)
{
    return make({ a, b }, 2, 5, false, std::nullopt, activity, std::move(label), startedAt);
}

int64_t RemoteRoom::a() const
{
    return members.empty() ? 0 : members[0];
}

int64_t RemoteRoom::b() const
{
    if (members.size() >= 2)
        return members[1];
    return a();
}

} // namespace vidar

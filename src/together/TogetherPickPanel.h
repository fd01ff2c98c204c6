#pragma once

#include "model/TogetherActivity.h"
#include "together/TogetherStandIn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

// The room-assembly panel: an activity, a topic, the friends to invite and an open door.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class TogetherPickPanel final : public TogetherStandIn {
public:
    static std::shared_ptr<TogetherPickPanel> create()
    {
        return std::shared_ptr<TogetherPickPanel>(new TogetherPickPanel);
    }

    // The together activities the owner has unlocked.
    std::set<std::string> unlocks;

    std::function<void(TogetherActivity, const std::optional<std::string>& topic,
        const std::vector<int64_t>& invite, bool openDoor)>
        onAssemble;
    std::function<void(const std::vector<int64_t>& friends)> onInviteMore;
    std::function<void()> onClose;

private:
    TogetherPickPanel() = default;
};

} // namespace vidar

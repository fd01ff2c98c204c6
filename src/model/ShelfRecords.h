#pragma once

#include "core/Uuid.h"
#include "model/AppCategory.h"
#include "model/Date.h"
#include "model/Mood.h"
#include "model/OwnerNowStatus.h"
#include "model/TogetherActivity.h"
#include "model/VitalMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The plain records of the people on the shelf, as the drivers hand them over and as the shelf keeps
// them. Values, copied freely; ShelfPeople holds them.

namespace vidar {

// A friend's profile as the shelf keeps it; the empty profile stands for a slot without a friend.
struct FriendProfile {
    std::string handle;
    std::optional<std::string> tagline {};
    std::vector<std::string> tags {};

    bool operator==(const FriendProfile&) const = default;
};

// What the shelf holds about the friend in one shelf slot; it keeps one per slot.
struct SlotRecord {
    std::string name {};
    bool isBot { false };
    // The category of the friend's front application.
    std::optional<AppCategory> now {};
    bool night { false };
    // 0 is full presence; larger values dim the card.
    double dim { 0 };
    // The status line under the card.
    std::optional<std::string> status {};
    std::optional<OwnerNowStatus> nowStatus {};
    // When that now-status was set.
    std::optional<Date> nowStatusAt {};
    // Awake and right at the computer.
    bool alive { false };
    // Wears headphones.
    bool music { false };
    FriendProfile profile { .handle = "" };
    // The friend's user id; none while the slot has no known user.
    std::optional<core::Uuid> friendId {};
    // Bumped when the slot's friend changes, so that delayed work for the previous friend drops itself.
    int64_t epoch { 0 };

    bool operator==(const SlotRecord&) const = default;
};

// What the shelf shows for one friend slot; made by the mock adapter and the roster reconciler.
struct CardState {
    std::string name;
    VitalMode mode;
    std::optional<AppCategory> now {};
    bool headphones { false };
    // One-shot: the friend has just come back.
    bool appeared { false };
    // 0 is full presence; larger values dim the card.
    double dim { 0 };
    std::optional<std::string> status {};
    std::optional<OwnerNowStatus> nowStatus {};
    std::optional<Date> nowUpdatedAt {};
    std::optional<Mood> mood {};
    // The state speaks about the now-status at all, also to clear it.
    bool carriesNowStatus { false };
    bool isBot { false };

    // Whether the state says anything about the now-status: a state with a now-status always does.
    bool speaksOfNowStatus() const { return carriesNowStatus || nowStatus.has_value(); }

    bool operator==(const CardState&) const = default;
};

// The owner's outgoing together request, waiting for the friend's answer.
struct PendingInvite {
    int64_t friendIndex;
    TogetherActivity activity;
    std::optional<std::string> label {};
    bool operator==(const PendingInvite&) const = default;
};

// The owner's own room.
struct OwnerRoom {
    TogetherActivity activity;
    std::optional<std::string> topic;
    bool openDoor;
    // The friends asked in who have not answered yet.
    std::vector<int64_t> invited;
    bool operator==(const OwnerRoom&) const = default;
};

} // namespace vidar

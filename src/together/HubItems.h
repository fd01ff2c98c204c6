#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vidar {

// What the together hub lists, as the shelf hands it in. The hub names them TogetherHubView::FriendItem,
// ::IncomingItem, ::SceneInfo and ::Tab; its rows take them too, so they live apart from the hub.

// The hub's two tabs.
enum class HubTab {
    friends,
    together,
};

// One friend as the hub lists it.
struct HubFriendItem {
    // A shelf slot, or the shelf size + i for the i-th friend of the owner's list.
    int64_t index { 0 };
    std::string name;
    // Can be invited now: the green dot, a working head pick and working activity pills.
    bool alive { false };
    // The short state line after the name; empty shows nothing.
    std::string nowText;
    // Dims the row.
    bool sleeping { false };
    // The row belongs to the shelf section and can be carried.
    bool pinnable { false };
    // The friend sits on the shelf: the shelf word reads "убрать", else "на полку".
    bool onShelf { false };
    // The row shows the shelf word.
    bool shelfToggle { false };

    bool operator==(const HubFriendItem&) const = default;
};

// An incoming friend request.
struct HubIncomingItem {
    int64_t id { 0 };
    std::string name;
    std::string handle;

    bool operator==(const HubIncomingItem&) const = default;
};

// The session the shelf shows: its caption title and members (the owner is the shelf size).
struct HubSceneInfo {
    std::string title;
    std::vector<int64_t> members;
    bool includesOwner { false };

    bool operator==(const HubSceneInfo&) const = default;
};

} // namespace vidar

#pragma once

#include "kit/Image.h"
#include "panels/PopoverStandIn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

// The friend search popover: a query field, the search results and the owner's pending requests.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class FriendSearchView final : public PopoverStandIn {
public:
    static std::shared_ptr<FriendSearchView> create()
    {
        return std::shared_ptr<FriendSearchView>(new FriendSearchView);
    }

    // A search result row.
    struct Candidate {
        std::string name;
        std::string handle;
        std::string tagline;
        int64_t presetStep { 0 };
        // The candidate's relation to the owner, as the row shows it.
        std::string relation;

        bool operator==(const Candidate&) const = default;
    };

    // Clears the query, rebuilds the rows and reveals the search at the origin.
    void show(kit::Point origin) { showAt("show", origin); }
    void hide() { hideRecorded(); }
    // Rebuilds the rows from the fields below.
    void rebuild() { record("rebuild()"); }

    // The last search results.
    std::vector<Candidate> candidates;
    // The handle of the owner's outstanding request.
    std::optional<std::string> pendingHandle;
    // Handles already among the owner's friends.
    std::set<std::string> addedHandles;
    // The small head of a preset step, for the rows.
    std::function<std::optional<kit::Image>(int64_t presetStep)> headToken;

    std::function<void(const std::string& handle)> onAdd;
    std::function<void(const std::string& handle)> onCancelRequest;
    std::function<void(const std::string& text)> onQuery;
    std::function<void()> onClose;
    std::function<void()> onInviteByLink;

private:
    FriendSearchView() = default;
};

} // namespace vidar

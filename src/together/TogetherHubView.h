#pragma once

#include "model/TogetherActivity.h"
#include "together/TogetherStandIn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vidar {

// The friends and together hub beside the owner card: the roster, incoming requests and the together
// tab. Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class TogetherHubView final : public TogetherStandIn {
public:
    enum class Tab {
        friends,
        together,
    };

    // A friend row the owner is dragging to reorder.
    struct Carry {
        int64_t origin { 0 };
        int64_t rank { 0 };
        double startY { 0 };

        bool operator==(const Carry&) const = default;
    };

    static std::shared_ptr<TogetherHubView> create()
    {
        return std::shared_ptr<TogetherHubView>(new TogetherHubView);
    }

    const std::optional<Carry>& carry() const { return m_carry; }
    // A transient notice inside the hub.
    void showNotice(const std::string& text) { record("showNotice(" + text + ")"); }
    // Abandons a row carry; nothing without one.
    void cancelCarry();

    std::function<void(int64_t friendIndex, TogetherActivity)> onInvite;
    std::function<void()> onLeave;
    std::function<void(int64_t friendIndex)> onOpenProfile;
    std::function<void()> onAddFriend;
    std::function<void(int64_t requestId)> onAcceptIncoming;
    std::function<void(int64_t requestId)> onDeclineIncoming;
    std::function<void(int64_t friendIndex, bool onShelf)> onSetOnShelf;
    std::function<void(int64_t slot, int64_t rank)> onReorderFriend;
    std::function<void()> onCarryFinished;
    std::function<void(Tab)> onSwitchTab;
    std::function<void()> onClose;

private:
    TogetherHubView() = default;

    std::optional<Carry> m_carry;
};

} // namespace vidar

#pragma once

#include "panels/PopoverStandIn.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>

namespace kit {
class Label;
}

namespace vidar {

// The card of an opened invitation link: who invites, and a button to accept.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. The frame clock ticks it. Owned by the shelf
// scene; main thread only.
class InviteJoinView final : public PopoverStandIn, public Tickable {
public:
    static std::shared_ptr<InviteJoinView> create();

    void show(kit::Point origin) { showAt("show", origin); }
    // Its error line.
    const std::shared_ptr<kit::Label>& error() const { return m_error; }

    void advance(double) override { }

    std::function<void()> onJoin;
    std::function<void()> onDismiss;

private:
    InviteJoinView();

    std::shared_ptr<kit::Label> m_error;
};

} // namespace vidar

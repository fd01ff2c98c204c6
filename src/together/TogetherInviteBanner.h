#pragma once

#include "together/TogetherStandIn.h"

#include <functional>
#include <memory>

namespace vidar {

// The banner of an incoming together invitation, with accept and decline buttons.
// Until its look is built it is the least version the shelf needs: it shows and hides without drawing
// anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class TogetherInviteBanner final : public TogetherStandIn {
public:
    static std::shared_ptr<TogetherInviteBanner> create()
    {
        return std::shared_ptr<TogetherInviteBanner>(new TogetherInviteBanner);
    }

    // The banner button under a point in banner coordinates; none: the stand-in has no buttons.
    kit::View* button(kit::Point) { return nullptr; }

    std::function<void()> onAccept;
    std::function<void()> onDecline;

private:
    TogetherInviteBanner() = default;
};

} // namespace vidar

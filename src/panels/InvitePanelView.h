#pragma once

#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

// The invitation popover: create an invitation link or join by a code.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class InvitePanelView final : public PopoverStandIn {
public:
    static std::shared_ptr<InvitePanelView> create()
    {
        return std::shared_ptr<InvitePanelView>(new InvitePanelView);
    }

    // The reveal, after the shelf has placed and unhidden the panel and marked it shown.
    void show(kit::Point origin) { showAt("show", origin); }
    // Fades the panel out, resets its copy button and marks it not shown.
    void hide() { hideRecorded(); }

    // The inviter's name used in the shared invitation text.
    std::optional<std::string> inviterName;

    std::function<void()> onCreate;
    std::function<void(const std::string& code)> onJoin;
    std::function<void()> onClose;

private:
    InvitePanelView() = default;
};

} // namespace vidar

#pragma once

#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The invitation popover: create an invitation link or join by a code.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class InvitePanelView final : public PopoverStandIn {
public:
    static std::shared_ptr<InvitePanelView> create();

    // The reveal, after the shelf has placed and unhidden the panel and marked it shown.
    void show(kit::Point origin) { showAt("show", origin); }
    // Fades the panel out, resets its copy button and marks it not shown.
    void hide() { hideRecorded(); }
    // Shows a created invitation's link, its code and the hint of its scope.
    void showInvite(const std::string& url, const std::string& code, const std::string& scope)
    {
        record("showInvite(" + url + ", " + code + ", " + scope + ")");
    }
    // The line under the code field.
    const std::shared_ptr<kit::Label>& joinHint() const { return m_joinHint; }

    // The inviter's name used in the shared invitation text.
    std::optional<std::string> inviterName;

    std::function<void()> onCreate;
    std::function<void(const std::string& code)> onJoin;
    std::function<void()> onClose;

private:
    InvitePanelView();

    std::shared_ptr<kit::Label> m_joinHint;
};

} // namespace vidar

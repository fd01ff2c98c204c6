#pragma once

#include "model/AppSettings.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>

namespace vidar {

// The settings popover: the owner's switches and the now-status privacy.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class SettingsView final : public PopoverStandIn {
public:
    // The switches, in their order on the panel.
    enum class Toggle {
        presence,
        events,
        quietHours,
        alwaysOnTop,
        compact,
        showTogether,
        notifications,
    };

    static std::shared_ptr<SettingsView> create() { return std::shared_ptr<SettingsView>(new SettingsView); }

    void show(kit::Point origin) { showAt("show", origin); }
    void hide() { hideRecorded(); }

    std::function<void(Toggle, bool on)> onToggle;
    std::function<void(AppSettings::NowPrivacy)> onPrivacy;
    std::function<void()> onClose;

private:
    SettingsView() = default;
};

} // namespace vidar

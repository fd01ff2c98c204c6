#pragma once

#include "model/AppSettings.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>
#include <optional>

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

    // Takes the owner's settings to show.
    void configure(const AppSettings& settings)
    {
        m_settings = settings;
        record("configure()");
    }
    const std::optional<AppSettings>& settings() const { return m_settings; }
    void show(kit::Point origin) { showAt("show", origin); }
    void hide() { hideRecorded(); }

    std::function<void(Toggle, bool on)> onToggle;
    std::function<void(AppSettings::NowPrivacy)> onPrivacy;
    std::function<void()> onClose;

private:
    SettingsView() = default;

    std::optional<AppSettings> m_settings;
};

} // namespace vidar

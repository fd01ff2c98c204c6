#pragma once

#include "kit/View.h"
#include "model/AppSettings.h"
#include "panels/PopoverChrome.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vidar {

class CloseGlyphButton;

// The owner's settings popover, "Настройки": seven switches, a two-way choice of who sees the owner's
// now-status and the fixed theme line. It changes nothing itself: every change leaves through a
// callback and the shelf stores it; each opening rebuilds it from the stored settings. Owned by the
// shelf scene for the life of the process; main thread only.
class SettingsView final : public kit::View {
public:
    // The switches, in declaration order (not the order of the rows).
    enum class Toggle {
        presence,
        events,
        quietHours,
        alwaysOnTop,
        compact,
        showTogether,
        notifications,
    };
    // The rows from the top: label and switch.
    struct Row {
        std::string_view label;
        Toggle toggle;
    };
    static const std::vector<Row>& rows();

    static constexpr double kWidth = 264;

    static std::shared_ptr<SettingsView> create();

    // Rebuilds the content from the settings: each switch and the audience as stored. The height
    // follows the content.
    void configure(const AppSettings& settings);
    bool isShown() const { return m_presence.isShown(); }
    // Moves the popover to `origin` every time; reveals it only when it was not shown.
    void show(kit::Point origin);
    // When shown: marks it not shown and fades it out.
    void hide();

    // The control under a point of the popover's own space (the rows, the audience choice, the close
    // button, each grown by 2 points); none elsewhere.
    kit::View* interactiveView(kit::Point point) const;

    // The clickable controls: the seven rows, the audience choice, the close button.
    const std::vector<std::shared_ptr<kit::View>>& interactives() const { return m_interactives; }
    // The row of a switch, and whether its switch shows on; none before the first configure.
    kit::View* row(Toggle toggle) const;
    std::optional<bool> isOn(Toggle toggle) const;
    // The audience choice and its selected value; none before the first configure.
    kit::View* segment() const;
    std::optional<AppSettings::NowPrivacy> selectedPrivacy() const;
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }

    std::function<void(Toggle, bool on)> onToggle;
    std::function<void(AppSettings::NowPrivacy)> onPrivacy;
    std::function<void()> onClose;

private:
    SettingsView();

    PopoverPresence m_presence;
    std::vector<std::shared_ptr<kit::View>> m_interactives;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
};

} // namespace vidar

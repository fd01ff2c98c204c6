#pragma once

#include "kit/Geometry.h"
#include "kit/services/Screens.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kit {
class UserDefaults;
}

namespace vidar {

class ShelfPanel;

// Where the shelf window sits: five preset positions on a display, and the position remembered per
// display in the defaults store ("shelf.frame." + the display's UUID), restored at launch and after
// the displays change. Nothing is cached: every call reads the screens and the store afresh. Owned by
// the application shell for the life of the process; main thread only.
class ScreenPlacement {
public:
    enum class Preset {
        bottomCenter,
        bottomLeft,
        bottomRight,
        topLeft,
        topRight,
    };
    static constexpr std::array<Preset, 5> allPresets { Preset::bottomCenter, Preset::bottomLeft,
        Preset::bottomRight, Preset::topLeft, Preset::topRight };
    static std::string_view rawValue(Preset preset);
    static std::optional<Preset> preset(std::string_view rawValue);
    // The status-item menu's title of a preset.
    static std::string_view titleRU(Preset preset);

    // Both must outlive the placement.
    ScreenPlacement(kit::UserDefaults& defaults, const kit::ScreenService& screens);

    // The display's UUID string; none for a display that cannot be named, which is then never saved
    // or restored.
    static std::optional<std::string> uuid(const kit::Screen& screen);
    // The rectangle's string form, "{{x, y}, {w, h}}", and back; a string that is not one gives the
    // empty rectangle.
    static std::string rectString(const kit::Rect& rect);
    static kit::Rect rect(std::string_view string);

    // Remembers the window's frame for its current display, moved up by `liftY` (the downward overlay
    // growth), so that the stored origin is always that of the ungrown window.
    void save(const ShelfPanel& panel, double liftY) const;
    // Puts the window at the first display's stored position that still meets that display's visible
    // area, clamped; otherwise at the bottom centre of the main display. `drop` is the downward
    // growth the window has now: the stored ungrown origin is lowered by it.
    void restore(ShelfPanel& panel, double drop = 0) const;
    // Puts the window at a preset position of `screen` (else the main display) and remembers it; with
    // the window grown down by `drop`, the ungrown origin is remembered.
    void apply(
        Preset preset, ShelfPanel& panel, const std::optional<kit::Screen>& screen, double drop = 0) const;
    // After the displays changed: a window that no longer meets any display's visible area is
    // restored; one that does stays where it is.
    void validateAfterScreenChange(ShelfPanel& panel, double drop = 0) const;

private:
    static std::string key(const std::string& uuid);

    kit::UserDefaults& m_defaults;
    const kit::ScreenService& m_screens;
};

} // namespace vidar

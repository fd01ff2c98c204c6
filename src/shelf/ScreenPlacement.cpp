/*
 * Moves the shelf window and remembers where it stands on each display, as a text rectangle under
 * a key made from the display's UUID. Applying a preset sets the window's origin and then saves
 * it. Restoring goes through the displays in order, takes the first stored frame that still meets
 * its display, and otherwise applies the bottom-centre preset, which saves in turn. Saving raises
 * the frame by the downward growth and restoring lowers it again, so both need the growth the
 * window has at that moment. Only the stored origin places the window; the size comes from the
 * live one.
 */
#include "shelf/ScreenPlacement.h"

#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "kit/services/UserDefaults.h"
#include "shelf/ShelfPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace vidar {

namespace {
// Every preset keeps the card row this far inside the visible area.
constexpr double kScreenMargin = 16;

// Whole values print without a fraction, 16.0 as "16", and the bound keeps the cast within the
// range of `long long`. Other values take the shortest form that reads back as the same double.
std::string number(double value)
{
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A stored rectangle that is empty meets nothing, whatever its origin.
bool meets(const kit::Rect& rect, const kit::Rect& area)
{
    return !rect.isEmpty() && !area.isEmpty() && rect.intersects(area);
}

struct Slack {
    double left;
    double right;
    double row;
};

// Splits the width into the two insets and the row between them, cutting the insets so that no
// part is negative. A width of 100 with insets of 70 and 50 gives 70, 30 and a row of 0.
Slack slack(double width, double leftInset, double rightInset)
{
    double left = std::max(0.0, std::min(width, leftInset));
    double right = std::max(0.0, std::min(width - left, rightInset));
    return { left, right, std::max(0.0, width - left - right) };
}
} // namespace

std::string_view ScreenPlacement::rawValue(Preset preset)
{
    switch (preset) {
    case Preset::bottomCenter:
        return "bottomCenter";
    case Preset::bottomLeft:
        return "bottomLeft";
    case Preset::bottomRight:
        return "bottomRight";
    case Preset::topLeft:
        return "topLeft";
    case Preset::topRight:
        return "topRight";
    }
    return "bottomCenter";
}

std::optional<ScreenPlacement::Preset> ScreenPlacement::preset(std::string_view raw)
{
    // Searching through rawValue keeps one table of names for both directions; the match is exact,
    // including case.
    for (auto candidate : allPresets) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

std::string_view ScreenPlacement::titleRU(Preset preset)
{
    switch (preset) {
    case Preset::bottomCenter:
        return "Снизу по центру";
    case Preset::bottomLeft:
        return "Снизу слева";
    case Preset::bottomRight:
        return "Снизу справа";
    case Preset::topLeft:
        return "Сверху слева";
    case Preset::topRight:
        return "Сверху справа";
    }
    return "";
}

ScreenPlacement::ScreenPlacement(kit::UserDefaults& defaults, const kit::ScreenService& screens)
    : m_defaults(defaults)
    , m_screens(screens)
{
}

std::optional<std::string> ScreenPlacement::uuid(const kit::Screen& screen)
{
    // An empty UUID counts as none, since all such displays would otherwise share one key.
    if (!screen.displayUUID || screen.displayUUID->empty())
        return std::nullopt;
    return screen.displayUUID;
}

std::string ScreenPlacement::key(const std::string& uuid)
{
    return "shelf.frame." + uuid;
}

std::string ScreenPlacement::rectString(const kit::Rect& rect)
{
    return "{{" + number(rect.origin.x) + ", " + number(rect.origin.y) + "}, {" + number(rect.size.width)
        + ", " + number(rect.size.height) + "}}";
}

kit::Rect ScreenPlacement::rect(std::string_view string)
{
    // Four numbers in order, each after its own opening brace or comma, with the braces balanced as the
    // form has them; anything else is not a rectangle.
    std::vector<double> numbers;
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < string.size() && (string[i] == ' ' || string[i] == '\t'))
            ++i;
    };
    auto expect = [&](char c) {
        skipSpaces();
        if (i >= string.size() || string[i] != c)
            return false;
        ++i;
        return true;
    };
    auto readNumber = [&] {
        skipSpaces();
        double value = 0;
        auto result = std::from_chars(string.data() + i, string.data() + string.size(), value);
        // from_chars also accepts "inf" and "nan", which must not become coordinates.
        if (result.ec != std::errc() || !std::isfinite(value))
            return false;
        i = static_cast<size_t>(result.ptr - string.data());
        numbers.push_back(value);
        return true;
    };
    // The chain stops at the first mismatch, so `numbers` holds four values only when `ok` is
    // true. That is why `ok` is tested before they are indexed.
    bool ok = expect('{') && expect('{') && readNumber() && expect(',') && readNumber() && expect('}')
        && expect(',') && expect('{') && readNumber() && expect(',') && readNumber() && expect('}')
        && expect('}');
    skipSpaces();
    if (!ok || i != string.size())
        return {};
    return { numbers[0], numbers[1], numbers[2], numbers[3] };
}

void ScreenPlacement::save(const ShelfPanel& panel, double liftY) const
{
    auto screen = panel.panel().screen();
    if (!screen)
        return;
    auto id = uuid(*screen);
    if (!id)
        return;
    // With y pointing up, a window grown down by 40 and standing at 100 is stored at 140.
    kit::Rect frame = panel.window().frame().offsetBy(0, liftY);
    m_defaults.setString(key(*id), rectString(frame));
}

void ScreenPlacement::restore(ShelfPanel& panel, double drop) const
{
    kit::Size size = panel.window().frame().size;
    for (const auto& screen : m_screens.screens()) {
        auto id = uuid(screen);
        if (!id)
            continue;
        auto stored = m_defaults.string(key(*id));
        if (!stored)
            continue;
        kit::Rect frame = rect(*stored);
        // A malformed string has become the empty rectangle by now, so it fails here too and the
        // next display gets its turn.
        if (!meets(frame, screen.visibleFrame))
            continue;
        // The stored origin is the ungrown window's; a grown window stands `drop` lower and may sink
        // as far as its growth.
        kit::Rect proposed { { frame.origin.x, frame.origin.y - drop }, size };
        // The clamp works against the display's full frame, although the test above used its
        // visible area.
        kit::Rect clamped = ShelfPanel::clamp(
            proposed, screen.frame, panel.contentLeftInset(), panel.contentRightInset(), drop);
        panel.window().setFrameOrigin(clamped.origin);
        return;
    }
    apply(Preset::bottomCenter, panel, m_screens.mainScreen(), drop);
}

void ScreenPlacement::apply(
    Preset preset, ShelfPanel& panel, const std::optional<kit::Screen>& screen, double drop) const
{
    std::optional<kit::Screen> target = screen ? screen : m_screens.mainScreen();
    if (!target)
        return;
    kit::Size size = panel.window().frame().size;
    const kit::Rect& visible = target->visibleFrame;
    Slack s = slack(size.width, panel.contentLeftInset(), panel.contentRightInset());
    // The row is what keeps the margin, so the insets may reach past it. Take a width of 600,
    // insets of 50 and 30, and a visible area from 0 to 1440: the row is 520 wide, the left origin
    // is -34 with the row starting at 16, and the right origin is 854 with the row ending at 1424.
    double left = visible.minX() + kScreenMargin - s.left;
    double right = visible.maxX() - kScreenMargin - s.left - s.row;
    double bottom = visible.minY() + kScreenMargin;
    double top = visible.maxY() - size.height - kScreenMargin;
    kit::Point origin;
    switch (preset) {
    case Preset::bottomCenter:
        origin = { visible.midX() - s.left - 0.5 * s.row, bottom };
        break;
    case Preset::bottomLeft:
        origin = { left, bottom };
        break;
    case Preset::bottomRight:
        origin = { right, bottom };
        break;
    case Preset::topLeft:
        origin = { left, top };
        break;
    case Preset::topRight:
        origin = { right, top };
        break;
    }
    panel.window().setFrameOrigin(origin);
    // Saving reads the frame back from the window, so the move has to come first.
    save(panel, drop);
}

void ScreenPlacement::validateAfterScreenChange(ShelfPanel& panel, double drop) const
{
    // A panel that reports no screen goes straight to restoring; otherwise touching the visible
    // area of any display is enough to leave the window alone.
    if (panel.panel().screen()) {
        kit::Rect frame = panel.window().frame();
        for (const auto& screen : m_screens.screens()) {
            if (meets(frame, screen.visibleFrame))
                return;
        }
    }
    restore(panel, drop);
}

} // namespace vidar

/*
 * Draws a one-line text button and works out the widths for a row of them. Widths from share() fit
 * buttons made by create() with the same subdued flag, because both take their font from
 * fontFor(). The constructor places the label once for the width it is given, and a finished tap
 * comes back through tapped() to onTap.
 */
#include "panels/ActionButton.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {
constexpr double kHeight = 30;
constexpr double kTextMargin = 12;

kit::Font fontFor(bool subdued)
{
    return subdued ? kit::Font::rounded(11, kit::FontWeight::medium)
                   : kit::Font::rounded(12, kit::FontWeight::medium);
}
} // namespace

std::shared_ptr<ActionButton> ActionButton::create(std::string_view title, double width, bool subdued)
{
    return std::shared_ptr<ActionButton>(new ActionButton(title, width, subdued));
}

std::vector<double> ActionButton::share(
    const std::vector<std::string>& titles, double total, double gap, bool subdued)
{
    if (titles.empty())
        return {};
    kit::TextStyle style;
    style.font = fontFor(subdued);
    std::vector<double> widths;
    double sum = 0;
    for (const auto& title : titles) {
        // The 16 is 4 more than kTextMargin, so a button of natural width has room for its whole
        // title: text 40.2 wide gives 41 + 16 = 57, and the label may take 57 - 12 = 45.
        widths.push_back(std::ceil(kit::measureText(title, style).width) + 16);
        sum += widths.back();
    }
    const auto count = static_cast<double>(titles.size());
    // Widths of 57 and 63 in a total of 200 with a gap of 8 leave 200 - 8 - 120 = 72, so each
    // grows by 36, to 93 and 99. The early return above keeps count at 1 or more for the division.
    const double spare = total - (count - 1) * gap - sum;
    if (spare <= 0)
        return widths;
    for (double& width : widths)
        width += spare / count;
    return widths;
}

ActionButton::ActionButton(std::string_view title, double width, bool subdued)
    : PressableView({ 0, 0, width, kHeight }, 0.95, 4)
    , m_title(title)
    , m_subdued(subdued)
{
    auto& surface = *layer();
    surface.setCornerRadius(12);
    surface.setCornerCurve(kit::CornerCurve::continuous);
    surface.setBackgroundColor(kit::Color::white(subdued ? 0.045 : 0.09));

    auto label = kit::Label::create(m_title);
    label->setFont(fontFor(subdued));
    label->setTextColor(kit::Color::white(subdued ? 0.5 : 0.92));
    label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    label->setAlignment(kit::TextAlignment::center);
    const kit::Size natural = label->fittingSize();
    // The inner max keeps the label's width from going negative on a button narrower than the
    // margin.
    const double labelWidth = std::min(natural.width, std::max(0.0, width - kTextMargin));
    label->setFrame({ (width - labelWidth) / 2, (kHeight - natural.height) / 2, labelWidth, natural.height });
    addSubview(label);
}

void ActionButton::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar

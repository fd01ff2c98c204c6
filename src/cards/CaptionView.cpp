/*
 * Measures a caption's text and arranges the pill, the two text copies and the time badge around
 * the result. set() looks up the form's style, applies it to both copies, measures the white one
 * and stores the box, padding, form and time. setTime() changes the badge alone and reuses the
 * stored box. Both end in layoutContents(), which must come after the badge is updated because it
 * reads the badge's size and visibility.
 */
#include "cards/CaptionView.h"

#include "cards/TimeBadgeView.h"
#include "kit/Label.h"
#include "kit/Layer.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

// What a form changes.
struct FormStyle {
    std::optional<kit::Color> pillBackground;
    double pillBorderWidth;
    // Added on both sides: { 9, 3 } makes the pill 18 points wider and 6 higher than the text.
    kit::Size pad;
    bool outlined;
    double fontSize;
    double textAlpha;
    double strokeAlpha;
    int defaultLines;
};

FormStyle style(CaptionForm form)
{
    switch (form) {
    case CaptionForm::fresh:
        return { std::nullopt, 0, { 0, 0 }, true, 11, 0.97, 0.65, 1 };
    case CaptionForm::aged:
        return { std::nullopt, 0, { 0, 0 }, true, 10, 0.88, 0.60, 1 };
    case CaptionForm::status:
        break;
    }
    return { kit::Color::fromRGB255(16, 16, 20, 0.78), 1, { 9, 3 }, false, 10, 0.85, 0.60, 2 };
}

constexpr double kDefaultMaxWidth = 96;

} // namespace

std::shared_ptr<CaptionView> CaptionView::create()
{
    return std::shared_ptr<CaptionView>(new CaptionView);
}

CaptionView::CaptionView()
    : View({ 0, 0, 10, 16 })
    , m_label(kit::Label::create())
    , m_outline(kit::Label::create())
    , m_badge(TimeBadgeView::create())
    , m_pill(kit::Layer::create())
{
    setAlpha(0);
    m_outline->setAlignment(kit::TextAlignment::center);
    m_label->setAlignment(kit::TextAlignment::center);
    // Goes in before the label, so the white copy is drawn over the rim.
    addSubview(m_outline);
    addSubview(m_label);
    addSubview(m_badge);

    m_pill->setName("caption.pill");
    m_pill->setAnchorPoint({ 0, 0 });
    m_pill->setCornerCurve(kit::CornerCurve::continuous);
    // The pill follows every layout at once instead of sliding after it.
    for (auto key : { kit::LayerKey::position, kit::LayerKey::bounds, kit::LayerKey::cornerRadius,
             kit::LayerKey::backgroundColor, kit::LayerKey::borderColor, kit::LayerKey::borderWidth })
        m_pill->disableAction(key);
    layer()->insertSublayer(m_pill, 0);
}

void CaptionView::set(const std::string& text, Form form, const std::optional<std::string>& time,
    std::optional<double> maxWidthOverride, std::optional<int> maxLines)
{
    const FormStyle look = style(form);
    m_pill->setBackgroundColor(look.pillBackground);
    // The other forms have a border width of 0, so a colour left from an earlier status never
    // shows.
    if (form == Form::status)
        m_pill->setBorderColor(kit::Color::white(0.08));
    m_pill->setBorderWidth(look.pillBorderWidth);
    m_outline->setHidden(!look.outlined);

    const int lines = maxLines.value_or(look.defaultLines);
    const kit::Font font = kit::Font::rounded(look.fontSize, kit::FontWeight::medium);
    const bool singleLine = lines < 2;
    for (const auto& copy : { m_outline, m_label }) {
        copy->setFont(font);
        copy->setText(text);
        copy->setLineBreakMode(kit::LineBreakMode::truncatingTail);
        copy->setMaximumNumberOfLines(singleLine ? 1 : lines);
    }
    // A thin dark rim under the white copy, as wide as 7 % of the font size, with a soft shadow.
    m_outline->setTextColor(kit::Color::black(look.strokeAlpha));
    m_outline->setOutline(kit::TextOutline {
        .color = kit::Color::black(look.strokeAlpha), .width = 0.07 * look.fontSize, .filled = false });
    m_outline->setShadow(
        kit::TextShadow { .color = kit::Color::black(0.45), .offset = { 0, -1 }, .blurRadius = 2 });
    m_label->setTextColor(kit::Color::white(look.textAlpha));

    // Padding comes out of the limit: by default a status has 96 - 18 = 78 points for its text, a
    // fresh caption all 96.
    const double available = maxWidthOverride.value_or(kDefaultMaxWidth) - 2 * look.pad.width;
    kit::Size box;
    if (singleLine) {
        const kit::Size fitted = m_label->fittingSize();
        box = { std::min(fitted.width, available), fitted.height };
    } else {
        // Measured so wide that text without line breaks of its own stays on one line, which gives
        // the height of a single line. With a line height of 12.4 and two lines allowed, the box
        // is at most 25 high, even if the wrapped text needs 38.
        const double lineHeight = m_label->sizeThatFits({ 10000, 400 }).height;
        const kit::Size wrapped = m_label->sizeThatFits({ std::max(available, 0.0), 400 });
        box = { std::min(std::ceil(wrapped.width), available),
            std::min(std::ceil(lineHeight * lines), std::ceil(wrapped.height)) };
    }
    // A limit narrower than the padding makes the available width negative: 10 - 18 = -8. The box
    // then becomes 0 wide and the pill keeps just its 18 points of padding.
    box.width = std::max(box.width, 0.0);
    m_label->setFrameSize(box);
    m_textBox = box;
    m_pad = look.pad;
    m_form = form;
    // An empty time is stored as none, the same form setTime() compares against, so going from
    // empty to none counts as no change.
    m_time = time && !time->empty() ? time : std::nullopt;
    m_badge->set(m_time, form);
    layoutContents();
}

bool CaptionView::setTime(const std::optional<std::string>& time)
{
    const std::optional<std::string> value = time && !time->empty() ? time : std::nullopt;
    if (value == m_time)
        return false;
    m_time = value;
    const kit::Size before = frame().size;
    m_badge->set(m_time, m_form);
    layoutContents();
    // A badge narrower than the pill can change without changing the size: beside a pill 90 wide,
    // growing from 20 to 30 at the same height returns false.
    return frame().size != before;
}

void CaptionView::layoutContents()
{
    if (m_pill->superlayer() != layer().get())
        layer()->insertSublayer(m_pill, 0);
    const bool badged = !m_badge->isHidden();
    const kit::Size badgeSize = badged ? m_badge->frame().size : kit::Size {};
    const double gap = badged ? 1 : 0;
    const double pillWidth = m_textBox.width + 2 * m_pad.width;
    const double pillHeight = m_textBox.height + 2 * m_pad.height;
    const double width = std::max(pillWidth, badgeSize.width);
    // For a status text of 60 by 26 with a badge of 40 by 12, the pill is 78 by 32 and the caption
    // 78 by 45, with the pill starting at y = 13.
    setFrameSize({ width, pillHeight + badgeSize.height + gap });

    // Not flipped: the badge sits at the bottom and the text above it.
    const kit::Rect pillFrame { (width - pillWidth) / 2, badgeSize.height + gap, pillWidth, pillHeight };
    m_pill->setFrame(pillFrame);
    // Half the height, up to 10: a pill 18 high gets 9, one 32 high gets 10. Forms without padding
    // get square corners.
    m_pill->setCornerRadius(m_pad.height > 0 ? std::min(pillHeight / 2, 10.0) : 0);
    m_label->setFrameOrigin({ pillFrame.origin.x + m_pad.width, pillFrame.origin.y + m_pad.height });
    m_outline->setFrame(m_label->frame());
    m_badge->setFrameOrigin({ (width - badgeSize.width) / 2, 0 });
}

} // namespace vidar

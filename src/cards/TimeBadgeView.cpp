/*
 * Shows a short text as two stacked labels, a dark outline under a white copy, and sizes itself to
 * that text. Both copies share one font and must get the same text and frame on each change, or
 * the rim would drift off the letters.
 */
#include "cards/TimeBadgeView.h"

#include "kit/Label.h"

namespace vidar {

namespace {

// The status form leaves the switch and takes the final 0.76, the faintest of the three.
double textAlpha(CaptionForm form)
{
    switch (form) {
    case CaptionForm::fresh:
        return 0.92;
    case CaptionForm::aged:
        return 0.80;
    case CaptionForm::status:
        break;
    }
    return 0.76;
}

} // namespace

std::shared_ptr<TimeBadgeView> TimeBadgeView::create()
{
    return std::shared_ptr<TimeBadgeView>(new TimeBadgeView);
}

const kit::Font& TimeBadgeView::font()
{
    static const kit::Font s_font {
        .size = 10,
        .weight = kit::FontWeight::semibold,
        .design = kit::FontDesign::rounded,
        .monospacedDigits = true,
    };
    return s_font;
}

TimeBadgeView::TimeBadgeView()
    : View({})
    , m_label(kit::Label::create())
    , m_outline(kit::Label::create())
{
    setHidden(true);
    // The outline is added first, so the white label is drawn over it.
    for (const auto& copy : { m_outline, m_label }) {
        copy->setFont(font());
        copy->setAlignment(kit::TextAlignment::center);
        copy->setMaximumNumberOfLines(1);
        addSubview(copy);
    }
    // A thin dark rim with a soft shadow keeps the time readable over any backdrop.
    m_outline->setTextColor(kit::Color::black(0.8));
    // The rim follows the font size: 0.05 * 10 gives a width of 0.5.
    m_outline->setOutline(
        kit::TextOutline { .color = kit::Color::black(0.8), .width = 0.05 * font().size, .filled = false });
    m_outline->setShadow(
        kit::TextShadow { .color = kit::Color::black(0.55), .offset = { 0, -1 }, .blurRadius = 2 });
}

void TimeBadgeView::set(const std::optional<std::string>& text, CaptionForm form)
{
    if (!text || text->empty()) {
        setHidden(true);
        m_label->setText({});
        m_outline->setText({});
        setFrameSize({ 0, 0 });
        return;
    }
    setHidden(false);
    m_outline->setText(*text);
    m_label->setText(*text);
    m_label->setTextColor(kit::Color::white(textAlpha(form)));
    // The label is measured first; the badge and the outline then copy its frame.
    m_label->sizeToFit();
    m_label->setFrameOrigin({ 0, 0 });
    setFrameSize(m_label->frame().size);
    m_outline->setFrame(m_label->frame());
}

} // namespace vidar

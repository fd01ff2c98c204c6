/*
 * Builds and places the chrome of a panel that holds a scrolling list, and finds what lies under
 * the mouse. A refill runs clear(), then stackAnswers(), whose result tells the caller where to
 * put its own rows, then fitDocument() with the bottom of the content. The answer rows are kept in
 * m_answers beside the document's subviews, so that controlAt() can test them before it asks the
 * caller about the other rows.
 */
#include "panels/PopoverList.h"

#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "model/Tokens.h"
#include "panels/FlippedStackView.h"
#include "panels/HistoryActionableRow.h"
#include "rig/CloseGlyphButton.h"

#include <algorithm>

namespace vidar {

namespace {
constexpr double kRowGap = 2;
} // namespace

PopoverList::PopoverList(kit::View& panel, const std::string& title, const std::string& empty,
    std::shared_ptr<FlippedStackView> doc, std::function<void()> onClose)
    : m_panel(panel)
    , m_title(roundedLabel(title, 13, kit::FontWeight::semibold, kit::Color::white()))
    , m_scroll(kit::ScrollView::create())
    , m_doc(std::move(doc))
    , m_emptyLabel(roundedLabel(empty, 11, kit::FontWeight::medium, kit::Color::white(0.45)))
    , m_closeButton(CloseGlyphButton::create())
{
    panel.addSubview(m_title);
    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_scroll->setDocumentView(m_doc);
    panel.addSubview(m_scroll);
    panel.addSubview(m_emptyLabel);
    m_closeButton->onTap = std::move(onClose);
    panel.addSubview(m_closeButton);
    // The list gets its frame here, and the document's first size is taken from it on the next
    // line, so the order matters.
    layout();
    m_doc->setFrameSize(m_scroll->frame().size);
}

void PopoverList::layout()
{
    const kit::Size size = m_panel.frame().size;
    m_title->setFrameOrigin({ 14, size.height - 24 });
    m_closeButton->setFrameOrigin({ size.width - 26 - 8, size.height - 26 - 5 });
    // Leaves 34 points above the list for the title and close button and 7 below it: a panel of
    // 300 by 400 gets a list of 290 by 359.
    m_scroll->setFrame({ 5, 7, size.width - 10, size.height - 7 - 34 });
    const kit::Rect scroll = m_scroll->frame();
    const kit::Size empty = m_emptyLabel->frame().size;
    // Centred on the list rather than on the panel; the 5 added to x is the list's left edge.
    m_emptyLabel->setFrameOrigin(
        { (scroll.width() - empty.width) / 2 + 5, scroll.midY() - empty.height / 2 });
}

void PopoverList::clear(bool empty)
{
    m_doc->removeAllSubviews();
    // Dropped together with the subviews, otherwise controlAt() would go on offering rows that are
    // no longer in the list.
    m_answers.clear();
    m_emptyLabel->setHidden(!empty);
}

// Adds to m_answers without emptying it, so clear() has to come before each restacking. The first
// row stands at 20, under the heading, and 6 points follow the last gap: two rows 40 points high
// end at 20 + 42 + 42 = 104, and the result is 110.
double PopoverList::stackAnswers(
    const std::vector<HistoryEntry>& entries, const Token& token, const Answer& accept, const Answer& decline)
{
    if (entries.empty())
        return 2;
    auto heading = roundedLabel(
        "требует ответа", 9, kit::FontWeight::semibold, Tokens::Chrome::unreadAmber().withAlpha(0.85));
    heading->setFrameOrigin({ 12, 5 });
    m_doc->addSubview(heading);
    double y = 20;
    const double width = m_scroll->frame().width();
    for (size_t i = 0; i < entries.size() && i < kMaximumAnswers; ++i) {
        const HistoryEntry& entry = entries[i];
        // `token` may be an empty function, in which case the row gets no image; `accept` and
        // `decline` are called unchecked when a row is answered.
        auto row = HistoryActionableRow::create(entry, width, token ? token(entry) : std::nullopt);
        row->setFrameOrigin({ 0, y });
        // The handler and the entry are captured by value, since the row outlives this call and
        // the caller's vector.
        row->onAccept = [accept, entry] { accept(entry); };
        row->onDecline = [decline, entry] { decline(entry); };
        m_doc->addSubview(row);
        y += row->frame().height() + kRowGap;
        // Moved last, because the lines above still use the row.
        m_answers.push_back(std::move(row));
    }
    return y + 6;
}

// In a list 359 points high, a content bottom of 120 gives a document of 359 and a content bottom
// of 500 gives one of 502.
void PopoverList::fitDocument(double contentBottom)
{
    m_doc->setFrameSize(
        { m_scroll->frame().width(), std::max(m_scroll->frame().height(), contentBottom + 2) });
}

kit::View* PopoverList::controlAt(kit::Point point, const std::function<kit::View*(kit::Point)>& rowAt) const
{
    // Tested before the list, so the button's widened edge wins wherever the two overlap.
    if (m_closeButton->frame().insetBy(-4, -4).contains(point))
        return m_closeButton.get();
    // Rows scrolled out of sight lie under the title or the panel's edge: they take nothing there.
    if (m_scroll->frame().contains(point)) {
        // The rows' frames are in the document's space, so the panel's point is converted before
        // it is compared with them.
        const kit::Point inDoc = m_doc->convertPointFromView(point, &m_panel);
        for (const auto& row : m_answers) {
            if (row->frame().contains(inDoc))
                return row.get();
        }
        if (auto* row = rowAt(inDoc))
            return row;
    }
    // Also the answer for a point outside the list, such as one on the title, so the result is not
    // null.
    return m_scroll.get();
}

} // namespace vidar

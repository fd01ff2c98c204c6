/*
 * Fills a popover with answer rows, section titles and history rows, and turns clicks into the
 * owner's callbacks. Creation runs in two steps, because the list needs a weak pointer to a panel
 * that a shared pointer already holds. A refill walks one y cursor down the document: below the
 * answers, through titles and rows, to the final height. The members holding rows and titles
 * mirror that filling and must be cleared with it, as hit testing reads them.
 */
#include "panels/HistoryPanelView.h"

#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "model/Calendar.h"
#include "model/Freshness.h"
#include "panels/FlippedStackView.h"
#include "panels/HistoryRowView.h"

namespace vidar {

namespace {

// Calls the panel's callback with the entry, unless the panel is gone.
std::function<void(const HistoryEntry&)> forward(const std::weak_ptr<kit::View>& weak,
    std::function<void(const HistoryEntry&)> HistoryPanelView::*callback)
{
    // The callback is read through the member pointer at click time, so one assigned or replaced
    // after the rows were built still takes effect; an empty one is skipped.
    return [weak, callback](const HistoryEntry& entry) {
        auto panel = std::static_pointer_cast<HistoryPanelView>(weak.lock());
        if (panel && (*panel.*callback))
            (*panel.*callback)(entry);
    };
}

} // namespace

std::shared_ptr<HistoryPanelView> HistoryPanelView::create()
{
    auto panel = std::shared_ptr<HistoryPanelView>(new HistoryPanelView);
    panel->build();
    return panel;
}

HistoryPanelView::HistoryPanelView()
    : kit::View({ { 0, 0 }, kSize })
{
    popover::styleSurface(*this, kit::Color::fromRGB255(18, 18, 24), kit::Color::white(0.10));
    setAlpha(0);
    setHidden(true);
}

void HistoryPanelView::build()
{
    // The panel owns the list, so a strong pointer in the list's closure would form a cycle.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_list
        = std::make_unique<PopoverList>(*this, "недавнее", "пока тихо", FlippedStackView::create(), [weak] {
              auto panel = std::static_pointer_cast<HistoryPanelView>(weak.lock());
              if (panel && panel->onClose)
                  panel->onClose();
          });
}

std::shared_ptr<kit::Label> HistoryPanelView::sectionLabel(std::string_view text)
{
    return roundedLabel(std::string(text), 9, kit::FontWeight::semibold, kit::Color::white(0.38));
}

void HistoryPanelView::configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
    std::set<core::Uuid> highlight, Date now, SlotToken slotToken, HeadToken headToken)
{
    m_list->clear(actionable.empty() && entries.empty());
    m_rows.clear();
    m_sections.clear();

    const std::weak_ptr<kit::View> weak = weak_from_this();
    double y
        = m_list->stackAnswers(actionable, headToken, forward(weak, &HistoryPanelView::onAcceptActionable),
            forward(weak, &HistoryPanelView::onDeclineActionable));

    const double width = scroll()->frame().width();
    const auto pick = forward(weak, &HistoryPanelView::onPickEntry);
    const Calendar calendar = Calendar::current();
    // Empty at first, so the first entry differs from it and opens a section. Only neighbours are
    // compared: today, today, yesterday gives two titles, while today, yesterday, today would give
    // three.
    std::optional<Freshness> section;
    for (size_t i = 0; i < entries.size() && i < kMaximumRows; ++i) {
        const HistoryEntry& entry = entries[i];
        const Freshness freshness = Freshness::of(entry.ts, now, calendar);
        // A section opens wherever the freshness changes along the given order.
        if (freshness != section) {
            auto label = sectionLabel(freshness.labelRU());
            // A title takes 17 points and its label sits 3 below the cursor: with y at 0 the label
            // lands at 3, the first row at 17 and, at 28 points a row, the second at 45.
            label->setFrameOrigin({ 12, y + 3 });
            doc()->addSubview(label);
            m_sections.push_back(std::move(label));
            y += 17;
            section = freshness;
        }
        auto row = HistoryRowView::create(entry, freshness, width, highlight.contains(entry.id),
            headToken ? headToken(entry) : std::nullopt, slotToken);
        row->setFrameOrigin({ 0, y });
        // The closure keeps its own copy of the entry: the vector it comes from dies when this
        // method returns.
        row->onTap = [pick, entry] { pick(entry); };
        doc()->addSubview(row);
        y += row->frame().height();
        m_rows.push_back(std::move(row));
    }

    m_list->fitDocument(y);
    scroll()->scrollToTop();
}

std::vector<std::string> HistoryPanelView::sectionTitles() const
{
    std::vector<std::string> titles;
    for (const auto& label : m_sections)
        titles.push_back(label->text());
    return titles;
}

void HistoryPanelView::show(kit::Point origin)
{
    m_list->show(origin);
}

void HistoryPanelView::hide()
{
    m_list->hide();
}

kit::View* HistoryPanelView::interactiveView(kit::Point point) const
{
    // Rows are tested in document coordinates; a section title matches no row and gives null.
    return m_list->controlAt(point, [this](kit::Point inDoc) -> kit::View* {
        for (const auto& row : m_rows) {
            if (row->frame().contains(inDoc))
                return row.get();
        }
        return nullptr;
    });
}

} // namespace vidar

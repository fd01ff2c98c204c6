#include "panels/HistoryPanelView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "model/Calendar.h"
#include "model/Freshness.h"
#include "model/Tokens.h"
#include "panels/FlippedStackView.h"
#include "panels/HistoryActionableRow.h"
#include "panels/HistoryRowView.h"
#include "rig/CloseGlyphButton.h"

namespace vidar {

namespace {

constexpr double kHide = 0.12;
constexpr double kRowGap = 2;

// Calls the panel's callback with the entry, unless the panel is gone.
std::function<void()> forward(const std::weak_ptr<kit::View>& weak,
    std::function<void(const HistoryEntry&)> HistoryPanelView::*callback, HistoryEntry entry)
{
    return [weak, callback, entry = std::move(entry)] {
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
    const double width = kSize.width;
    const double height = kSize.height;
    auto title = popover::label("недавнее", 13, kit::FontWeight::semibold, kit::Color::white());
    title->setFrameOrigin({ 14, height - 24 });
    addSubview(title);

    m_scroll = kit::ScrollView::create({ 5, 7, width - 10, height - 7 - 34 });
    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_doc = FlippedStackView::create();
    m_doc->setFrameSize(m_scroll->frame().size);
    m_scroll->setDocumentView(m_doc);
    addSubview(m_scroll);

    m_emptyLabel = popover::label("пока тихо", 11, kit::FontWeight::medium, kit::Color::white(0.45));
    const kit::Rect scroll = m_scroll->frame();
    const kit::Size empty = m_emptyLabel->frame().size;
    m_emptyLabel->setFrameOrigin(
        { (scroll.width() - empty.width) / 2 + 5, scroll.midY() - empty.height / 2 });
    addSubview(m_emptyLabel);

    m_closeButton = CloseGlyphButton::create();
    m_closeButton->setFrameOrigin({ width - 26 - 8, height - 26 - 5 });
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_closeButton->onTap = [weak] {
        auto panel = std::static_pointer_cast<HistoryPanelView>(weak.lock());
        if (panel && panel->onClose)
            panel->onClose();
    };
    addSubview(m_closeButton);
}

std::shared_ptr<kit::Label> HistoryPanelView::sectionLabel(std::string_view text)
{
    return popover::label(std::string(text), 9, kit::FontWeight::semibold, kit::Color::white(0.38));
}

void HistoryPanelView::configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
    std::set<core::Uuid> highlight, Date now, SlotToken slotToken, HeadToken headToken)
{
    for (const auto& row : m_actionableRows)
        row->removeFromSuperview();
    for (const auto& row : m_rows)
        row->removeFromSuperview();
    m_doc->removeAllSubviews();
    m_actionableRows.clear();
    m_rows.clear();
    m_sections.clear();

    m_emptyLabel->setHidden(!actionable.empty() || !entries.empty());

    const double width = m_scroll->frame().width();
    const std::weak_ptr<kit::View> weak = weak_from_this();
    auto tokenOf = [&headToken](const HistoryEntry& entry) -> std::optional<kit::Image> {
        return headToken ? headToken(entry) : std::nullopt;
    };

    double y = 2;
    if (!actionable.empty()) {
        auto heading = sectionLabel("требует ответа");
        heading->setTextColor(Tokens::Chrome::unreadAmber().withAlpha(0.85));
        heading->setFrameOrigin({ 12, 5 });
        m_doc->addSubview(heading);
        y = 20;
        for (size_t i = 0; i < actionable.size() && i < kMaximumActionable; ++i) {
            const HistoryEntry& entry = actionable[i];
            auto row = HistoryActionableRow::create(entry, width, tokenOf(entry));
            row->setFrameOrigin({ 0, y });
            row->onAccept = forward(weak, &HistoryPanelView::onAcceptActionable, entry);
            row->onDecline = forward(weak, &HistoryPanelView::onDeclineActionable, entry);
            m_doc->addSubview(row);
            y += row->frame().height() + kRowGap;
            m_actionableRows.push_back(std::move(row));
        }
        y += 6;
    }

    const Calendar calendar = Calendar::current();
    std::optional<Freshness> section;
    for (size_t i = 0; i < entries.size() && i < kMaximumRows; ++i) {
        const HistoryEntry& entry = entries[i];
        const Freshness freshness = Freshness::of(entry.ts, now, calendar);
        if (freshness != section) {
            auto label = sectionLabel(freshness.labelRU());
            label->setFrameOrigin({ 12, y + 3 });
            m_doc->addSubview(label);
            m_sections.push_back(std::move(label));
            y += 17;
            section = freshness;
        }
        auto row = HistoryRowView::create(
            entry, freshness, width, highlight.contains(entry.id), tokenOf(entry), slotToken);
        row->setFrameOrigin({ 0, y });
        row->onTap = forward(weak, &HistoryPanelView::onPickEntry, entry);
        m_doc->addSubview(row);
        y += row->frame().height();
        m_rows.push_back(std::move(row));
    }

    m_doc->setFrameSize({ width, std::max(m_scroll->frame().height(), y + 2) });
    m_scroll->scrollToTop();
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
    m_presence.show(*this, origin);
}

void HistoryPanelView::hide()
{
    m_presence.hide(*this, kHide);
}

kit::View* HistoryPanelView::interactiveView(kit::Point point) const
{
    if (m_closeButton->frame().insetBy(-4, -4).contains(point))
        return m_closeButton.get();
    const kit::Point inDoc = m_doc->convertPointFromView(point, this);
    // Rows scrolled out of sight lie under the title or the panel's edge: they take nothing there.
    if (m_scroll->frame().contains(point)) {
        for (const auto& row : m_actionableRows) {
            if (row->frame().contains(inDoc))
                return row.get();
        }
        for (const auto& row : m_rows) {
            if (row->frame().contains(inDoc))
                return row.get();
        }
    }
    return m_scroll.get();
}

} // namespace vidar

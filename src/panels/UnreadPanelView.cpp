#include "panels/UnreadPanelView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "model/Tokens.h"
#include "panels/HistoryActionableRow.h"
#include "panels/HistoryPanelView.h"
#include "panels/UnreadGroupHeader.h"
#include "panels/UnreadRowView.h"
#include "rig/CloseGlyphButton.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

constexpr double kHide = 0.12;
constexpr double kRowGap = 2;
constexpr double kGroupGap = 6;
// Below the list: the title band above it and the margin under it.
constexpr double kChrome = 34 + 10;

std::string groupKey(const HistoryEntry& entry)
{
    if (entry.friendUserId)
        return core::uppercaseString(*entry.friendUserId);
    if (entry.friendIndex >= 0)
        return "slot:" + std::to_string(entry.friendIndex);
    return "name:" + entry.name;
}

std::function<void()> forward(const std::weak_ptr<kit::View>& weak,
    std::function<void(const HistoryEntry&)> UnreadPanelView::*callback, HistoryEntry entry)
{
    return [weak, callback, entry = std::move(entry)] {
        auto panel = std::static_pointer_cast<UnreadPanelView>(weak.lock());
        if (panel && (*panel.*callback))
            (*panel.*callback)(entry);
    };
}

} // namespace

std::vector<UnreadPanelView::Group> UnreadPanelView::group(const std::vector<HistoryEntry>& entries)
{
    std::vector<Group> groups;
    for (const auto& entry : entries) {
        std::string key = groupKey(entry);
        auto found = std::ranges::find(groups, key, &Group::key);
        if (found == groups.end())
            groups.push_back({ std::move(key), entry.name.empty() ? "друг" : entry.name, { entry } });
        else
            found->entries.push_back(entry);
    }
    return groups;
}

std::shared_ptr<UnreadPanelView> UnreadPanelView::create()
{
    auto panel = std::shared_ptr<UnreadPanelView>(new UnreadPanelView);
    panel->build();
    return panel;
}

UnreadPanelView::UnreadPanelView()
    : kit::View({ 0, 0, kWidth, kMaximumHeight })
{
    popover::styleSurface(
        *this, kit::Color::fromRGB255(18, 18, 24), Tokens::Chrome::unreadWarm().withAlpha(0.22));
    setAlpha(0);
    setHidden(true);
}

void UnreadPanelView::build()
{
    m_title = popover::label("пропущено", 13, kit::FontWeight::semibold, kit::Color::white());
    addSubview(m_title);

    m_scroll = kit::ScrollView::create();
    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_doc = UnreadStackView::create();
    m_scroll->setDocumentView(m_doc);
    addSubview(m_scroll);

    m_emptyLabel = popover::label("всё просмотрено", 11, kit::FontWeight::medium, kit::Color::white(0.45));
    addSubview(m_emptyLabel);

    m_closeButton = CloseGlyphButton::create();
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_closeButton->onTap = [weak] {
        auto panel = std::static_pointer_cast<UnreadPanelView>(weak.lock());
        if (panel && panel->onClose)
            panel->onClose();
    };
    addSubview(m_closeButton);
    layoutChrome();
    m_doc->setFrameSize(m_scroll->frame().size);
}

void UnreadPanelView::layoutChrome()
{
    const double width = frame().width();
    const double height = frame().height();
    m_title->setFrameOrigin({ 14, height - 24 });
    m_closeButton->setFrameOrigin({ width - 26 - 8, height - 26 - 5 });
    m_scroll->setFrame({ 5, 7, width - 10, height - 7 - 34 });
    const kit::Rect scroll = m_scroll->frame();
    const kit::Size empty = m_emptyLabel->frame().size;
    m_emptyLabel->setFrameOrigin(
        { (scroll.width() - empty.width) / 2 + 5, scroll.midY() - empty.height / 2 });
}

std::set<core::Uuid> UnreadPanelView::configure(
    std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries, Date now, HeadToken headToken)
{
    // How far down the reader had scrolled, from the top of the list.
    const double offset = m_scroll->documentVisibleRect().minY();

    m_doc->removeAllSubviews();
    m_actionableRows.clear();
    m_rows.clear();
    std::set<core::Uuid> shown;

    m_emptyLabel->setHidden(!actionable.empty() || !entries.empty());

    const double width = m_scroll->frame().width();
    const std::weak_ptr<kit::View> weak = weak_from_this();
    auto tokenOf = [&headToken](const HistoryEntry& entry) -> std::optional<kit::Image> {
        return headToken ? headToken(entry) : std::nullopt;
    };

    double y = 2;
    if (!actionable.empty()) {
        auto heading = HistoryPanelView::sectionLabel("требует ответа");
        heading->setTextColor(Tokens::Chrome::unreadAmber().withAlpha(0.85));
        heading->setFrameOrigin({ 12, 5 });
        m_doc->addSubview(heading);
        y = 20;
        for (size_t i = 0; i < actionable.size() && i < kMaximumActionable; ++i) {
            const HistoryEntry& entry = actionable[i];
            auto row = HistoryActionableRow::create(entry, width, tokenOf(entry));
            row->setFrameOrigin({ 0, y });
            row->onAccept = forward(weak, &UnreadPanelView::onAcceptActionable, entry);
            row->onDecline = forward(weak, &UnreadPanelView::onDeclineActionable, entry);
            m_doc->addSubview(row);
            y += row->frame().height() + kRowGap;
            m_actionableRows.push_back(std::move(row));
        }
        y += 6;
    }

    for (auto& person : group(entries)) {
        if (m_rows.size() >= kMaximumRows)
            break;
        const HistoryEntry first = person.entries.front();
        auto header = UnreadGroupHeader::create(person, width, now, tokenOf(first));
        header->setFrameOrigin({ 0, y });
        header->onTap = forward(weak, &UnreadPanelView::onPick, first);
        m_doc->addSubview(header);
        y += header->frame().height();
        for (const auto& entry : person.entries) {
            if (m_rows.size() >= kMaximumRows)
                break;
            auto row = UnreadRowView::create(entry, width);
            row->setFrameOrigin({ 0, y });
            row->onTap = forward(weak, &UnreadPanelView::onPick, entry);
            m_doc->addSubview(row);
            shown.insert(entry.id);
            y += row->frame().height();
            m_rows.push_back(std::move(row));
        }
        y += kGroupGap;
    }

    const double height = std::clamp(y + kChrome, kMinimumHeight, kMaximumHeight);
    if (std::abs(height - frame().height()) > 0.5) {
        setFrameSize({ kWidth, height });
        layoutChrome();
    }
    m_doc->setFrameSize({ width, std::max(m_scroll->frame().height(), y + 2) });
    const double end = std::max(m_doc->frame().height() - m_scroll->frame().height(), 0.0);
    m_scroll->scrollToPoint({ 0, std::min(offset, end) });
    return shown;
}

std::vector<UnreadGroupHeader*> UnreadPanelView::headers() const
{
    std::vector<UnreadGroupHeader*> found;
    for (const auto& view : m_doc->subviews()) {
        if (auto* header = dynamic_cast<UnreadGroupHeader*>(view.get()))
            found.push_back(header);
    }
    return found;
}

void UnreadPanelView::show(kit::Point origin)
{
    m_presence.show(*this, origin);
}

void UnreadPanelView::hide()
{
    m_presence.hide(*this, kHide);
}

kit::View* UnreadPanelView::interactiveView(kit::Point point) const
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
        for (auto* header : headers()) {
            if (header->frame().contains(inDoc))
                return header;
        }
        for (const auto& row : m_rows) {
            if (row->frame().contains(inDoc))
                return row.get();
        }
    }
    return m_scroll.get();
}

} // namespace vidar

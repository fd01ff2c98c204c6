/*
 * Turns a flat list of missed entries into stacked headers and phrase rows inside a shared popover
 * list, which also supplies the answer rows. Each filling discards the previous rows and walks one
 * running y down the document; the panel height, the document height and the scroll position then
 * follow from that y. Clicks travel back through handlers that hold the panel weakly, so the rows
 * do not keep it alive.
 */
#include "panels/UnreadPanelView.h"

#include "kit/ScrollView.h"
#include "model/Tokens.h"
#include "panels/UnreadGroupHeader.h"
#include "panels/UnreadRowView.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

constexpr double kGroupGap = 6;
// Around the list: the title band above it and the margin under it.
constexpr double kChrome = 34 + 10;

// The upper case makes two spellings of one account id the same key. The prefixes keep a slot
// apart from a name: slot 3 gives "slot:3", a friend called 3 gives "name:3".
std::string groupKey(const HistoryEntry& entry)
{
    if (entry.friendUserId)
        return core::uppercaseString(*entry.friendUserId);
    if (entry.friendIndex >= 0)
        return "slot:" + std::to_string(entry.friendIndex);
    return "name:" + entry.name;
}

// Calls the panel's callback with the entry, unless the panel is gone.
std::function<void(const HistoryEntry&)> forward(
    const std::weak_ptr<kit::View>& weak, std::function<void(const HistoryEntry&)> UnreadPanelView::*callback)
{
    // The callback is looked up at click time through the member pointer, so one assigned after
    // the rows were built still gets called.
    return [weak, callback](const HistoryEntry& entry) {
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
    // The weak pointer that build takes exists only once a shared_ptr owns the panel, so this call
    // cannot move into the constructor.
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
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_list = std::make_unique<PopoverList>(
        *this, "пропущено", "всё просмотрено", UnreadStackView::create(), [weak] {
            auto panel = std::static_pointer_cast<UnreadPanelView>(weak.lock());
            if (panel && panel->onClose)
                panel->onClose();
        });
}

std::set<core::Uuid> UnreadPanelView::configure(
    std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries, Date now, HeadToken headToken)
{
    // How far down the reader had scrolled, from the top of the list.
    const double offset = scroll()->documentVisibleRect().minY();

    m_list->clear(actionable.empty() && entries.empty());
    m_rows.clear();
    std::set<core::Uuid> shown;

    const std::weak_ptr<kit::View> weak = weak_from_this();
    double y
        = m_list->stackAnswers(actionable, headToken, forward(weak, &UnreadPanelView::onAcceptActionable),
            forward(weak, &UnreadPanelView::onDeclineActionable));

    const double width = scroll()->frame().width();
    const auto pick = forward(weak, &UnreadPanelView::onPick);
    for (auto& person : group(entries)) {
        // The cap counts phrase rows, not headers, and is tested before a header is made so that
        // none stands alone. Groups of 50, 20 and 5 show 50 and 10 rows and the third is skipped;
        // entries left out are not in the returned ids.
        if (m_rows.size() >= kMaximumRows)
            break;
        // Copied because the tap handler outlives this loop's groups.
        const HistoryEntry first = person.entries.front();
        auto header
            = UnreadGroupHeader::create(person, width, now, headToken ? headToken(first) : std::nullopt);
        header->setFrameOrigin({ 0, y });
        header->onTap = [pick, first] { pick(first); };
        doc()->addSubview(header);
        y += header->frame().height();
        for (const auto& entry : person.entries) {
            if (m_rows.size() >= kMaximumRows)
                break;
            auto row = UnreadRowView::create(entry, width);
            row->setFrameOrigin({ 0, y });
            row->onTap = [pick, entry] { pick(entry); };
            doc()->addSubview(row);
            shown.insert(entry.id);
            y += row->frame().height();
            m_rows.push_back(std::move(row));
        }
        y += kGroupGap;
    }

    // One group with two phrases adds 30 + 2 × 22 + 6 = 80 to y. A y of 80 gives a panel of 124
    // points; a y of 300 stops at 244 and the list scrolls.
    const double height = std::clamp(y + kChrome, kMinimumHeight, kMaximumHeight);
    if (std::abs(height - frame().height()) > 0.5) {
        setFrameSize({ kWidth, height });
        m_list->layout();
    }
    m_list->fitDocument(y);
    // Needs the new sizes, so it follows the layout and fitDocument. With a document of 300 in a
    // view of 200 the end is 100, and an old offset of 150 becomes 100.
    const double end = std::max(doc()->frame().height() - scroll()->frame().height(), 0.0);
    scroll()->scrollToPoint({ 0, std::min(offset, end) });
    return shown;
}

std::vector<UnreadGroupHeader*> UnreadPanelView::headers() const
{
    std::vector<UnreadGroupHeader*> found;
    for (const auto& view : doc()->subviews()) {
        if (auto* header = dynamic_cast<UnreadGroupHeader*>(view.get()))
            found.push_back(header);
    }
    return found;
}

void UnreadPanelView::show(kit::Point origin)
{
    m_list->show(origin);
}

void UnreadPanelView::hide()
{
    m_list->hide();
}

kit::View* UnreadPanelView::interactiveView(kit::Point point) const
{
    return m_list->controlAt(point, [this](kit::Point inDoc) -> kit::View* {
        // Header and row frames are in document coordinates, so they are tested against the
        // converted point.
        for (auto* header : headers()) {
            if (header->frame().contains(inDoc))
                return header;
        }
        for (const auto& row : m_rows) {
            if (row->frame().contains(inDoc))
                return row.get();
        }
        return nullptr;
    });
}

} // namespace vidar

#include "rig/MiniStripView.h"

#include "kit/Layer.h"
#include "rig/EmojiImage.h"
#include "rig/MiniStripBadges.h"

#include <algorithm>

namespace vidar {

namespace {

// Badges 44 points across with 12-point gaps, from 24 points in and 16 up; the owner's badge keeps
// 22 points from the friends, the ember 14 from whatever stands before it, centred on the badges.
constexpr double kRowStart = 24;
constexpr double kBadgeY = 16;
constexpr double kBadge = 44;
constexpr double kGap = 12;
constexpr double kOwnerGap = 22;
constexpr double kEmberGap = 14;
constexpr double kEmberY = 21;
constexpr double kHitSlop = 6;

} // namespace

std::shared_ptr<MiniStripView> MiniStripView::create(const kit::Rect& frame)
{
    std::shared_ptr<MiniStripView> strip(new MiniStripView(frame));
    strip->wire();
    return strip;
}

MiniStripView::MiniStripView(const kit::Rect& frame)
    : kit::View(frame)
    , m_ownerBadge(MiniHeadBadge::create())
    , m_ember(MiniHistoryEmber::create())
{
    addSubview(m_ownerBadge);
    addSubview(m_ember);
}

MiniStripView::~MiniStripView() = default;

void MiniStripView::wire()
{
    std::weak_ptr<MiniStripView> weak = std::static_pointer_cast<MiniStripView>(shared_from_this());
    m_ownerBadge->onTap = [weak](int) {
        if (auto strip = weak.lock(); strip && strip->onTapOwner)
            strip->onTapOwner();
    };
    m_ember->onTap = [weak] {
        if (auto strip = weak.lock(); strip && strip->onTapHistory)
            strip->onTapHistory();
    };
}

void MiniStripView::configure(const std::vector<Item>& items, Inbox inbox, const std::optional<Item>& owner)
{
    m_order.clear();
    for (const auto& item : items)
        m_order.push_back(item.index);

    m_ownerBadge->setHidden(!owner);
    if (owner)
        m_ownerBadge->update(owner->index, owner->image, owner->ring);

    while (m_badges.size() > items.size()) {
        m_badges.back()->removeFromSuperview();
        m_badges.pop_back();
    }
    std::weak_ptr<MiniStripView> weak = std::static_pointer_cast<MiniStripView>(shared_from_this());
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == m_badges.size()) {
            auto badge = MiniHeadBadge::create();
            badge->onTap = [weak](int index) {
                if (auto strip = weak.lock(); strip && strip->onTapHead)
                    strip->onTapHead(index);
            };
            addSubview(badge);
            m_badges.push_back(badge);
        }
        const Item& item = items[i];
        auto& badge = *m_badges[i];
        badge.update(item.index, item.image, item.ring);
        badge.setTrace(item.traceEmoji, item.traceAmber);
        badge.setHidden(m_peeked == item.index);
    }

    m_ember->setState(inbox.unread, inbox.actionable);
    layoutBadges();
}

void MiniStripView::layoutBadges()
{
    for (size_t i = 0; i < m_badges.size(); ++i)
        m_badges[i]->setFrameOrigin({ kRowStart + (kBadge + kGap) * static_cast<double>(i), kBadgeY });
    const double n = static_cast<double>(m_order.size());
    const double end = kRowStart + kBadge * n + kGap * (std::max(n, 1.0) - 1);
    if (m_ownerBadge->isHidden()) {
        m_ember->setFrameOrigin({ end + kEmberGap, kEmberY });
    } else {
        m_ownerBadge->setFrameOrigin({ end + kOwnerGap, kBadgeY });
        m_ember->setFrameOrigin({ end + kOwnerGap + kBadge + kEmberGap, kEmberY });
    }
}

std::optional<int> MiniStripView::hitIndex(kit::Point point) const
{
    for (size_t i = 0; i < m_badges.size() && i < m_order.size(); ++i) {
        if (m_badges[i]->frame().insetBy(-kHitSlop, -kHitSlop).contains(point))
            return m_order[i];
    }
    return std::nullopt;
}

void MiniStripView::setPeeked(std::optional<int> index)
{
    m_peeked = index;
    for (size_t i = 0; i < m_badges.size() && i < m_order.size(); ++i)
        m_badges[i]->setHidden(index == m_order[i]);
}

kit::Image MiniStripView::emojiImage(std::string_view emoji, kit::Size box, double scale)
{
    return vidar::emojiImage(emoji, box, box.height * 0.62, scale);
}

} // namespace vidar

#pragma once

#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Image.h"
#include "kit/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

class MiniHeadBadge;
class MiniHistoryEmber;

// The low strip the compact shelf shows instead of its cards: a round badge per friend with a still
// head in a coloured ring (and the mark of the newest touch), then the owner's badge and the history
// ember. It computes nothing itself: the shelf fills it, sizes it and asks it which badge lies under
// the pointer. Made once by the shelf and kept for its life; main thread only.
class MiniStripView final : public kit::View {
public:
    // One badge.
    struct Item {
        // The friend the badge stands for, reported by taps and hit tests.
        int index { 0 };
        // A still of the head; none leaves the badge empty.
        std::shared_ptr<const kit::Image> image {};
        kit::Color ring;
        // The trace disc's emoji; none shows no disc.
        std::optional<std::string> traceEmoji {};
        // The disc is amber instead of white.
        bool traceAmber { false };
    };
    struct Inbox {
        int unread { 0 };
        int actionable { 0 };
    };

    static std::shared_ptr<MiniStripView> create(const kit::Rect& frame);
    ~MiniStripView() override;

    // Shows exactly these friend badges (reusing badges in order, dropping surplus ones from the end),
    // the owner's badge when there is an owner item (its trace is not shown), and the inbox on the
    // ember.
    void configure(const std::vector<Item>& items, Inbox inbox, const std::optional<Item>& owner);
    // The friend index of the first badge whose frame, grown by 6 points, holds the point (in the
    // strip's coordinates); hidden badges count. Never the owner's badge or the ember.
    std::optional<int> hitIndex(kit::Point point) const;
    // Hides the badge of the friend whose card is peeked and shows all others; none shows all.
    void setPeeked(std::optional<int> index);

    // The emoji drawn centred into an image of `box` points at `scale` pixels per point, in the
    // system font at 62 % of the box's height.
    static kit::Image emojiImage(std::string_view emoji, kit::Size box, double scale);

    const std::vector<int>& order() const { return m_order; }
    const std::vector<std::shared_ptr<MiniHeadBadge>>& badges() const { return m_badges; }
    std::optional<int> peeked() const { return m_peeked; }
    const std::shared_ptr<MiniHeadBadge>& ownerBadge() const { return m_ownerBadge; }
    const std::shared_ptr<MiniHistoryEmber>& ember() const { return m_ember; }

    std::function<void(int index)> onTapHead;
    std::function<void()> onTapHistory;
    std::function<void()> onTapOwner;

private:
    explicit MiniStripView(const kit::Rect& frame);
    void wire();
    void layoutBadges();

    std::vector<int> m_order;
    std::vector<std::shared_ptr<MiniHeadBadge>> m_badges;
    std::optional<int> m_peeked;
    std::shared_ptr<MiniHeadBadge> m_ownerBadge;
    std::shared_ptr<MiniHistoryEmber> m_ember;
};

} // namespace vidar

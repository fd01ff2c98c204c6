#pragma once

#include "cards/ChipHosting.h"
#include "kit/Transform3D.h"
#include "kit/View.h"
#include "model/OwnerAppearance.h"
#include "model/PingGesture.h"
#include "rig/HeadPuppet.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Layer;
class TextLayer;
} // namespace kit

namespace vidar {

// The one wide card of a pair or room on the shelf: the members' heads side by side on a shared warm
// surface, with a seat counter, emoji chips and the room chat above the heads. The card makes one head
// per possible member once, at construction (every shelf slot and the owner, who is the shelf size), and
// only dresses, places, shows and hides them as sessions come and go; it never fetches anything.
//
// Owned by the shelf scene, which writes its hover and slide targets; the frame clock advances it and it
// advances its own placed heads. Main thread only.
class TogetherCardView final : public kit::View, public Tickable, public ChipHosting {
public:
    // Makes the head of a member index; none where no head is drawn.
    using RigFactory = std::function<std::shared_ptr<HeadPuppet>(int64_t index)>;
    // Dresses one head for a session: the head and its member index.
    using Configure = std::function<void(HeadPuppet&, int64_t index)>;

    // People in the session and its seats, shown in the corner.
    struct Occupancy {
        int64_t count;
        int64_t cap;

        bool operator==(const Occupancy&) const = default;
    };

    static constexpr double height = 112;
    static constexpr double compactWidth = 92;
    // The head scale of the compact form.
    static constexpr double compactHeadScale = 0.6;
    // The full-form width and head scale for a member count (five or more count as five).
    static double fullWidth(size_t members);
    static double headScale(size_t members);
    // Where the head at `position` of `count` heads stands, in a card `width` wide with heads at `scale`.
    static double headCenterX(size_t position, size_t count, double width, double scale);

    // Calls `makeRig` once for every index 0 ... cardCount, in order.
    static std::shared_ptr<TogetherCardView> create(int64_t cardCount, const RigFactory& makeRig);

    // Shows a session: the members left to right (indices without a head leave a gap), each head dressed
    // by `configure`; the card rises into view. Calling it again replaces the members without a hide.
    void show(std::vector<int64_t> members, bool compact, std::optional<Occupancy> occupancy = std::nullopt,
        const Configure& configure = {});
    // One more member at the right end (at most five); an absent occupancy keeps the counter.
    void join(int64_t index, std::optional<Occupancy> occupancy, const Configure& configure);
    // A member leaves; an absent occupancy keeps the counter.
    void leave(int64_t index, std::optional<Occupancy> occupancy);
    // Empties the member list at once and fades the card out in 0.2 s.
    void hide();
    // The shelf's layout switches between the full and the compact form; nothing while empty.
    void setForm(bool compact);

    const std::vector<int64_t>& members() const { return m_members; }
    const std::optional<Occupancy>& occupancy() const { return m_occupancy; }
    // One entry per index 0 ... cardCount; absent where the factory gave no head.
    const std::vector<std::shared_ptr<HeadPuppet>>& rigs() const { return m_rigs; }
    // The heads placed at the last placement, in member order.
    const std::vector<std::shared_ptr<HeadPuppet>>& activeRigs() const { return m_activeRigs; }
    bool isCompact() const { return m_isCompact; }
    // Bumped by every show and hide.
    int64_t epoch() const { return m_epoch; }

    // A member's head reacts or plays a hand gesture; anyone else does nothing.
    void react(int64_t index);
    void play(PingGesture, int64_t index);

    // ChipHosting: a chip above the head of the member under the key.
    void hostChip(std::shared_ptr<kit::Layer> chip, int key) override;
    void removeChip(int key) override;
    // The room chat column above the heads; none clears it.
    void hostChatColumn(std::shared_ptr<kit::Layer> column);
    // How far chips and chat reach, in the card's own coordinates; none while there are none.
    std::optional<kit::Rect> overlayRectInView() const;
    // Where the chip of a member index with that height is centred, in the container's coordinates.
    kit::Point chipCenter(int64_t index, double chipHeight) const;

    // The member whose head stands nearest to an x of the card; none without members.
    std::optional<int64_t> participant(double localX) const;

    // A friend's look changed (none: back to the default look). A head of the same style is restyled
    // in place; otherwise `makeRig` builds a new one, except while the index is one of the two of a
    // shown pair (the change then waits until that member leaves or the card hides) and for an index
    // the card has no head for.
    void refreshRig(int64_t index, const std::optional<OwnerAppearance>& appearance,
        const std::function<std::shared_ptr<HeadPuppet>()>& makeRig);
    // Indices whose new head waits for the member to leave the card.
    std::vector<int64_t> pendingRefreshes() const;

    // Tickable: advances the placed heads and eases hover and slide.
    void advance(double seconds) override;
    double hover() const { return m_hover; }
    double slide() const { return m_slide; }
    bool isLifted() const { return m_lastZLifted; }

    const std::shared_ptr<kit::Layer>& containerLayer() const { return m_containerLayer; }
    const std::vector<std::shared_ptr<kit::Layer>>& chromeLayers() const { return m_chromeLayers; }
    const std::shared_ptr<kit::TextLayer>& occupancyLayer() const { return m_occupancyLayer; }
    const std::shared_ptr<kit::Layer>& chatWrapper() const { return m_chatWrapper; }
    const std::map<int, std::shared_ptr<kit::Layer>>& chipWrappers() const { return m_chipWrappers; }

    // Written by the shelf: the hover lift (0 or 1) and the horizontal drift in points the card eases to.
    double hoverTarget { 0 };
    double slideTarget { 0 };

    // A click on the card, with the member whose head is nearest to it.
    std::function<void(int64_t memberIndex)> onTap;

protected:
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    void mouseUp(const kit::MouseEvent&) override;

private:
    explicit TogetherCardView(int64_t cardCount);

    bool hasHead(int64_t index) const;
    double targetWidth() const;
    void resizeTo(double width);
    void buildChrome();
    void placeRigs();
    void resize();
    void placeOccupancy();
    void layoutOverlays();
    void pulse();
    void dress(int64_t index, const Configure& configure);
    // Replaces an index's head with one `makeRig` builds; the new head waits hidden for a placement.
    void replaceRig(int64_t index, const std::function<std::shared_ptr<HeadPuppet>()>& makeRig);
    // The two of a shown pair keep their head; a change for them waits.
    bool keepsHead(int64_t index) const;
    void applyPendingRefreshes();

    std::shared_ptr<kit::Layer> m_containerLayer;
    std::vector<std::shared_ptr<kit::Layer>> m_chromeLayers;
    std::map<int, std::shared_ptr<kit::Layer>> m_chipWrappers;
    std::shared_ptr<kit::Layer> m_chatWrapper;
    kit::Transform3D m_overlayCounterScale;
    std::vector<std::shared_ptr<HeadPuppet>> m_rigs;
    std::vector<std::shared_ptr<HeadPuppet>> m_activeRigs;
    std::vector<int64_t> m_members;
    std::optional<Occupancy> m_occupancy;
    std::shared_ptr<kit::TextLayer> m_occupancyLayer;
    double m_hover { 0 };
    double m_slide { 0 };
    bool m_lastZLifted { false };
    bool m_isCompact { false };
    int64_t m_epoch { 0 };
    // Head replacements held back for the two of a shown pair, by index.
    std::map<int64_t, std::function<std::shared_ptr<HeadPuppet>()>> m_pendingRefresh;
};

} // namespace vidar

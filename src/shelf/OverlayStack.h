#pragma once

#include "kit/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

namespace vidar {

class ProfileScrim;

// The overlays of the shelf scene: the popovers, the card sub-panels and the invitation banner.
enum class OverlayKind : uint8_t {
    profile,
    studio,
    settings,
    history,
    unread,
    hub,
    friendSearch,
    invite,
    inviteJoin,
    banner,
    nowComposer,
    pingStrip,
    picker,
    composer,
};
inline constexpr size_t kOverlayKindCount = 14;

// A set of overlay kinds.
class OverlayKinds {
public:
    constexpr OverlayKinds() = default;
    constexpr OverlayKinds(std::initializer_list<OverlayKind> kinds)
    {
        for (OverlayKind kind : kinds)
            m_bits |= bit(kind);
    }
    constexpr bool contains(OverlayKind kind) const { return (m_bits & bit(kind)) != 0; }
    constexpr OverlayKinds operator|(OverlayKinds other) const
    {
        OverlayKinds both;
        both.m_bits = m_bits | other.m_bits;
        return both;
    }
    constexpr bool operator==(const OverlayKinds&) const = default;

private:
    static constexpr uint32_t bit(OverlayKind kind) { return uint32_t { 1 } << static_cast<unsigned>(kind); }
    uint32_t m_bits { 0 };
};

// Who owns the question "what is open over the shelf": which overlays are shown, which ones an opening
// closes and in what order, how far the shown ones reach, and the two scrims behind them (the clear
// catcher of the card sub-panels and the profile's dimming scrim with its hole). The overlays' views
// stay children of the scene; the stack reads their shown flags and frames through what each
// registration gives it, and asks the scene to open or close one through its delegate. Owned by the
// shelf scene; main thread only.
class OverlayStack {
public:
    using Kind = OverlayKind;
    using Kinds = OverlayKinds;

    // What the scene does when the stack opens or closes an overlay.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Called only for an overlay that is shown.
        virtual void closeOverlay(Kind) = 0;
        // Called only for an overlay that is not shown.
        virtual void openOverlay(Kind) = 0;
    };

    // The card sub-panels: while one is open the clear catcher covers the scene behind it.
    static constexpr Kinds subPanels { Kind::pingStrip, Kind::picker, Kind::composer, Kind::nowComposer };
    // The popovers the owner opens from the console and the cards, besides the profile.
    static constexpr Kinds popovers { Kind::unread, Kind::history, Kind::hub, Kind::studio, Kind::settings,
        Kind::banner, Kind::friendSearch, Kind::invite, Kind::inviteJoin };

    // What each opening closes first, in this order.
    enum class Opening {
        friendSearch,
        invite,
        ownerProfile,
        friendProfile,
        subPanel,
        composer,
        unread,
        history,
        nowComposer,
        studio,
        settings,
        hub,
    };
    static std::span<const Kind> excludedBy(Opening);

    explicit OverlayStack(Delegate& delegate)
        : m_delegate(delegate)
    {
    }

    // Registers an overlay: whether it is shown, and the rectangle it reaches in scene coordinates when
    // shown (none for an overlay that never makes the window grow).
    void add(Kind, std::function<bool()> isShown, std::function<kit::Rect()> reach);
    // The common case: a view with isShown() whose frame is what it reaches.
    template <typename View> void add(Kind kind, const std::shared_ptr<View>& view, bool reaches = true)
    {
        const View* raw = view.get();
        add(
            kind, [raw] { return raw->isShown(); },
            reaches ? std::function<kit::Rect()>([raw] { return raw->frame(); }) : nullptr);
    }

    bool isOpen(Kind) const;
    bool anyOpen(Kinds) const;
    // Whether a shown overlay of `kinds` holds the point, its frame grown by `slop` on every side.
    bool anyHolds(Kinds, kit::Point, double slop) const;
    // Closes each overlay the opening excludes that is shown, in the order of the rules.
    void closeFor(Opening);
    // Closes the overlay when it is shown, opens it otherwise.
    void toggle(Kind);

    // How far the shown overlays reach: the lowest and highest y; none when nothing shown reaches out.
    struct Reach {
        double bottom;
        double top;
        bool operator==(const Reach&) const = default;
    };
    std::optional<Reach> reach() const;

    // The scrims: set once by the scene, which keeps them among its children.
    void setScrims(std::shared_ptr<ProfileScrim> catcher, std::shared_ptr<ProfileScrim> profile);
    const std::shared_ptr<ProfileScrim>& actionScrim() const { return m_actionScrim; }
    const std::shared_ptr<ProfileScrim>& profileScrim() const { return m_profileScrim; }
    // How far the shown overlays reach below the scene's bottom edge; both scrims extend down by it.
    double drop() const { return m_drop; }
    void setDrop(double drop) { m_drop = drop; }
    // The profile scrim's hole, in scene coordinates.
    const std::optional<kit::Rect>& profileHole() const { return m_profileHole; }
    void setProfileHole(std::optional<kit::Rect> hole) { m_profileHole = hole; }
    // The whole scene and what the window grew below it.
    kit::Rect cover(kit::Size sceneSize) const;
    // Shows the scrim over the cover.
    void showScrim(ProfileScrim&, kit::Size sceneSize) const;
    // Fits the shown scrims to the cover and cuts the profile's hole, given in the scrim's own
    // coordinates.
    void fitScrims(kit::Size sceneSize, double holeRadius) const;

private:
    struct Entry {
        std::function<bool()> isShown;
        std::function<kit::Rect()> reach;
    };
    const Entry* entry(Kind kind) const;

    Delegate& m_delegate;
    std::array<std::optional<Entry>, kOverlayKindCount> m_entries {};
    std::shared_ptr<ProfileScrim> m_actionScrim;
    std::shared_ptr<ProfileScrim> m_profileScrim;
    double m_drop { 0 };
    std::optional<kit::Rect> m_profileHole;
};

} // namespace vidar

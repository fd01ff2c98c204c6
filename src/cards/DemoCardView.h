#pragma once

#include "kit/View.h"
#include "model/OwnerAppearance.h"
#include "model/RigPreset.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kit {
class Label;
}

namespace vidar {

class CloseGlyphButton;
class HeadPuppet;

// The card an empty shelf shows: a living head that waves, shows peace, knocks and gives a high five
// in turn, marked "демо", with a close button that reports onDismiss (the card does not hide itself).
// The shelf scene creates it once, shows and places it while the demo is wanted, and the frame clock
// advances it; only time while it is shown moves its script on. Main thread only.
class DemoCardView final : public kit::View, public Tickable {
public:
    static constexpr kit::Size size { 92, 112 };
    // Seconds of visible time between two scripted gestures.
    static constexpr double beatInterval = 6.0;

    using RigFactory = std::function<std::shared_ptr<HeadPuppet>(const RigPreset&, RigStyle)>;

    // The head is a procedural rig of the look.
    static std::shared_ptr<DemoCardView> create(const OwnerAppearance& look);
    // The head comes from `makeRig`, given the look's preset and style.
    static std::shared_ptr<DemoCardView> create(const OwnerAppearance& look, const RigFactory& makeRig);

    // Tickable. Nothing moves while the card is hidden.
    void advance(double seconds) override;

    // The close button when the point, in the card's coordinates, lies within 4 points of it.
    kit::View* interactiveView(kit::Point point) const;

    const std::shared_ptr<HeadPuppet>& rig() const { return m_rig; }
    double beat() const { return m_beat; }
    int64_t step() const { return m_step; }
    const std::shared_ptr<kit::Label>& badge() const { return m_badge; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_close; }

    std::function<void()> onDismiss;

private:
    explicit DemoCardView(std::shared_ptr<HeadPuppet> rig);
    void build();

    std::shared_ptr<HeadPuppet> m_rig;
    std::shared_ptr<kit::Label> m_badge;
    std::shared_ptr<CloseGlyphButton> m_close;
    double m_beat { 0 };
    int64_t m_step { 0 };
};

} // namespace vidar

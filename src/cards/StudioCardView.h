#pragma once

#include "kit/View.h"
#include "rig/AvailabilityDot.h"
#include "rig/InteractiveZone.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {
class GradientLayer;
class Layer;
} // namespace kit

namespace vidar {

class HeadPuppet;

// The owner's own card on the shelf: the owner's head on a dark gradient face with an availability
// dot. It answers the pointer and the owner's open panels only with its border, and lifts while the
// owner's profile hangs from it. The shelf scene owns and places it, swaps its head when the look
// changes and colours its dot. Main thread only.
class StudioCardView final : public kit::View, public InteractiveZone {
public:
    enum class Zone {
        head,
    };

    static std::shared_ptr<StudioCardView> create();

    // Shows the head, replacing the one shown; the card never holds two.
    void host(HeadPuppet& puppet);
    const std::shared_ptr<kit::Layer>& hostedRig() const { return m_hostedRig; }

    std::optional<Zone> hovered() const { return m_hovered; }
    void setHovered(std::optional<Zone> zone);
    std::optional<Zone> engaged() const { return m_engaged; }
    void setEngaged(std::optional<Zone> zone);

    bool profileEngaged() const { return m_profileEngaged; }
    // Lifts the card (scale 1.12 from its base) when engaged with lift, and raises it above the
    // shelf's popovers while engaged; the engaged state already held changes nothing.
    void setProfileEngaged(bool engaged, bool lift);

    // A point of the superview in the card's coordinates, measured from where the card is drawn right
    // now (it may be sliding aside); the lift is not taken into account.
    kit::Point localPoint(kit::Point scenePoint) const;

    AvailabilityDot& availabilityDot() { return m_availabilityDot; }
    const std::shared_ptr<kit::Layer>& container() const { return m_container; }
    const std::shared_ptr<kit::GradientLayer>& surface() const { return m_surface; }

    bool isInteractiveNow() const override { return true; }
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    std::function<void()> onTapHead;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    StudioCardView();
    void applyFills();

    std::shared_ptr<kit::Layer> m_container;
    std::shared_ptr<kit::GradientLayer> m_surface;
    std::optional<Zone> m_hovered;
    std::optional<Zone> m_engaged;
    std::shared_ptr<kit::Layer> m_hostedRig;
    AvailabilityDot m_availabilityDot;
    bool m_profileEngaged { false };
};

} // namespace vidar

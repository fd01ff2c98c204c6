#pragma once

#include "cards/ChipHosting.h"
#include "core/Uuid.h"
#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Image.h"
#include "kit/View.h"
#include "rig/AvailabilityDot.h"
#include "rig/InteractiveZone.h"
#include "rig/Tickable.h"

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class WorkItem;
}

namespace kit {
class GradientLayer;
class Layer;
class TextLayer;
} // namespace kit

namespace vidar {

class HeadPuppet;

// One friend's head card on the shelf: a 92 × 112 point card surface with its shadows, a hosted head,
// a dim veil, a bot pill, an availability dot, glows and halos, trace badges along its edges, a sent
// note above it and emoji chips over it. Every eased value (breath, hover swell, slide, drag lift,
// tilt, press, punch, dim, golden pulse) moves only in advance(), once per frame; one-shot effects are
// layer animations that run by themselves. The card reports clicks, note clicks and long-press drags
// through its callbacks and never moves itself: the shelf writes its targets.
//
// Owned by the shelf scene (or by the profile popover for its ghost card); the frame clock holds it
// weakly. Main thread only.
class CardView final : public kit::View, public Tickable, public InteractiveZone, public ChipHosting {
public:
    // One badge of a trace lane: the lanes diff by `id`.
    struct Trace {
        core::Uuid id;
        std::string emoji;
        // An amber disc instead of a white one (invitation and knock marks).
        bool amber { false };

        bool operator==(const Trace&) const = default;
    };

    // The card's two trace lanes: what the friend sent along the top edge, what the owner sent along
    // the bottom edge.
    enum class Lane {
        received,
        sent,
    };

    // `phase` starts the card's own clock, so that cards made with different phases breathe out of
    // step.
    static std::shared_ptr<CardView> create(double phase);
    ~CardView() override;

    // Hosting a head. A new head replaces the previous one; the dim veil stays above it.
    void host(HeadPuppet& puppet);
    // A view drawn as the head (the vector-animation host), inset by 6 points.
    void host(std::shared_ptr<kit::View> view);

    void setAvailabilityDot(std::optional<kit::Color> color, Animate animated);
    void setBot(bool bot);
    // 0 clear, 1 fully dimmed; the veil eases there frame by frame.
    void setDim(double dim);
    // Marks the card as the anchor of the open profile; with `lift` it also grows by 12 %.
    void setProfileEngaged(bool engaged, bool lift);
    bool profileEngaged() const { return m_profileEngaged; }
    // Starts the golden halo of a friend who just came back, or extends its window by 105 s.
    void beginGoldenWindow();
    // The warm halo of a new-slot card.
    void setNewGlow(bool on);
    // One ring flash around the card.
    void bloom();
    // A 0.18 s swell of at most 4 %; a punch during a punch starts it again.
    void punch();
    // Slides from the current offset to `to` over `duration` seconds (ease in and out, cubic),
    // overriding the slide target until it ends; a duration of zero or less jumps at once.
    void ride(double to, double duration);
    // The current slide, which the card gives up: slide and target go back to 0 and a ride ends.
    double takeSlide();

    // Targets the shelf writes.
    double hoverTarget() const { return m_hoverTarget; }
    void setHoverTarget(double target) { m_hoverTarget = target; }
    double slideTarget() const { return m_slideTarget; }
    void setSlideTarget(double target) { m_slideTarget = target; }
    double tiltTarget() const { return m_tiltTarget; }
    void setTiltTarget(double target) { m_tiltTarget = target; }

    // Eased values, as of the last frame.
    double time() const { return m_time; }
    double hover() const { return m_hover; }
    double slide() const { return m_slide; }
    double press() const { return m_press; }
    double tilt() const { return m_tilt; }
    double dragLift() const { return m_dragLift; }
    double profileLift() const { return m_profileLift; }
    double dim() const { return m_dim; }
    double dimTarget() const { return m_dimTarget; }
    double goldenDawn() const { return m_goldenDawn; }
    double goldenSine() const { return m_goldenSine; }
    double goldenEndsAt() const { return m_goldenEndsAt; }
    bool isRiding() const { return m_rideSpec.has_value(); }
    // The card's scale at the last frame (breath, hover, press, punch, drag and profile lift).
    double scale() const { return m_scale; }

    // Tickable: one frame of easing. Called with 0 to apply changed targets at once.
    void advance(double seconds) override;

    // InteractiveZone: a card always takes clicks.
    bool isInteractiveNow() const override { return true; }

    // The pointer (see CardView+Pointer.cpp).
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    // Ends a running drag without reporting onDragEnd; the release that follows is no tap.
    void cancelDrag();
    bool isDraggingCard() const { return m_isDraggingCard; }
    double pressTarget() const { return m_pressTarget; }
    double dragLiftTarget() const { return m_dragLiftTarget; }
    bool hasPendingLongPress() const { return m_longPressWork != nullptr; }

    // Seconds a press must be held before it may become a drag (0.45 by default).
    static double longPressDelay();
    static void setLongPressDelay(double seconds);
    // Whether the left mouse button is down right now; by default the current input state's.
    static std::function<bool()> pressedLeftButtonProvider();
    static void setPressedLeftButtonProvider(std::function<bool()> provider);

    // Traces (see CardView+Overlays.cpp). The arrays are the lanes' orders, left to right.
    void setTraces(const std::vector<Trace>& received, const std::vector<Trace>& sent);
    void applyLane(const std::vector<Trace>& traces, Lane lane);
    // Plays the unwrap of a received badge and removes it; an id not in the received lane is ignored.
    void unwrapTrace(const core::Uuid& id);
    const std::vector<core::Uuid>& receivedOrder() const { return m_receivedOrder; }
    const std::vector<core::Uuid>& sentOrder() const { return m_sentOrder; }
    const std::map<core::Uuid, std::shared_ptr<kit::Layer>>& receivedLayers() const
    {
        return m_receivedLayers;
    }
    const std::map<core::Uuid, std::shared_ptr<kit::Layer>>& sentLayers() const { return m_sentLayers; }
    // Rotations of badges by creation index modulo 4.
    static constexpr std::array<double, 4> traceTilts { -0.14, 0.1, -0.08, 0.13 };

    // The sent note: none removes the current one at once.
    void setSentNote(std::shared_ptr<kit::Layer> note, bool deletable, Animate animated);
    void setNoteHovered(bool hovered);
    // The note's rectangle at rest (without slide and scale), in the card's coordinates.
    std::optional<kit::Rect> sentNoteRect() const;
    // Lets the note fly towards the point, shrink and fade; the card forgets it at once.
    void settleSentNote(kit::Point toward);
    const std::shared_ptr<kit::Layer>& noteWrapper() const { return m_noteWrapper; }
    const std::shared_ptr<kit::Layer>& noteDeleteMark() const { return m_noteDeleteMark; }
    bool noteDeletable() const { return m_noteDeletable; }
    bool noteHovered() const { return m_noteHovered; }
    double noteMarkAlpha() const { return m_noteMarkAlpha; }

    // ChipHosting.
    void hostChip(std::shared_ptr<kit::Layer> chip, int key) override;
    void removeChip(int key) override;
    const std::map<int, std::shared_ptr<kit::Layer>>& chipWrappers() const { return m_chipWrappers; }

    // The layers, for the shelf's hit tests and for tests.
    const std::shared_ptr<kit::Layer>& containerLayer() const { return m_containerLayer; }
    const std::shared_ptr<kit::GradientLayer>& surfaceLayer() const { return m_surfaceLayer; }
    const std::shared_ptr<kit::Layer>& dimLayer() const { return m_dimLayer; }
    const std::shared_ptr<kit::Layer>& botPill() const { return m_botPill; }
    const std::shared_ptr<kit::TextLayer>& botLabel() const { return m_botLabel; }
    const std::shared_ptr<kit::Layer>& goldenLayer() const { return m_goldenLayer; }
    const std::shared_ptr<kit::Layer>& newGlowLayer() const { return m_newGlowLayer; }
    const std::shared_ptr<kit::Layer>& hostedRigLayer() const { return m_hostedRigLayer; }
    const AvailabilityDot& availabilityDot() const { return m_availabilityDot; }

    // The halo images, drawn once per process and shared by every card: the card's outline glowing in
    // the halo colour, `pad` points of glow on every side.
    static std::shared_ptr<const kit::Image> warmHaloImage(double pad, double scale);
    static std::shared_ptr<const kit::Image> goldenHaloImage(double pad, double scale);

    std::function<void()> onTap;
    std::function<void()> onDeleteSentNote;
    std::function<void()> onNoteTap;
    // Asked when a long press matures; true lets the drag start.
    std::function<bool()> onDragBegin;
    // The horizontal distance of the pointer from where the press began, in window points.
    std::function<void(double dx)> onDragMove;
    std::function<void()> onDragEnd;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseDragged(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    // Puts every chip 8 points above the card's top edge, keeping its size on a swollen card; while a
    // note stands there, 8 points above the note instead, so that neither hides the other.
    void placeChips();
    struct RideSpec {
        double from;
        double to;
        double duration;
    };

    explicit CardView(double phase);
    void build();
    double backingScale() const;
    std::shared_ptr<kit::Layer> makeHaloLayer(std::shared_ptr<const kit::Image> image) const;
    void insertBelowSurface(const std::shared_ptr<kit::Layer>& layer);
    void setSurfaceBorder(const kit::Color& color);
    void stepGolden(double dt);
    void longPressFired();
    void cancelLongPress();
    std::shared_ptr<kit::Layer> makeTraceBadge(const Trace& trace, size_t index) const;
    void layoutLane(Lane lane);
    std::shared_ptr<kit::Layer> makeDeleteMark() const;
    // Whether the point (card coordinates) falls on the shown note grown by 6 points.
    bool hitsNote(kit::Point point) const;

    // Targets and eased values.
    bool m_isDraggingCard { false };
    double m_hoverTarget { 0 };
    double m_slideTarget { 0 };
    double m_tiltTarget { 0 };
    std::shared_ptr<kit::Layer> m_containerLayer;
    std::shared_ptr<kit::Layer> m_botPill;
    std::shared_ptr<kit::TextLayer> m_botLabel;
    double m_time { 0 };
    double m_hover { 0 };
    double m_slide { 0 };
    double m_press { 0 };
    double m_pressTarget { 0 };
    bool m_lastZLifted { false };
    double m_tilt { 0 };
    std::optional<RideSpec> m_rideSpec;
    double m_rideT { 0 };
    double m_punchT { std::numeric_limits<double>::infinity() };
    static constexpr double kPunchDuration = 0.18;
    double m_dragLift { 0 };
    double m_dragLiftTarget { 0 };
    double m_profileLift { 0 };
    double m_profileLiftTarget { 0 };
    kit::Point m_pressWindowPoint;
    std::shared_ptr<core::WorkItem> m_longPressWork;
    bool m_dragCancelled { false };
    AvailabilityDot m_availabilityDot;
    std::shared_ptr<kit::Layer> m_hostedRigLayer;
    bool m_profileEngaged { false };
    double m_dimTarget { 0 };
    double m_dim { 0 };
    std::shared_ptr<kit::Layer> m_dimLayer;
    std::shared_ptr<kit::GradientLayer> m_surfaceLayer;
    std::shared_ptr<kit::Layer> m_goldenLayer;
    double m_goldenEndsAt { 0 };
    double m_goldenDawn { 0 };
    double m_goldenSine { 0.5 };
    std::shared_ptr<kit::Layer> m_newGlowLayer;
    std::map<core::Uuid, std::shared_ptr<kit::Layer>> m_receivedLayers;
    std::map<core::Uuid, std::shared_ptr<kit::Layer>> m_sentLayers;
    std::vector<core::Uuid> m_receivedOrder;
    std::vector<core::Uuid> m_sentOrder;
    std::shared_ptr<kit::Layer> m_noteWrapper;
    std::shared_ptr<kit::Layer> m_noteDeleteMark;
    bool m_noteDeletable { false };
    bool m_noteHovered { false };
    double m_noteMarkAlpha { 0 };
    std::map<int, std::shared_ptr<kit::Layer>> m_chipWrappers;
    double m_scale { 1 };
    std::shared_ptr<kit::View> m_hostedView;
};

} // namespace vidar

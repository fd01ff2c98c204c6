#pragma once

#include "kit/Color.h"
#include "kit/Geometry.h"
#include "rig/RigRandom.h"
#include "rig/SceneFamily.h"

#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kit {
class Layer;
}

namespace vidar {

// The props around one head rig that show what the person is doing (a laptop with typing hands,
// a gamepad, a tablet, a plate, sleeping Zs, speed lines, a counter, bubbles, flames) and the body
// pose that goes with them. Owned by exactly one rig for the rig's whole life; the rig puts
// `back` below its body and `front` above everything else, advances the scene every step and
// reads the eased pose back. Everything is in the rig's 80 x 100 point space, y up. Main thread
// only.
class RigSceneLayer {
public:
    // The body pose a family asks for: how far the head sinks (points), its tilt (radians), how
    // far it leans sideways (points), the bob amplitude (points), the sway amplitude (radians),
    // the seconds per sway cycle, and the least eyelid closure (0 open, 1 shut).
    struct Pose {
        double headDrop { 0 };
        double headTilt { 0 };
        double lean { 0 };
        double bob { 0 };
        double sway { 0 };
        double swayPeriod { 4.2 };
        double lidFloor { 0 };

        bool operator==(const Pose&) const = default;

        // The target pose of a family; no family has a pose of its own too.
        static Pose target(std::optional<SceneFamily>);
    };

    // The props start their motions at a random point of their cycles, drawn from `random`.
    explicit RigSceneLayer(const RigRandom& random = systemRigRandom());
    ~RigSceneLayer();
    RigSceneLayer(const RigSceneLayer&) = delete;
    RigSceneLayer& operator=(const RigSceneLayer&) = delete;

    // Drawn behind the rig's body and head, and above all of the rig.
    const std::shared_ptr<kit::Layer>& back() const { return m_back; }
    const std::shared_ptr<kit::Layer>& front() const { return m_front; }

    // The family the rig was told to show. Setting it only stores it: the next advance() plays the
    // leave and enter transitions, or snapToTarget() shows it at once.
    std::optional<SceneFamily> family() const { return m_family; }
    void setFamily(std::optional<SceneFamily> family) { m_family = family; }
    // The family whose props are built right now.
    std::optional<SceneFamily> shown() const { return m_shown; }

    bool isMirrored() const { return m_mirrored; }
    // Mirrors the props left to right; a change rewrites both layer transforms on the next frame.
    void setMirrored(bool);

    // The rig's skin colour (hands and forearm) and whether its style outlines the props. A
    // change rebuilds the props of the shown family at once, without a transition.
    void setPalette(kit::Color skin, bool outlined);

    // Shows the target family at once: props built, no transition, pose at the target.
    void snapToTarget();

    // Written by the rig before each step: 1 while a gesture, nod or reaction runs (the pose
    // shrinks and the props fade), and the dimming target (0.4 while dozing or at night).
    void setGestureTarget(double target) { m_gestureTarget = target; }
    void setDimTarget(double target) { m_dimTarget = target; }

    // One step of dt seconds: transitions, easing of gesture damping, dimming and pose, bob and
    // sway.
    void advance(double dt);
    // Writes opacity, transforms and prop motion to the layers; the rig calls it inside its
    // per-step transaction with implicit animations disabled.
    void applyFrame();

    // What the rig reads back every step.
    const Pose& live() const { return m_live; }
    double bobY() const { return m_bobY; }
    double swayAngle() const { return m_swayAngle; }
    double gesture() const { return m_gesture; }
    double dim() const { return m_dim; }
    // The opacity factor and the vertical offset (points) of a running transition; 1 and 0 when
    // none runs.
    double transition() const { return m_transition; }
    double transitionDrop() const { return m_transitionDrop; }

private:
    struct Leaving {
        double elapsed;
        bool operator==(const Leaving&) const = default;
    };
    struct Entering {
        double elapsed;
        bool operator==(const Entering&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Phase = std::variant<Leaving, Entering, Idle>;

    // The motions of animated props; periods and bursts in seconds, offsets in points, angles in
    // radians.
    struct Typing {
        double period, burst, amp;
    };
    struct Rise {
        double period, dy;
    };
    struct Tilt {
        double period, angle;
    };
    struct Pulse {
        double period, scale, alpha;
    };
    struct Slide {
        double period, dx;
        bool fade;
    };
    using Micro = std::variant<Typing, Rise, Tilt, Pulse, Slide>;

    struct Animated {
        std::shared_ptr<kit::Layer> layer;
        kit::Point base;
        Micro micro;
        double phase;
        double alpha;
        // The cycle fraction last applied; out of reach at first so the first frame applies.
        double lastDrive { std::numeric_limits<double>::infinity() };
    };

    void build(std::optional<SceneFamily>);
    void clear();
    void advanceTransition(double dt);
    void animate(std::shared_ptr<kit::Layer>, kit::Point base, Micro, double phase, double alpha);

    void buildDeskWork();
    void buildGaming();
    void buildMedia();
    void buildFood();
    void buildSleep();
    void buildMotion();
    void buildAmbient();
    void buildVibing();
    void buildAltered();
    std::shared_ptr<kit::Layer> hand(double x, double y, double w, double rotation, bool thumbOnLeft);

    std::shared_ptr<kit::Layer> m_back;
    std::shared_ptr<kit::Layer> m_front;
    std::optional<SceneFamily> m_family;
    std::optional<SceneFamily> m_shown;
    std::vector<Animated> m_animated;
    Phase m_phase { Idle {} };
    double m_transition { 1.0 };
    double m_transitionDrop { 0 };
    double m_gesture { 0 };
    double m_gestureTarget { 0 };
    float m_lastAppliedAlpha { -1 };
    double m_lastAppliedDrop { std::numeric_limits<double>::infinity() };
    bool m_mirrored { false };
    kit::Color m_skin { kit::Color::white() };
    bool m_outlined { false };
    Pose m_live;
    double m_bobY { 0 };
    double m_swayAngle { 0 };
    double m_swayPhase { 0 };
    double m_t { 0 };
    double m_dim { 1.0 };
    double m_dimTarget { 1.0 };
};

} // namespace vidar

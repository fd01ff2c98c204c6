#pragma once

#include "kit/Geometry.h"
#include "model/AppCategory.h"
#include "model/Mood.h"
#include "model/PingGesture.h"
#include "model/VitalMode.h"
#include "rig/SceneFamily.h"
#include "rig/Tickable.h"

#include <memory>
#include <optional>

namespace kit {
class Layer;
}

namespace vidar {

// Whether a change shows at once or plays its transition.
enum class Animate {
    no,
    yes,
};

// What a host (a card, a preview, a panel) needs of a head: a layer to insert, a point to look at,
// a vital mode, a mood, a few props and a handful of one-shot motions. Hosts create the concrete
// head themselves and talk to it only through this contract; the frame clock or the host
// advances it. Main thread only.
class HeadPuppet : public Tickable {
public:
    ~HeadPuppet() override = default;

    // The layer the host inserts into its own tree; the head draws everything inside it.
    virtual const std::shared_ptr<kit::Layer>& rootLayer() const = 0;
    // The point the eyes follow, in the head's own coordinates; none means no target.
    virtual std::optional<kit::Point> lookTarget() const = 0;
    virtual void setLookTarget(std::optional<kit::Point>) = 0;
    // True while a glance started by glance() is being held.
    virtual bool isGlancing() const = 0;

    virtual void set(VitalMode) = 0;
    virtual void set(Mood) = 0;
    virtual void setHeadphones(bool on) = 0;
    // The category of the person's front application; none when no known application is in front.
    virtual void setNow(std::optional<AppCategory>) = 0;
    // The scene of props around the head; none removes it.
    virtual void setScene(std::optional<SceneFamily>, Animate) { }
    virtual void setSceneMirrored(bool) { }

    // One nod of the head.
    virtual void nod() = 0;
    // One reaction: a hand sign, a bounce and a sparkle burst.
    virtual void react() = 0;
    // Looks at a point and reports isGlancing() for `hold` seconds.
    virtual void glance(kit::Point at, double hold) = 0;
    // The hand gesture of a touch; a head without gestures of its own reacts instead.
    virtual void play(PingGesture) { react(); }
    // Opens the eyes at once and postpones the next blink by `seconds` of blink countdown.
    virtual void openEyes(double /* seconds */) { }
};

} // namespace vidar

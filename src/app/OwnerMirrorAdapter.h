#pragma once

#include "core/LogSink.h"
#include "model/Date.h"
#include "model/OwnerPresenceSensor.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>

namespace vidar {

class ShelfSceneView;

// Notices the owner leaving the machine and coming back, so that the friends' moments meanwhile are
// collected instead of played to an empty room and replayed on return. Polls the presence sensor once a
// second of frame time, with a wide gap between the away and the back thresholds so that a short touch
// of the mouse during a long absence does not end it. Made once at launch by the application, which
// wires its callbacks to the shelf and the adapter of the mode; ticked weakly by the frame clock. Main
// thread only.
class OwnerMirrorAdapter final : public Tickable {
public:
    struct Dependencies {
        DateSource now { systemDate };
        core::LogSink log { core::LogSink::standardOutput() };
    };

    OwnerMirrorAdapter(std::weak_ptr<ShelfSceneView> scene, OwnerPresenceSensor sensor, Dependencies);

    void advance(double seconds) override;

    bool ownerAway() const { return m_ownerAway; }
    const std::weak_ptr<ShelfSceneView>& scene() const { return m_scene; }

    // Told on each change of `ownerAway` (true: away).
    std::function<void(bool away)> onOwnerAwayChange;
    // Told after a return has been reported.
    std::function<void()> onOwnerReturn;

    // Idle seconds at which the owner counts as away.
    double repriseThreshold { 1200 };
    // Fewer idle seconds than this bring the owner back.
    static constexpr double backThreshold = 90;
    // A last idle time this long makes a return worth its own line.
    static constexpr double longAbsence = 2100;

private:
    OwnerPresenceSensor m_sensor;
    std::weak_ptr<ShelfSceneView> m_scene;
    DateSource m_now;
    core::LogSink m_log;
    // Starts full, so the first tick polls at once.
    double m_pollAccumulator { 1.0 };
    double m_previousIdle { 0 };
    bool m_ownerAway { false };
};

} // namespace vidar

/*
 * Watches how long the owner has been idle and reports leaving and returning through two
 * callbacks. Frame time adds up until a poll is due; each poll compares the idle time with the two
 * thresholds and remembers it for the next. Idle times between the thresholds change nothing: 1200
 * seconds means away, 300 still does, 89 means back.
 */
#include "app/OwnerMirrorAdapter.h"

#include <string>

namespace vidar {

OwnerMirrorAdapter::OwnerMirrorAdapter(
    std::weak_ptr<ShelfSceneView> scene, OwnerPresenceSensor sensor, Dependencies dependencies)
    : m_sensor(std::move(sensor))
    , m_scene(std::move(scene))
    , m_now(std::move(dependencies.now))
    , m_log(std::move(dependencies.log))
{
}

void OwnerMirrorAdapter::advance(double seconds)
{
    m_pollAccumulator += seconds;
    if (m_pollAccumulator < 1.0)
        return;
    // One poll however long the step was: a late frame owes no catching up.
    m_pollAccumulator = 0;

    const double idle = m_sensor.read(m_now()).idleSeconds;
    // The absence is measured by the previous poll, since on return the current idle time has
    // already dropped. 2400 seconds give 40 minutes, rounded down.
    const auto minutesAway = std::to_string(static_cast<long long>(m_previousIdle / 60));
    if (m_previousIdle >= longAbsence && idle < backThreshold)
        m_log("[mirror] владелец вернулся после " + minutesAway + " мин");

    if (!m_ownerAway) {
        if (idle >= repriseThreshold) {
            m_ownerAway = true;
            if (onOwnerAwayChange)
                onOwnerAwayChange(true);
            m_log("[реприза] владелец отсутствует — копим моменты");
        }
    } else if (idle < backThreshold) {
        // The flag changes before the callbacks run, so they see the new state. The change is told
        // before the return, which lets collecting stop before the replay begins.
        m_ownerAway = false;
        if (onOwnerAwayChange)
            onOwnerAwayChange(false);
        m_log("[реприза] владелец вернулся после " + minutesAway + " мин — доигрыш");
        if (onOwnerReturn)
            onOwnerReturn();
    }
    m_previousIdle = idle;
}

} // namespace vidar

/*
 * Turns frame time into heartbeats: advance polls the sensor, compares the reading with the last
 * bucket sent and, when one is due, passes it to send, which adds mood and time zone and posts it.
 * The answer returns through finish, which only adjusts the cadence and the error log. Bucket and
 * send time are recorded before the request goes out, so its outcome does not change what counts
 * as sent.
 */
#include "live/PresenceHeartbeat.h"

#include "model/Calendar.h"

#include <algorithm>

namespace vidar {

std::shared_ptr<PresenceHeartbeat> PresenceHeartbeat::create(
    std::shared_ptr<ApiClient> api, OwnerPresenceSensor sensor)
{
    return create(std::move(api), std::move(sensor), Dependencies {});
}

std::shared_ptr<PresenceHeartbeat> PresenceHeartbeat::create(
    std::shared_ptr<ApiClient> api, OwnerPresenceSensor sensor, Dependencies dependencies)
{
    return std::shared_ptr<PresenceHeartbeat>(
        new PresenceHeartbeat(std::move(api), std::move(sensor), std::move(dependencies)));
}

PresenceHeartbeat::PresenceHeartbeat(
    std::shared_ptr<ApiClient> api, OwnerPresenceSensor sensor, Dependencies dependencies)
    : m_api(std::move(api))
    , m_sensor(std::move(sensor))
    , m_dependencies(std::move(dependencies))
{
}

void PresenceHeartbeat::advance(double seconds)
{
    m_pollAcc += seconds;
    m_sinceSend += seconds;
    if (m_pollAcc < kPollInterval)
        return;
    // Reset, not reduced by the interval: a frame of 5 s causes one poll, not five in a row.
    m_pollAcc = 0;

    const Date now = m_dependencies.now ? m_dependencies.now() : systemDate();
    const auto next = bucket(m_sensor.read(now).state, m_sensor.frontmostCategory());
    // A change seen within 3 s of the last heartbeat is left unrecorded, so the next poll compares again
    // and sends it once the 3 s are over, unless it has changed back by then.
    const bool due = !m_lastBucket || m_sinceSend >= m_cadence
        || (next != *m_lastBucket && m_sinceSend >= kChangeDebounce);
    if (!due)
        return;
    m_lastBucket = next;
    m_sinceSend = 0;
    send(next);
}

void PresenceHeartbeat::setOwnerMood(std::optional<Mood> mood)
{
    if (mood == m_ownerMood)
        return;
    m_ownerMood = mood;
    m_moodDirty = true;
    // Makes the next poll due even when the bucket is unchanged and the last heartbeat is less
    // than 3 s old.
    m_sinceSend = m_cadence;
}

PresenceHeartbeat::Bucket PresenceHeartbeat::bucket(
    OwnerPresence::State state, std::optional<AppCategory> category)
{
    std::string name;
    switch (state.kind()) {
    case OwnerPresence::State::Kind::active:
        name = "active";
        break;
    case OwnerPresence::State::Kind::dozing:
        name = "dozing";
        break;
    case OwnerPresence::State::Kind::night:
        name = "night";
        break;
    }
    return Bucket {
        .state = std::move(name),
        .now = category ? std::optional<std::string>(category->rawValue()) : std::nullopt,
        .music = category && *category == AppCategory::listening,
    };
}

double PresenceHeartbeat::cadenceAfter(int64_t nextHeartbeatSec, double current)
{
    // For example, 2 becomes 5, 7200 becomes 3600, and 0 leaves the cadence as it was.
    if (nextHeartbeatSec <= 0)
        return current;
    return std::clamp(static_cast<double>(nextHeartbeatSec), kMinCadence, kMaxCadence);
}

std::string PresenceHeartbeat::systemTimeZone()
{
    return Calendar::current().timeZoneIdentifier();
}

void PresenceHeartbeat::send(const Bucket& bucket)
{
    // Until the first mood change the patch says keep, so a fresh start does not wipe the mood the
    // server holds. Afterwards no mood is sent as an explicit clear. The flag is not reset, so a
    // mood lost with a failed request goes out again with the next heartbeat.
    auto patch = WireHeartbeatBody::MoodPatch::keep();
    if (m_moodDirty)
        patch = m_ownerMood ? WireHeartbeatBody::MoodPatch::set(std::string(m_ownerMood->rawValue()))
                            : WireHeartbeatBody::MoodPatch::clear();
    std::optional<std::string> tz;
    if (m_dependencies.timeZone) {
        // An empty identifier is left out of the body instead of being sent as a blank zone.
        if (auto identifier = m_dependencies.timeZone(); !identifier.empty())
            tz = std::move(identifier);
    }
    WireHeartbeatBody body(bucket.state, bucket.now, bucket.music, std::move(patch), std::move(tz));
    // The task gets the client itself and only a weak pointer to this object, so the request can
    // finish after the heartbeat is gone; its answer is then ignored.
    post(weak_from_this(), m_api, std::move(body)).detach();
}

core::Task<void> PresenceHeartbeat::post(
    std::weak_ptr<PresenceHeartbeat> weak, std::shared_ptr<ApiClient> api, WireHeartbeatBody body)
{
    auto result = co_await api->postHeartbeat(std::move(body));
    if (auto self = weak.lock())
        self->finish(result);
}

void PresenceHeartbeat::finish(const NetResult<WireHeartbeatOut>& result)
{
    if (result) {
        m_cadence = cadenceAfter(result->nextHeartbeatSec, m_cadence);
        // Re-arms the log: a run of failures gives one line, and the next run after a success
        // gives another.
        m_loggedError = false;
        return;
    }
    // Not repeated: the bucket and the time of this heartbeat are already recorded, so the next one
    // follows the usual rule.
    if (!m_loggedError) {
        m_dependencies.log("[live] heartbeat не отправлен: " + result.error().description());
        m_loggedError = true;
    }
}

} // namespace vidar

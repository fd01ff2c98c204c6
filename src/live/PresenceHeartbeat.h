#pragma once

#include "core/LogSink.h"
#include "core/Task.h"
#include "model/AppCategory.h"
#include "model/Date.h"
#include "model/Mood.h"
#include "model/OwnerPresence.h"
#include "model/OwnerPresenceSensor.h"
#include "net/ApiClient.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

// Tells the backend how present the owner is. Once a second of frame time it reads the owner sensor and
// reduces the reading to a coarse bucket (state, front-application category, music); it sends
// POST /presence/heartbeat at the first poll, when the bucket changes (never within 3 s of the previous
// heartbeat) and when the server's cadence has run out. Every heartbeat carries the time zone and, once the
// owner's mood has changed since the live transport started, the mood.
//
// Owned by the live adapter, which advances it from its frame tick; there is no timer of its own. Main
// thread only. Requests are not serialised: a slow answer may be overtaken by the next heartbeat, and the
// answers set the cadence in the order they arrive.
class PresenceHeartbeat final : public std::enable_shared_from_this<PresenceHeartbeat> {
public:
    // The coarse presence a heartbeat reports; two buckets are equal when all three fields are.
    struct Bucket {
        std::string state; // "active", "dozing" or "night"
        std::optional<std::string> now; // the front application's category; none without one
        bool music { false }; // exactly when `now` is "listening"

        bool operator==(const Bucket&) const = default;
    };

    struct Dependencies {
        DateSource now { systemDate };
        // The identifier of the system's current time zone ("Europe/Moscow"), asked at every heartbeat.
        std::function<std::string()> timeZone { systemTimeZone };
        core::LogSink log { core::LogSink::standardOutput() };
    };

    static constexpr double kPollInterval = 1;
    static constexpr double kChangeDebounce = 3;
    static constexpr double kInitialCadence = 150;
    // The bounds of a cadence the server asks for: a faulty answer must neither flood it nor silence the
    // owner for good.
    static constexpr double kMinCadence = 5;
    static constexpr double kMaxCadence = 3600;

    static std::shared_ptr<PresenceHeartbeat> create(
        std::shared_ptr<ApiClient> api, OwnerPresenceSensor sensor);
    static std::shared_ptr<PresenceHeartbeat> create(
        std::shared_ptr<ApiClient> api, OwnerPresenceSensor sensor, Dependencies dependencies);

    // The frame time since the last tick.
    void advance(double seconds);

    const std::optional<Mood>& ownerMood() const { return m_ownerMood; }
    // A different value (none and a mood differ) makes the mood part of every heartbeat from now on and
    // sends one at the next poll; the same value does nothing.
    void setOwnerMood(std::optional<Mood>);

    double cadence() const { return m_cadence; }
    const std::optional<Bucket>& lastBucket() const { return m_lastBucket; }

    static Bucket bucket(OwnerPresence::State, std::optional<AppCategory>);
    // The cadence after an answer: `nextHeartbeatSec` clamped to the bounds; zero or less keeps `current`.
    static double cadenceAfter(int64_t nextHeartbeatSec, double current);
    static std::string systemTimeZone();

private:
    PresenceHeartbeat(std::shared_ptr<ApiClient>, OwnerPresenceSensor, Dependencies);

    void send(const Bucket&);
    static core::Task<void> post(
        std::weak_ptr<PresenceHeartbeat>, std::shared_ptr<ApiClient>, WireHeartbeatBody body);
    void finish(const NetResult<WireHeartbeatOut>&);

    std::shared_ptr<ApiClient> m_api;
    OwnerPresenceSensor m_sensor;
    Dependencies m_dependencies;
    double m_cadence { kInitialCadence };
    double m_pollAcc { 0 };
    // The first poll always sends, whatever the cadence.
    double m_sinceSend { std::numeric_limits<double>::max() };
    std::optional<Bucket> m_lastBucket;
    bool m_loggedError { false };
    std::optional<Mood> m_ownerMood;
    // Once set it stays set: from the first change of the mood on, every heartbeat says what it is.
    bool m_moodDirty { false };
};

} // namespace vidar

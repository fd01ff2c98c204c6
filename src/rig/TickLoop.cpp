/*
 * Each refresh timestamp reaches step(), which measures the time since the previous one, offers it
 * to the gate and, when the gate yields a step, passes that step to the tickables still alive.
 * setProfile() changes the gate's target and the link's rate together and clears the timing state,
 * so that counting starts afresh under the new rate. attach() hooks the link to step(), and the
 * destructor unhooks it.
 */
#include "rig/TickLoop.h"

#include "core/MainQueue.h"
#include "kit/DisplayLink.h"

#include <cstdio>

namespace vidar {

namespace {

constexpr RawValueTable<TickLoop::Profile::Value, 6> kProfileRawValues { {
    { TickLoop::Profile::ambient, "ambient" },
    { TickLoop::Profile::onset, "onset" },
    { TickLoop::Profile::frozen, "frozen" },
    { TickLoop::Profile::night, "night" },
    { TickLoop::Profile::ownerIdle, "ownerIdle" },
    { TickLoop::Profile::compact, "compact" },
} };

constexpr std::array<TickLoop::Profile, 6> kProfileAllCases { TickLoop::Profile::ambient,
    TickLoop::Profile::onset, TickLoop::Profile::frozen, TickLoop::Profile::night,
    TickLoop::Profile::ownerIdle, TickLoop::Profile::compact };

// Indexed by the numeric value of the case, so the order must follow the declaration of Value:
// onset is 1 and gives 60. A new case needs its entry at the same position here.
constexpr std::array<double, 6> kProfileFPS { 24, 60, 12, 8, 3, 0 };

template <typename... Arguments> std::string format(const char* pattern, Arguments... arguments)
{
    char buffer[160];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, arguments...);
    // snprintf returns the length the whole text would have had, so a longer line is clamped to
    // the 159 characters the buffer can hold. A negative result, an encoding error, gives an empty
    // string.
    return std::string(
        buffer, length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

} // namespace

std::string_view TickLoop::Profile::rawValue() const
{
    return rawValueIn(kProfileRawValues, m_value);
}

std::optional<TickLoop::Profile> TickLoop::Profile::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kProfileRawValues, raw);
    if (!value)
        return std::nullopt;
    return Profile(*value);
}

std::span<const TickLoop::Profile> TickLoop::Profile::allCases()
{
    return kProfileAllCases;
}

double TickLoop::Profile::fps() const
{
    return kProfileFPS[m_value];
}

std::string_view TickLoop::Profile::titleRU() const
{
    switch (m_value) {
    case ambient:
        return "Ambient · 24 fps";
    case onset:
        return "Onset/hover · 60 fps";
    case frozen:
        return "Frozen · 12 fps";
    case night:
        return "Night · 8 fps";
    case ownerIdle:
        return "Idle владельца · 3 fps";
    case compact:
        return "Compact · пауза";
    }
    // Each named case has returned by now; this covers a value cast from some other number.
    return {};
}

TickLoop::LogOutput TickLoop::LogOutput::standard(std::string systemLogSocket)
{
    return { core::LogSink::systemLog(
                 std::string(kLogSubsystem), std::string(kLogCategory), std::move(systemLogSocket)),
        core::LogSink::standardOutput() };
}

TickLoop::TickLoop(LogOutput log)
    : m_log(std::move(log))
{
}

TickLoop::~TickLoop()
{
    // The link calls back into this clock; make sure it cannot once the clock is gone.
    if (m_link) {
        m_link->stop();
        m_link->onFrame = nullptr;
    }
}

void TickLoop::attach(std::unique_ptr<kit::DisplayLink> link)
{
    core::assertMainThread();
    if (m_link) {
        // A link attached earlier is stopped and unhooked before it is replaced, so that two links
        // never drive the clock together.
        m_link->stop();
        m_link->onFrame = nullptr;
    }
    m_link = std::move(link);
    if (!m_link)
        return;
    // The clock owns the link, so the link never outlives the clock it calls.
    m_link->onFrame = [this](double timestamp) { step(timestamp); };
    // Read from the current profile, since setProfile() may have run before there was a link to
    // tell.
    m_link->setPreferredFrameRate(m_profile.fps());
    m_link->setRestingFrameRate(kRestingRate);
    m_link->start();
}

void TickLoop::add(std::weak_ptr<Tickable> tickable)
{
    // The check comes before the new entry is added, so at the earliest the 34th registration
    // purges, when it finds 33 entries. erase_if keeps the survivors in order, and that order is
    // the order of advancing.
    if (m_tickables.size() > kPurgeThreshold)
        std::erase_if(m_tickables, [](const std::weak_ptr<Tickable>& entry) { return entry.expired(); });
    m_tickables.push_back(std::move(tickable));
}

void TickLoop::setProfile(Profile profile)
{
    core::assertMainThread();
    // Returning here also leaves the last timestamp and the measuring window untouched.
    if (profile == m_profile)
        return;
    m_profile = profile;
    m_gate.targetFPS = profile.fps();
    if (m_link) {
        // The link need not wake for refreshes the gate would only count.
        m_link->setPreferredFrameRate(profile.fps());
        m_link->setPaused(profile == Profile::compact);
    }
    // The time spent under the old rate must not count as one long frame of the new one.
    m_last.reset();
    // Steps counted at the old rate must not enter the new average. The measured rate itself keeps
    // its last value until another window is full.
    m_windowTime = 0;
    m_windowAdvances = 0;
    // The 0 is the precision that %.*f takes, so 24 prints without decimals. The name is copied
    // into a std::string because a string_view does not promise the terminator %s needs.
    m_log.systemLog(
        format("profile → %s (%.*f fps)", std::string(profile.rawValue()).c_str(), 0, profile.fps()),
        core::LogLevel::info);
    // Told last, so that the callback already finds the new profile, gate target and link rate in
    // place.
    if (onProfileChange)
        onProfileChange(profile);
}

void TickLoop::step(double timestamp)
{
    // With no earlier time there is no interval to measure: refreshes at 10.00 and 10.02 s give
    // nothing, then a delta of 0.02.
    if (!m_last) {
        m_last = timestamp;
        return;
    }
    const double delta = timestamp - *m_last;
    m_last = timestamp;

    if (auto seconds = m_gate.consume(delta)) {
        // Counts steps, not calls: one step adds one, however many tickables it reaches.
        ++m_windowAdvances;
        // A snapshot: objects registered during the walk start on the next step, and an object
        // released during the walk is simply not advanced.
        const auto snapshot = m_tickables;
        for (const auto& entry : snapshot) {
            // The locked pointer keeps the object alive until its own advance() returns, even if
            // that call drops its last other owner.
            if (auto tickable = entry.lock())
                tickable->advance(*seconds);
        }
    }

    // Refreshes that yield no step add their time too, so the window measures elapsed time rather
    // than stepped time.
    m_windowTime += delta;
    if (m_windowTime >= kMeasuringWindow) {
        // Divided by the real length of the window, which ends on a refresh and so usually runs a
        // little over: 121 steps in 5.04 s give 24.0.
        m_measuredRate = static_cast<double>(m_windowAdvances) / m_windowTime;
        m_log.systemLog(format("advance rate %.*f/s, target %.*f", 1, m_measuredRate, 0, m_gate.targetFPS),
            core::LogLevel::notice);
        m_log.standardOutput(
            format("[tickloop] advance %.1f/s (target %.0f)", m_measuredRate, m_gate.targetFPS));
        m_windowTime = 0;
        m_windowAdvances = 0;
    }
}

} // namespace vidar

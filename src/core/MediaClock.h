#pragma once

namespace core {

// The monotonic time every animation, debounce and cadence is measured against, in seconds.
// Injected everywhere so that tests can step it by hand.
class MediaClock {
public:
    virtual ~MediaClock() = default;
    virtual double now() const = 0;
};

// The process's real monotonic clock.
class SystemMediaClock final : public MediaClock {
public:
    double now() const override;
};

// Virtual time for tests and for stepping a scene by hand: it moves only when told to.
class ManualMediaClock final : public MediaClock {
public:
    explicit ManualMediaClock(double start = 1000.0)
        : m_now(start)
    {
    }
    double now() const override { return m_now; }
    void advance(double seconds) { m_now += seconds; }
    void set(double now) { m_now = now; }

private:
    double m_now;
};

} // namespace core

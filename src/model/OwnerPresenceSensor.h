#pragma once

#include "model/AppCategory.h"
#include "model/Calendar.h"
#include "model/Date.h"
#include "model/OwnerPresence.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// How present the owner is, from the seconds since their last keyboard or pointer input and from
// the kind of application in front. The two questions go to the desktop through functions the
// application passes in (kit's desktop backend); the sensor itself keeps nothing between readings,
// every call asks afresh. Polled about once a second from frame ticks; main thread only.
class OwnerPresenceSensor {
public:
    // Seconds since the owner's last input anywhere on the desktop.
    using IdleSecondsQuery = std::function<double()>;
    // The identifier of the application in front; none when nothing is in front or it has none.
    using FrontApplicationQuery = std::function<std::optional<std::string>()>;

    // A missing query reads as no idle time and no application in front. The calendar gives the
    // local hour of a reading; the system's time zone unless told otherwise.
    OwnerPresenceSensor(IdleSecondsQuery idleSeconds, FrontApplicationQuery frontApplication,
        Calendar calendar = Calendar::current());

    // Measures the idle time and classifies it at the local hour of `now`.
    OwnerPresence read(Date now) const;
    // The classification: recent input is active whatever the hour; otherwise the night hours
    // (23:00 to 07:30, and an hour that is not a number) are night; otherwise the energy falls with
    // the idle time until the owner dozes.
    static OwnerPresence::State state(double idleSeconds, double localHour);

    double systemIdleSeconds() const;
    // The kind of the application in front; never neutral.
    std::optional<AppCategory> frontmostCategory() const;
    // The kind of an application by its identifier: the first of a fixed list of fragments found
    // anywhere in the lower-cased identifier decides; failing that, the first of a list of Linux
    // window classes that equals a whole dot-separated part of it, ignoring case.
    static std::optional<AppCategory> category(std::string_view applicationIdentifier);

private:
    IdleSecondsQuery m_idleSeconds;
    FrontApplicationQuery m_frontApplication;
    Calendar m_calendar;
};

} // namespace vidar

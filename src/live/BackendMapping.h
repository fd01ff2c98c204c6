#pragma once

#include "model/AppSettings.h"
#include "model/OwnerAppearance.h"
#include "model/OwnerNowStatus.h"
#include "model/OwnerProfileData.h"
#include "wire/WireNowStatus.h"
#include "wire/WireProfile.h"

namespace vidar {

// The one place where the owner model meets the backend's records. The model knows nothing of the wire, so
// every conversion between the two lives here, as pure functions of values: none keeps state, fails or logs.
//
// Appearances cross field by field by name (the two types declare the axes in different orders), unchecked.
// A now-status element read from the wire gets the model's text rule (trimmed, blank dropped, at most 60
// Unicode scalars); one written to the wire is copied exactly. Settings that only this machine knows
// (always-on-top, compact, the demo card's flags, system notifications) and the pinned order never travel.
struct BackendMapping {
    BackendMapping() = delete;

    // Whether the presence the server shows is hidden whatever the local setting says.
    enum class HidingPresence { no, yes };

    static OwnerAppearance ownerAppearance(const WireAppearance&);
    static WireAppearance toWire(const OwnerAppearance&);

    // These settings with the server's applied: the four shared switches are taken, "friends" and
    // "nobody" set the now-privacy (any other text keeps the local one), the device-local ones stay.
    static AppSettings applying(const AppSettings& local, const WireSettings&);
    // The shared switches; showPresence is false while presence is hidden.
    static WireSettings toWire(const AppSettings&, HidingPresence);

    static OwnerNowElement ownerNowElement(const WireNowElement&);
    static WireNowElement toWire(const OwnerNowElement&);
    static OwnerNowStatus ownerNowStatus(const WireNowStatus&);
    static WireNowStatus toWire(const OwnerNowStatus&);

    // The owner is invisible: the now-status has an availability whose key is a ghost key.
    static bool isGhost(const OwnerProfileData&);
    // The profile's settings as the server is to keep them: presence hidden exactly while invisible.
    static WireSettings settingsForWire(const OwnerProfileData&);
    // The server's profile merged into the local one: identity, look, do-not-disturb, onboarding and the
    // shared settings from the server; the now-status from the server when it sent one, else the local
    // one; the device-local settings and the pinned order from `local`. Always marked migrated.
    static OwnerProfileData ownerProfile(const WireProfileMe&, const OwnerProfileData& local);
};

} // namespace vidar

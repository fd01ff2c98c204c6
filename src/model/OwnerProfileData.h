#pragma once

#include "core/Expected.h"
#include "core/Uuid.h"
#include "model/AppSettings.h"
#include "model/DecodingError.h"
#include "model/OwnerAppearance.h"
#include "model/OwnerNowStatus.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vidar {

// Everything the program keeps about its owner on this machine: the look, the identity texts, the
// do-not-disturb flag, the now-status with the old free-text status beside it, the local settings,
// whether onboarding is done, and the order in which the owner pinned friends on the shelf. A plain
// value, copied freely; a value made with no fields given is the default profile. Its JSON object
// is profile.json.
struct OwnerProfileData {
    // `default`, renamed because `default` is a keyword.
    static const OwnerProfileData& default_();

    // The keys of profile.json; optional fields that hold nothing are left out, pinned friends are
    // written as upper-case UUIDs.
    nlohmann::json toJson() const;
    // Fails only for a value that is not an object or has no "appearance" key: such a file is the
    // older form, a bare appearance, for the store to read as that. Every key present is read on
    // its own and a bad value costs only itself: it takes that field's default (a bad settings key
    // that key's default; a bad element of tags or pinnedOrder is skipped; a malformed now-status
    // is dropped). An old free-text status that was never migrated becomes the now-status' text,
    // and every profile read is marked migrated.
    [[nodiscard]] static core::Expected<OwnerProfileData, DecodingError> fromJson(
        const nlohmann::json&, std::vector<std::string> codingPath = {});

    bool operator==(const OwnerProfileData&) const = default;

    OwnerAppearance appearance { OwnerAppearance::default_() };
    std::optional<std::string> name {};
    std::optional<std::string> handle {};
    std::optional<std::string> tagline {};
    std::vector<std::string> tags {};
    // The old one-line status, kept beside the now-status.
    std::optional<std::string> status {};
    bool dnd { false };
    std::optional<OwnerNowStatus> nowStatus {};
    // The old status has been dealt with and is never again turned into a now-status.
    bool nowMigrated { false };
    AppSettings settings {};
    bool onboarded { false };
    std::vector<core::Uuid> pinnedOrder {};
};

} // namespace vidar

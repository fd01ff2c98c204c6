/*
 * Converts the owner's look, settings, now-status and whole profile between the model's types and
 * the wire's records. On the way in, ownerProfile builds a merged profile out of ownerAppearance,
 * ownerNowStatus and applying, then asks isGhost whose presence switch counts. On the way out,
 * settingsForWire asks the same isGhost and lets toWire force that switch to false. Both
 * directions have to share one test for a ghost, or a forced false would come back as the owner's
 * own choice.
 */
#include "live/BackendMapping.h"

#include "model/NowCatalog.h"

namespace vidar {

OwnerAppearance BackendMapping::ownerAppearance(const WireAppearance& wire)
{
    return OwnerAppearance {
        .skinIndex = wire.skinIndex,
        .hairStyle = wire.hairStyle,
        .hairIndex = wire.hairIndex,
        .hoodieIndex = wire.hoodieIndex,
        .blush = wire.blush,
        .earring = wire.earring,
        .tattoo = wire.tattoo,
        .glasses = wire.glasses,
        .beard = wire.beard,
        .eyeSymbol = wire.eyeSymbol,
        .chestIcon = wire.chestIcon,
        .browWeight = wire.browWeight,
        .jaw = wire.jaw,
        .eyeScale = wire.eyeScale,
        .noseSize = wire.noseSize,
        .styleRaw = wire.styleRaw,
    };
}

WireAppearance BackendMapping::toWire(const OwnerAppearance& look)
{
    // Designated initialisers must follow the order in which the target type declares its fields,
    // so this list runs differently from the one in ownerAppearance. An axis added to both types
    // needs a line in both functions; one that is left out can still compile and then crosses as
    // its default value.
    return WireAppearance {
        .skinIndex = look.skinIndex,
        .hairStyle = look.hairStyle,
        .hairIndex = look.hairIndex,
        .hoodieIndex = look.hoodieIndex,
        .blush = look.blush,
        .tattoo = look.tattoo,
        .beard = look.beard,
        .earring = look.earring,
        .glasses = look.glasses,
        .eyeSymbol = look.eyeSymbol,
        .chestIcon = look.chestIcon,
        .browWeight = look.browWeight,
        .jaw = look.jaw,
        .eyeScale = look.eyeScale,
        .noseSize = look.noseSize,
        .styleRaw = look.styleRaw,
    };
}

AppSettings BackendMapping::applying(const AppSettings& local, const WireSettings& wire)
{
    // Starting from a copy of the local settings is what keeps the fields not assigned below.
    AppSettings settings = local;
    settings.showPresence = wire.showPresence;
    settings.showEvents = wire.showEvents;
    settings.quietHours = wire.quietHours;
    settings.showTogether = wire.showTogether;
    if (auto privacy = AppSettings::NowPrivacy::fromRawValue(wire.nowPrivacy))
        settings.nowPrivacy = *privacy;
    return settings;
}

WireSettings BackendMapping::toWire(const AppSettings& settings, HidingPresence hiding)
{
    // Hiding changes only the record being built: with showPresence true and hiding yes the wire
    // gets false, while the owner's setting stays true in `settings`.
    return WireSettings {
        .showPresence = hiding == HidingPresence::yes ? false : settings.showPresence,
        .showEvents = settings.showEvents,
        .quietHours = settings.quietHours,
        .nowPrivacy = std::string(settings.nowPrivacy.rawValue()),
        .showTogether = settings.showTogether,
    };
}

OwnerNowElement BackendMapping::ownerNowElement(const WireNowElement& wire)
{
    // The element's own constructor applies the text rule; the key is taken as it is, known or not.
    return OwnerNowElement(wire.key, wire.text);
}

WireNowElement BackendMapping::toWire(const OwnerNowElement& element)
{
    return WireNowElement { .key = element.key, .text = element.text };
}

namespace {

// Callers spell out `To` because it appears only in the return type; the other two parameters are
// deduced. `convert` runs only when there is a value.
template <typename To, typename From, typename Convert>
std::optional<To> mapOptional(const std::optional<From>& value, Convert convert)
{
    if (!value)
        return std::nullopt;
    return convert(*value);
}

} // namespace

OwnerNowStatus BackendMapping::ownerNowStatus(const WireNowStatus& wire)
{
    auto element = [](const WireNowElement& e) { return ownerNowElement(e); };
    // The activity is converted unconditionally, since both types hold one; the other four
    // elements may be absent and stay absent.
    return OwnerNowStatus(ownerNowElement(wire.activity),
        mapOptional<OwnerNowElement>(wire.availability, element),
        mapOptional<OwnerNowElement>(wire.mood, element), mapOptional<OwnerNowElement>(wire.intent, element),
        mapOptional<OwnerNowElement>(wire.place, element));
}

WireNowStatus BackendMapping::toWire(const OwnerNowStatus& status)
{
    // toWire is overloaded, so its bare name could not be deduced as mapOptional's `Convert`; the
    // lambda picks the element overload.
    auto element = [](const OwnerNowElement& e) { return toWire(e); };
    return WireNowStatus {
        .activity = toWire(status.activity),
        .availability = mapOptional<WireNowElement>(status.availability, element),
        .mood = mapOptional<WireNowElement>(status.mood, element),
        .intent = mapOptional<WireNowElement>(status.intent, element),
        .place = mapOptional<WireNowElement>(status.place, element),
    };
}

bool BackendMapping::isGhost(const OwnerProfileData& profile)
{
    // Both levels are optional and must be checked before the key is read; an owner without a
    // status or an availability is not a ghost.
    if (!profile.nowStatus || !profile.nowStatus->availability)
        return false;
    return NowCatalog::ghostKeys().contains(profile.nowStatus->availability->key);
}

WireSettings BackendMapping::settingsForWire(const OwnerProfileData& profile)
{
    return toWire(profile.settings, isGhost(profile) ? HidingPresence::yes : HidingPresence::no);
}

OwnerProfileData BackendMapping::ownerProfile(const WireProfileMe& wire, const OwnerProfileData& local)
{
    // A wire profile without a now-status keeps the local one, so the ghost check below may rest
    // on the local availability.
    OwnerProfileData merged {
        .appearance = ownerAppearance(wire.appearance),
        .name = wire.name,
        .handle = wire.handle,
        .tagline = wire.tagline,
        .tags = wire.tags,
        .status = wire.status,
        .dnd = wire.dnd,
        .nowStatus
        = wire.nowStatus ? std::optional<OwnerNowStatus>(ownerNowStatus(*wire.nowStatus)) : local.nowStatus,
        .nowMigrated = true,
        .settings = applying(local.settings, wire.settings),
        .onboarded = wire.onboarded,
        .pinnedOrder = local.pinnedOrder,
    };
    // A ghost's "false" on the server is what this program sent to hide the owner, not the owner's choice:
    // taken over, it would keep the owner hidden after leaving ghost mode.
    if (isGhost(merged))
        merged.settings.showPresence = local.settings.showPresence;
    // With showPresence true locally and false on the wire, the result is true for a ghost and
    // false for anyone else.
    return merged;
}

} // namespace vidar

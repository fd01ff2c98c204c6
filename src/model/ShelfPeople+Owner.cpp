/*
 * Changes the owner's record m_owner and the two values kept beside it, the mood and the recent
 * activity keys. Texts are trimmed on the way in, and blank ones are stored as absent. Now-status
 * edits meet in applyOwnerNowStatus, which derives the flag, status line, mood and recent keys
 * from one value, while setOwnerDND adjusts the flag and the stored availability directly.
 * Observers hear of a change after it is stored; storeDemoDismissed is the one that writes without
 * notifying.
 */
#include "core/Unicode.h"
#include "model/ShelfPeople.h"

#include <algorithm>

// The owner's record: the now-status with do-not-disturb, the status line, the mood and the recent
// activities kept in step with it; the settings, identity texts and look; and the profile the server
// holds, taken over with the same normalisation as the owner's own edits.

namespace vidar {

namespace {

// Bounds both the stored keys and the menu built from them.
constexpr size_t kRecentLimit = 5;

std::optional<std::string> activityLine(const std::optional<OwnerNowStatus>& status)
{
    if (!status)
        return std::nullopt;
    return OwnerNowStatus::line(NowElementKind::activity, status->activity);
}

bool isDNDKey(const std::string& key)
{
    return NowCatalog::dndKeys().contains(key);
}

// Blank text and missing text both become std::nullopt, so the setters can compare values without
// treating them as different.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = core::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<std::string> ShelfPeople::normalizedHandle(const std::optional<std::string>& handle)
{
    auto trimmed = trimmedOrNone(handle);
    if (!trimmed)
        return std::nullopt;
    // Exactly one leading "@", whether the owner typed none, one or several.
    const size_t start = trimmed->find_first_not_of('@');
    // Nothing but "@" signs counts as no handle.
    if (start == std::string::npos)
        return std::nullopt;
    // "  @@fox " is trimmed to "@@fox", start is 2, and the result is "@fox". Later "@" signs
    // inside the text stay.
    std::string normalized(1, '@');
    normalized.append(*trimmed, start);
    return normalized;
}

std::vector<NowPreset> ShelfPeople::recentActivities() const
{
    std::vector<std::string> keys;
    // The current activity goes first even if the stored keys lack it, as can happen after
    // applyOwnerProfile, which replaces the status but not the keys. The loop below then skips its
    // duplicate.
    if (const auto& status = m_owner.nowStatus)
        keys.push_back(status->activity.key);
    for (const auto& key : m_recentActivityKeys) {
        if (std::ranges::find(keys, key) == keys.end())
            keys.push_back(key);
    }
    // An unknown key still takes one of the places, so the menu never grows past five.
    if (keys.size() > kRecentLimit)
        keys.resize(kRecentLimit);
    std::vector<NowPreset> presets;
    for (const auto& key : keys) {
        // Keys the catalogue does not know are dropped only after the cut, so fewer than five
        // presets may come back.
        if (auto preset = NowCatalog::preset(NowElementKind::activity, key))
            presets.push_back(*preset);
    }
    return presets;
}

bool ShelfPeople::isGhost() const
{
    const auto& status = m_owner.nowStatus;
    return status && status->availability && NowCatalog::ghostKeys().contains(status->availability->key);
}

std::optional<std::string> ShelfPeople::ownerActivityLine() const
{
    // The order sets the priority: do-not-disturb hides everything else, then invisibility, then
    // the chosen activity, and the plain status text comes last.
    if (m_owner.dnd)
        return "не беспокоить";
    if (isGhost())
        return "тебя не видно";
    if (auto line = activityLine(m_owner.nowStatus))
        return line;
    if (m_owner.status && !m_owner.status->empty())
        return m_owner.status;
    return std::nullopt;
}

void ShelfPeople::applyOwnerNowStatus(const std::optional<OwnerNowStatus>& status)
{
    std::optional<OwnerNowStatus> next = status;
    // A first status set under do-not-disturb carries it, so that the stored form and the flag agree.
    if (m_owner.dnd && next && !next->availability && !m_owner.nowStatus)
        next->availability = OwnerNowElement("do_not_disturb");
    // Compared after the availability was filled in above, so the check sees the form that would
    // be stored.
    if (next == m_owner.nowStatus)
        return;

    // A status without availability, or a cleared one, leaves the flag as it was.
    if (next && next->availability)
        m_owner.dnd = isDNDKey(next->availability->key);
    // The plain status line follows the activity, so clearing the now-status clears it as well.
    m_owner.status = activityLine(next);
    m_ownerMood = next && next->mood ? NowCatalog::moodBucket(next->mood->key) : std::nullopt;
    // The new key moves to the front and the oldest falls off. Stored a, b, c, d, e with new f
    // becomes f, a, b, c, d, while choosing c gives c, a, b, d, e. Clearing the status keeps the
    // list.
    if (next) {
        const std::string& key = next->activity.key;
        std::vector<std::string> keys { key };
        for (const auto& previous : m_recentActivityKeys) {
            if (previous != key && keys.size() < kRecentLimit)
                keys.push_back(previous);
        }
        m_recentActivityKeys = std::move(keys);
    }
    m_owner.nowStatus = next;
    m_owner.nowMigrated = true;
    notify(&Observer::ownerNowStatusChanged);
}

void ShelfPeople::setOwnerActivity(const std::string& key)
{
    // Starting from the present status keeps its mood and availability, and only the activity is
    // exchanged. Without a status, a new one is built around the key.
    OwnerNowStatus next = m_owner.nowStatus.value_or(OwnerNowStatus(OwnerNowElement(key)));
    next.activity = OwnerNowElement(key);
    applyOwnerNowStatus(next);
}

void ShelfPeople::setOwnerDND(bool on)
{
    if (m_owner.dnd == on)
        return;
    m_owner.dnd = on;
    if (auto& status = m_owner.nowStatus) {
        // Switching on replaces any other availability but keeps one that already means
        // do-not-disturb. Switching off removes only such a key, so an unrelated availability
        // survives.
        const bool hasDNDKey = status->availability && isDNDKey(status->availability->key);
        if (on && !hasDNDKey)
            status->availability = OwnerNowElement("do_not_disturb");
        else if (!on && hasDNDKey)
            status->availability.reset();
    }
    notify(&Observer::ownerDNDChanged);
}

void ShelfPeople::setOwnerStatus(const std::optional<std::string>& text)
{
    auto trimmed = trimmedOrNone(text);
    if (trimmed == m_owner.status)
        return;
    // Only the plain text changes; while a now-status supplies an activity line, ownerActivityLine
    // still prefers that.
    m_owner.status = std::move(trimmed);
    notify(&Observer::ownerStatusChanged);
}

void ShelfPeople::setNowPrivacy(AppSettings::NowPrivacy privacy)
{
    if (m_owner.settings.nowPrivacy == privacy)
        return;
    m_owner.settings.nowPrivacy = privacy;
    notify(&Observer::ownerSettingsChanged);
}

void ShelfPeople::updateSettings(const AppSettings& settings)
{
    // Stored and announced without a comparison, unlike setNowPrivacy, so equal settings also
    // notify.
    m_owner.settings = settings;
    notify(&Observer::ownerSettingsChanged);
}

void ShelfPeople::setOwnerTagline(const std::optional<std::string>& tagline)
{
    auto trimmed = trimmedOrNone(tagline);
    if (trimmed == m_owner.tagline)
        return;
    m_owner.tagline = std::move(trimmed);
    notify(&Observer::ownerTaglineChanged);
}

void ShelfPeople::setOwnerIdentity(const std::optional<std::string>& name,
    const std::optional<std::string>& handle, std::vector<std::string> tags)
{
    m_owner.name = trimmedOrNone(name);
    m_owner.handle = normalizedHandle(handle);
    m_owner.tags = std::move(tags);
    // One notification covers all three fields, sent after the last is set, so observers never see
    // a half-updated identity.
    notify(&Observer::ownerIdentityChanged);
}

void ShelfPeople::applyOwnerAppearance(const OwnerAppearance& look)
{
    m_owner.appearance = look;
    notify(&Observer::ownerAppearanceChanged);
}

void ShelfPeople::saveOwnerLook(const OwnerAppearance& look, const std::optional<std::string>& name,
    const std::optional<std::string>& handle, std::vector<std::string> tags)
{
    m_owner.appearance = look;
    m_owner.name = trimmedOrNone(name);
    m_owner.handle = normalizedHandle(handle);
    m_owner.tags = std::move(tags);
    // The name, handle and tags change here too, but only the appearance notification is sent, so
    // its observers must also refresh the identity.
    notify(&Observer::ownerAppearanceChanged);
}

void ShelfPeople::applyOwnerProfile(const OwnerProfileData& profile)
{
    // The copy must be taken before the assignment; observers receive it to compare the old record
    // with the new one.
    const OwnerProfileData before = m_owner;
    // Everything is taken over first, including the do-not-disturb flag as it stands, and then the
    // free texts are replaced by their normalised forms.
    m_owner = profile;
    m_owner.name = trimmedOrNone(profile.name);
    m_owner.handle = normalizedHandle(profile.handle);
    m_owner.tagline = trimmedOrNone(profile.tagline);
    m_owner.status = trimmedOrNone(profile.status);
    const auto& status = profile.nowStatus;
    // The mood is kept outside the record, so it has to be derived again or it would still belong
    // to the previous status.
    m_ownerMood = status && status->mood ? NowCatalog::moodBucket(status->mood->key) : std::nullopt;
    notify(&Observer::ownerProfileApplied, before);
}

void ShelfPeople::storeDemoDismissed()
{
    m_owner.settings.demoDismissed = true;
    m_owner.settings.demoPending = false;
}

} // namespace vidar

/*
 * Answers questions about now-status keys from tables built into the code. Lookups by axis go
 * through presets(), which picks one vector; preset() and keys() then walk that vector in order.
 * Lookups by key alone use separate maps and sets that repeat the key strings by hand. Nothing
 * ties those copies to the vectors at compile time, so a renamed or added availability or mood key
 * has to be changed in both places. The returned references and spans point at constants or
 * function-local statics, so callers may hold on to them.
 */
#include "model/NowCatalog.h"

#include <map>

namespace vidar {

namespace {

// These strings double as the member names of a stored status: OwnerNowStatus::toJson() writes
// them and fromJson() looks them up. Renaming "mood" here would make existing mood members look
// unknown, and they would be skipped.
constexpr RawValueTable<NowElementKind::Value, 5> kKindRawValues { {
    { NowElementKind::activity, "activity" },
    { NowElementKind::availability, "availability" },
    { NowElementKind::mood, "mood" },
    { NowElementKind::intent, "intent" },
    { NowElementKind::place, "place" },
} };

// OwnerNowStatus::elements() and fromJson() loop over this array. A kind left out of it would be
// neither written nor read, even if it had a raw name above.
constexpr std::array<NowElementKind, 5> kKindAllCases { NowElementKind::activity,
    NowElementKind::availability, NowElementKind::mood, NowElementKind::intent, NowElementKind::place };

// Must hold the same kinds as kKindAllCases, only in another order. A kind missing here would
// still be stored but would drop out of OwnerNowStatus::fullLine().
constexpr std::array<NowElementKind, 5> kKindDisplayOrder { NowElementKind::activity, NowElementKind::mood,
    NowElementKind::availability, NowElementKind::intent, NowElementKind::place };

constexpr RawValueTable<NowCatalog::AvailabilityFamily::Value, 4> kFamilyRawValues { {
    { NowCatalog::AvailabilityFamily::open, "open" },
    { NowCatalog::AvailabilityFamily::slow, "slow" },
    { NowCatalog::AvailabilityFamily::silent, "silent" },
    { NowCatalog::AvailabilityFamily::away, "away" },
} };

constexpr std::array<NowCatalog::AvailabilityFamily, 4> kFamilyAllCases {
    NowCatalog::AvailabilityFamily::open, NowCatalog::AvailabilityFamily::slow,
    NowCatalog::AvailabilityFamily::silent, NowCatalog::AvailabilityFamily::away
};

} // namespace

std::string_view NowElementKind::rawValue() const
{
    return rawValueIn(kKindRawValues, m_value);
}

std::optional<NowElementKind> NowElementKind::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kKindRawValues, raw);
    if (!value)
        return std::nullopt;
    return NowElementKind(*value);
}

// The titles are string literals, so the returned view stays valid for the whole run.
std::string_view NowElementKind::title() const
{
    switch (m_value) {
    case activity:
        return "чем занят";
    case availability:
        return "доступность";
    case mood:
        return "настроение";
    case intent:
        return "хочу";
    case place:
        return "где";
    }
    // Reached only if m_value holds a number outside the enumerators, for instance after a cast;
    // the title is then empty. Leaving out a default label lets compilers warn when a new kind has
    // no case.
    return {};
}

std::span<const NowElementKind> NowElementKind::allCases()
{
    return kKindAllCases;
}

std::span<const NowElementKind> NowElementKind::displayOrder()
{
    return kKindDisplayOrder;
}

std::string_view NowCatalog::AvailabilityFamily::rawValue() const
{
    return rawValueIn(kFamilyRawValues, m_value);
}

std::optional<NowCatalog::AvailabilityFamily> NowCatalog::AvailabilityFamily::fromRawValue(
    std::string_view raw)
{
    auto value = caseIn(kFamilyRawValues, raw);
    if (!value)
        return std::nullopt;
    return AvailabilityFamily(*value);
}

std::span<const NowCatalog::AvailabilityFamily> NowCatalog::AvailabilityFamily::allCases()
{
    return kFamilyAllCases;
}

// OwnerNowStatus::migrating() relies on the key "just_vibing" being in this list. Without it a
// migrated status would have no emoji, and no line at all if its text were blank.
const std::vector<NowPreset>& NowCatalog::activity()
{
    static const std::vector<NowPreset> presets {
        { "working", "💼", "Working" },
        { "deep_work", "🎯", "Deep Work" },
        { "studying", "📚", "Studying" },
        { "thinking", "📞", "Thinking" },
        { "gaming", "🎮", "Gaming" },
        { "watching", "🍿", "Watching" },
        { "listening", "🎧", "Listening" },
        { "reading", "📖", "Reading" },
        { "playing", "🎲", "Playing" },
        { "cooking", "🍳", "Cooking" },
        { "eating", "🍽", "Eating" },
        { "sleeping", "😴", "Sleeping" },
        { "around", "👀", "Around" },
        { "lurking", "🫥", "Lurking" },
        { "walking", "🚶", "Walking" },
        { "running", "🏃", "Running" },
        { "at_the_gym", "💪", "At the Gym" },
        { "melting", "🫠", "Melting" },
        { "on_fire", "🔥", "On Fire" },
        { "do_not_resurrect", "💤", "Do Not Resurrect" },
        { "controlled_chaos", "🌪", "Controlled Chaos" },
        { "somewhere_online", "🛰", "Somewhere Online" },
        { "mentally_elsewhere", "🪐", "Mentally Elsewhere" },
        { "in_a_rabbit_hole", "🕳", "In a Rabbit Hole" },
        { "just_vibing", "🐸", "Just Vibing" },
        { "doing_my_best", "🦥", "Doing My Best" },
        { "making_magic", "🧙", "Making Magic" },
        { "surviving_the_day", "🧟", "Surviving the Day" },
    };
    return presets;
}

// Each key except "ghost_mode" also has a row in availabilityFamily(). A key added only here could
// be displayed but would have no family, so decide its family at the same time, and whether it
// belongs in dndKeys() or ghostKeys().
const std::vector<NowPreset>& NowCatalog::availability()
{
    // "replying_fast" carries the emoji variation selector U+FE0F.
    static const std::vector<NowPreset> presets {
        { "available", "🟢", "Available" },
        { "replying_fast", "⚡️", "Replying Fast" },
        { "free_soon", "🟡", "Free Soon" },
        { "slow_replies", "🐢", "Slow Replies" },
        { "focused", "🎯", "Focused" },
        { "busy", "🟠", "Busy" },
        { "do_not_disturb", "🔕", "Do Not Disturb" },
        { "not_available", "🚫", "Not Available" },
        { "afk", "💤", "AFK" },
        { "offline", "🌙", "Offline" },
        { "ghost_mode", "👻", "Invisible / Ghost Mode" },
        { "private_time", "🔒", "Private Time" },
        { "slow_mode", "🐌", "Slow Mode" },
    };
    return presets;
}

// Each key here has a row in moodBucket(); a new one needs a row there too or it yields no bucket.
// "focused" is also an availability key, which is why preset() needs the axis as well as the key.
const std::vector<NowPreset>& NowCatalog::mood()
{
    static const std::vector<NowPreset> presets {
        { "happy", "😊", "Happy" },
        { "cheerful", "😄", "Cheerful" },
        { "calm", "😌", "Calm" },
        { "energized", "🚀", "Energized" },
        { "inspired", "🔥", "Inspired" },
        { "focused", "🎯", "Focused" },
        { "creative", "💡", "Creative" },
        { "feeling_good", "🌞", "Feeling Good" },
        { "productive", "💪", "Productive" },
        { "fine", "🙂", "Fine" },
        { "relaxed", "🌿", "Relaxed" },
        { "sad", "😔", "Sad" },
        { "confused", "😕", "Confused" },
        { "bored", "😐", "Bored" },
        { "exhausted", "😩", "Exhausted" },
        { "overloaded", "🤯", "Overloaded" },
        { "overwhelmed", "😵", "Overwhelmed" },
        { "stressed", "😤", "Stressed" },
        { "angry", "😡", "Angry" },
        { "not_my_day", "🌑", "Not My Day" },
        { "barely_functioning", "🫠", "Barely Functioning" },
    };
    return presets;
}

// No family, bucket or set names these keys, so this list can change on its own. A status that
// still carries a removed key then shows only its own text, or nothing, because
// OwnerNowStatus::line() finds no preset.
const std::vector<NowPreset>& NowCatalog::intent()
{
    // "coffee_anyone" carries the emoji variation selector U+FE0F.
    static const std::vector<NowPreset> presets {
        { "join_me", "🕹", "Join Me" },
        { "open_to_chat", "💬", "Open to Chat" },
        { "coffee_anyone", "☕️", "Coffee Anyone?" },
        { "looking_for_a_player", "🎮", "Looking for a Player" },
        { "movie_later", "🍿", "Movie Later?" },
        { "brainstorm_with_me", "🧠", "Brainstorm With Me" },
        { "need_a_hand", "🤝", "Need a Hand" },
        { "feedback_wanted", "💡", "Feedback Wanted" },
        { "wanna_rant", "📣", "Wanna Rant" },
        { "need_support", "🆘", "Need Support" },
        { "silent_company", "🎧", "Silent Company" },
        { "walk_with_me", "🚶", "Walk With Me?" },
        { "saved_you_a_seat", "🪑", "Saved You a Seat" },
    };
    return presets;
}

// Keys and labels are not interchangeable: the key "cafe" has the label "Café", so searching by
// label would miss it. As with intents, no other table depends on these keys.
const std::vector<NowPreset>& NowCatalog::place()
{
    // "cafe", "traveling" and "gym" carry the emoji variation selector U+FE0F.
    static const std::vector<NowPreset> presets {
        { "home", "🏠", "Home" },
        { "office", "🏢", "Office" },
        { "campus", "🎓", "Campus" },
        { "cafe", "☕️", "Café" },
        { "commuting", "🚇", "Commuting" },
        { "traveling", "✈️", "Traveling" },
        { "outside", "🌳", "Outside" },
        { "gym", "🏋️", "Gym" },
        { "errands", "🛒", "Errands" },
        { "vacation", "🏖", "Vacation" },
        { "in_bed", "🛏", "In Bed" },
        { "nowhere_in_particular", "🪐", "Nowhere in Particular" },
    };
    return presets;
}

// The one place that ties an axis to its list; preset() and keys() both go through it, so a new
// axis needs a case here.
const std::vector<NowPreset>& NowCatalog::presets(NowElementKind kind)
{
    switch (kind) {
    case NowElementKind::activity:
        return activity();
    case NowElementKind::availability:
        return availability();
    case NowElementKind::mood:
        return mood();
    case NowElementKind::intent:
        return intent();
    case NowElementKind::place:
        return place();
    }
    // Only a kind outside the enumerators gets here. A reference has to refer to something, so the
    // activity list stands in.
    return activity();
}

// Walks the axis's list and returns a copy of the first match, so keys must be unique within an
// axis or the later one can never be found. For example, "focused" gives the 🎯 preset on the mood
// axis but none on the activity axis, whose list does not contain it.
std::optional<NowPreset> NowCatalog::preset(NowElementKind kind, std::string_view key)
{
    for (const auto& preset : presets(kind)) {
        if (preset.key == key)
            return preset;
    }
    return std::nullopt;
}

// Copies the keys into a new vector in catalogue order, so the caller may change the result
// without touching the catalogue.
std::vector<std::string> NowCatalog::keys(NowElementKind kind)
{
    std::vector<std::string> result;
    for (const auto& preset : presets(kind))
        result.push_back(preset.key);
    return result;
}

// Each key belongs to one family at most: "busy" gives slow and "afk" gives away. Callers must
// handle an empty result, which covers unknown keys, keys of other axes and the ghost key alike.
std::optional<NowCatalog::AvailabilityFamily> NowCatalog::availabilityFamily(std::string_view key)
{
    // "ghost_mode" belongs to no family.
    static const std::map<std::string, AvailabilityFamily, std::less<>> families {
        { "available", AvailabilityFamily::open },
        { "replying_fast", AvailabilityFamily::open },
        { "free_soon", AvailabilityFamily::slow },
        { "slow_replies", AvailabilityFamily::slow },
        { "slow_mode", AvailabilityFamily::slow },
        { "focused", AvailabilityFamily::slow },
        { "busy", AvailabilityFamily::slow },
        { "do_not_disturb", AvailabilityFamily::silent },
        { "not_available", AvailabilityFamily::silent },
        { "private_time", AvailabilityFamily::silent },
        { "afk", AvailabilityFamily::away },
        { "offline", AvailabilityFamily::away },
    };
    // The transparent comparator std::less<> lets find() compare a string_view directly, without
    // building a std::string for each lookup.
    auto found = families.find(key);
    if (found == families.end())
        return std::nullopt;
    return found->second;
}

// Condenses the mood presets into the four buckets a head can show: "happy" gives sunny, "bored"
// neutral, "overloaded" tired and "angry" down. A key such as "working", which is no mood, gives
// none, so the caller chooses what to show then.
std::optional<Mood> NowCatalog::moodBucket(std::string_view key)
{
    static const std::map<std::string, Mood, std::less<>> buckets {
        { "happy", Mood::sunny },
        { "cheerful", Mood::sunny },
        { "energized", Mood::sunny },
        { "inspired", Mood::sunny },
        { "creative", Mood::sunny },
        { "feeling_good", Mood::sunny },
        { "productive", Mood::sunny },
        { "calm", Mood::neutral },
        { "focused", Mood::neutral },
        { "fine", Mood::neutral },
        { "relaxed", Mood::neutral },
        { "confused", Mood::neutral },
        { "bored", Mood::neutral },
        { "exhausted", Mood::tired },
        { "overloaded", Mood::tired },
        { "overwhelmed", Mood::tired },
        { "barely_functioning", Mood::tired },
        { "sad", Mood::down },
        { "stressed", Mood::down },
        { "angry", Mood::down },
        { "not_my_day", Mood::down },
    };
    auto found = buckets.find(key);
    if (found == buckets.end())
        return std::nullopt;
    return found->second;
}

// Currently the same three keys as the silent family, but kept as a separate list: moving a key to
// another family does not change whether it turns do-not-disturb on, and the reverse holds too.
const std::set<std::string, std::less<>>& NowCatalog::dndKeys()
{
    static const std::set<std::string, std::less<>> keys { "do_not_disturb", "not_available",
        "private_time" };
    return keys;
}

// This set is the way to recognise "ghost_mode", since availabilityFamily() answers none for it
// just as it does for an unknown key.
const std::set<std::string, std::less<>>& NowCatalog::ghostKeys()
{
    static const std::set<std::string, std::less<>> keys { "ghost_mode" };
    return keys;
}

} // namespace vidar

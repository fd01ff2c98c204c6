/*
 * Chooses which scene family a head shows, from the owner's activity or, failing that, from the
 * category of the app in use. Both resolve() overloads follow one rule: an activity that is
 * present decides alone through forActivity(), and forCategory() is asked only when there is none.
 * The first path always ends in a family, while the second may end in no scene.
 */
#include "rig/SceneFamily.h"

#include "model/OwnerNowStatus.h"

#include <array>

namespace vidar {

namespace {

// These strings are what fromRawValue() reads back, so changing one stops the old spelling from
// being recognised. A new family needs a row here and in kTitles, an entry in kAllCases, and the
// size 9 raised in all three.
constexpr RawValueTable<SceneFamily::Value, 9> kRawValues { {
    { SceneFamily::deskWork, "deskWork" },
    { SceneFamily::gaming, "gaming" },
    { SceneFamily::media, "media" },
    { SceneFamily::food, "food" },
    { SceneFamily::sleep, "sleep" },
    { SceneFamily::motion, "motion" },
    { SceneFamily::ambient, "ambient" },
    { SceneFamily::vibing, "vibing" },
    { SceneFamily::altered, "altered" },
} };

// Display text only: title() looks it up by value and nothing here parses it back, so the wording
// can change freely.
constexpr RawValueTable<SceneFamily::Value, 9> kTitles { {
    { SceneFamily::deskWork, "за столом" },
    { SceneFamily::gaming, "играет" },
    { SceneFamily::media, "смотрит/слушает" },
    { SceneFamily::food, "ест" },
    { SceneFamily::sleep, "спит" },
    { SceneFamily::motion, "в движении" },
    { SceneFamily::ambient, "рядом" },
    { SceneFamily::vibing, "вайбит" },
    { SceneFamily::altered, "на подъёме" },
} };

constexpr std::array<SceneFamily, 9> kAllCases { SceneFamily::deskWork, SceneFamily::gaming,
    SceneFamily::media, SceneFamily::food, SceneFamily::sleep, SceneFamily::motion, SceneFamily::ambient,
    SceneFamily::vibing, SceneFamily::altered };

// The activity keys of the now catalogue that have a scene of their own.
constexpr std::pair<std::string_view, SceneFamily::Value> kActivities[] = {
    { "working", SceneFamily::deskWork },
    { "deep_work", SceneFamily::deskWork },
    { "studying", SceneFamily::deskWork },
    { "thinking", SceneFamily::deskWork },
    { "gaming", SceneFamily::gaming },
    { "playing", SceneFamily::gaming },
    { "watching", SceneFamily::media },
    { "listening", SceneFamily::media },
    { "reading", SceneFamily::media },
    { "cooking", SceneFamily::food },
    { "eating", SceneFamily::food },
    { "sleeping", SceneFamily::sleep },
    { "do_not_resurrect", SceneFamily::sleep },
    { "walking", SceneFamily::motion },
    { "running", SceneFamily::motion },
    { "at_the_gym", SceneFamily::motion },
    { "around", SceneFamily::ambient },
    { "lurking", SceneFamily::ambient },
    { "somewhere_online", SceneFamily::ambient },
    { "just_vibing", SceneFamily::vibing },
    { "doing_my_best", SceneFamily::vibing },
    { "melting", SceneFamily::vibing },
    { "surviving_the_day", SceneFamily::vibing },
    { "on_fire", SceneFamily::altered },
    { "controlled_chaos", SceneFamily::altered },
    { "mentally_elsewhere", SceneFamily::altered },
    { "in_a_rabbit_hole", SceneFamily::altered },
    { "making_magic", SceneFamily::altered },
};

} // namespace

std::string_view SceneFamily::rawValue() const
{
    return rawValueIn(kRawValues, m_value);
}

std::optional<SceneFamily> SceneFamily::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kRawValues, raw);
    if (!value)
        return std::nullopt;
    return SceneFamily(*value);
}

std::span<const SceneFamily> SceneFamily::allCases()
{
    return kAllCases;
}

std::string_view SceneFamily::title() const
{
    return rawValueIn(kTitles, m_value);
}

SceneFamily SceneFamily::forActivity(std::string_view key)
{
    // The first equal key wins and the comparison is exact, case included: "deep_work" gives
    // deskWork, but "Deep_Work" runs through the whole table and ends at the fallback.
    for (const auto& [activity, family] : kActivities) {
        if (activity == key)
            return family;
    }
    return fallback;
}

std::optional<SceneFamily> SceneFamily::forCategory(std::optional<AppCategory> category)
{
    if (!category)
        return std::nullopt;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a category added later; without a case it would leave the switch and give no scene, as
    // neutral does.
    switch (*category) {
    case AppCategory::coding:
    case AppCategory::drawing:
        return deskWork;
    case AppCategory::gaming:
        return gaming;
    case AppCategory::listening:
        return media;
    case AppCategory::neutral:
        break;
    }
    return std::nullopt;
}

std::optional<SceneFamily> SceneFamily::resolve(
    std::optional<std::string_view> activity, std::optional<AppCategory> category)
{
    // Presence is tested, not recognition: an unlisted key such as "knitting" with the category
    // coding gives the fallback, and the category is never looked at.
    if (activity)
        return forActivity(*activity);
    return forCategory(category);
}

std::optional<SceneFamily> SceneFamily::resolve(
    const std::optional<OwnerNowStatus>& status, std::optional<AppCategory> category)
{
    // A status that is present hides the category in the same way, whatever its activity key is.
    if (status)
        return forActivity(status->activity.key);
    return forCategory(category);
}

} // namespace vidar

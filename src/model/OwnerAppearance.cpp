/*
 * Creates, stores and converts the look of a head. JSON reading and writing share the kAxes table,
 * which pairs each key with a member pointer, so both directions cover the same fields. Stored
 * numbers pass through unreduced; preset() alone folds them into the range the rig can draw, and
 * style() does the like for the style name. The default look is also the base that fromJson()
 * fills in, so changing it changes how incomplete profiles are read.
 */
#include "model/OwnerAppearance.h"

#include "core/JsonReader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <random>

namespace vidar {

namespace {

// v mod n in 0...n-1 for every v, negative ones included.
int64_t reduced(int64_t value, int64_t n)
{
    // In C++ the remainder takes the sign of the dividend: -1 % 5 is -1, and adding 5 gives 4. n
    // must be positive.
    int64_t r = value % n;
    return r < 0 ? r + n : r;
}

// Picks a case by position, so reordering an option's cases changes what stored numbers mean. The
// index is limited by n alone, so n must not exceed the number of cases. With n = 6, a value of 7
// picks position 1.
template <typename Option> Option option(int64_t value, int64_t n)
{
    return Option::allCases()[static_cast<size_t>(reduced(value, n))];
}

constexpr std::array<std::string_view, 3> kStyles { "kawaii", "sticker", "hybrid" };

// The integer axes in field order, with their JSON keys.
struct Axis {
    const char* key;
    // A pointer to member, so one loop can read or write whichever field the row names through
    // look.*axis.field.
    int64_t OwnerAppearance::*field;
};
// A field missing from this table would be neither written nor read, yet operator== would still
// compare it, so a look would no longer survive a round trip.
constexpr std::array<Axis, 15> kAxes { {
    { "skinIndex", &OwnerAppearance::skinIndex },
    { "hairStyle", &OwnerAppearance::hairStyle },
    { "hairIndex", &OwnerAppearance::hairIndex },
    { "hoodieIndex", &OwnerAppearance::hoodieIndex },
    { "blush", &OwnerAppearance::blush },
    { "earring", &OwnerAppearance::earring },
    { "tattoo", &OwnerAppearance::tattoo },
    { "glasses", &OwnerAppearance::glasses },
    { "beard", &OwnerAppearance::beard },
    { "eyeSymbol", &OwnerAppearance::eyeSymbol },
    { "chestIcon", &OwnerAppearance::chestIcon },
    { "browWeight", &OwnerAppearance::browWeight },
    { "jaw", &OwnerAppearance::jaw },
    { "eyeScale", &OwnerAppearance::eyeScale },
    { "noseSize", &OwnerAppearance::noseSize },
} };

} // namespace

const OwnerAppearance& OwnerAppearance::default_()
{
    static const OwnerAppearance look { .skinIndex = 2,
        .hairStyle = 0,
        .hairIndex = 4,
        .hoodieIndex = 2,
        .blush = 1,
        .earring = 0,
        .tattoo = 1,
        .glasses = 0,
        .beard = 0,
        .eyeSymbol = 0,
        .chestIcon = 0,
        .browWeight = 0,
        .jaw = 0,
        .eyeScale = 0,
        .noseSize = 0,
        .styleRaw = "kawaii" };
    return look;
}

std::span<const std::string_view> OwnerAppearance::styles()
{
    return kStyles;
}

// The engine is seeded once and keeps its state between calls, so successive looks differ. Both
// bounds of the distribution are inclusive, hence n - 1: for n = 5 it draws 0 to 4.
OwnerAppearance OwnerAppearance::random()
{
    static std::mt19937_64 generator { std::random_device {}() };
    return random([](int64_t n) { return std::uniform_int_distribution<int64_t>(0, n - 1)(generator); });
}

// A draw that replays a fixed sequence gives the same look only while the order and number of the
// calls stay as they are. Its answers are stored unchecked.
OwnerAppearance OwnerAppearance::random(const std::function<int64_t(int64_t n)>& draw)
{
    // Drawn in field order.
    int64_t skin = draw(skinCount);
    int64_t hairStyle = draw(hairStyleCount);
    int64_t hair = draw(hairCount);
    int64_t hoodie = draw(hoodieCount);
    int64_t blush = draw(blushCount);
    int64_t earring = draw(earringCount);
    int64_t tattoo = draw(tattooCount);
    int64_t glasses = draw(glassesCount);
    int64_t beard = draw(facialHairCount);
    int64_t eyeSymbol = draw(eyeSymbolCount);
    int64_t chestIcon = draw(chestIconCount);
    return { .skinIndex = skin,
        .hairStyle = hairStyle,
        .hairIndex = hair,
        .hoodieIndex = hoodie,
        .blush = blush,
        .earring = earring,
        .tattoo = tattoo,
        .glasses = glasses,
        .beard = beard,
        .eyeSymbol = eyeSymbol,
        .chestIcon = chestIcon,
        .browWeight = 0,
        .jaw = 0,
        .eyeScale = 0,
        .noseSize = 0,
        .styleRaw = "kawaii" };
}

// Folds the stored numbers for drawing and leaves the look itself unchanged: skinIndex 7 becomes 2
// and jaw -1 becomes 2. Glasses are the exception, shifted down by one but not reduced: 0 gives no
// index, 2 gives 1 and 9 gives 8.
RigPreset OwnerAppearance::preset() const
{
    std::optional<int64_t> glassesIndex;
    // The lowest integer has no predecessor; it stays what it is, a frame other than round.
    if (glasses != 0)
        glassesIndex = glasses > std::numeric_limits<int64_t>::min() ? glasses - 1 : glasses;
    return { .skinIndex = reduced(skinIndex, skinCount),
        .hairStyle = option<RigPreset::HairStyle>(hairStyle, hairStyleCount),
        .hairIndex = reduced(hairIndex, hairCount),
        .hoodieIndex = reduced(hoodieIndex, hoodieCount),
        .blush = option<RigPreset::Blush>(blush, blushCount),
        .earring = option<RigPreset::Earring>(earring, earringCount),
        .tattoo = option<RigPreset::Tattoo>(tattoo, tattooCount),
        .glassesIndex = glassesIndex,
        .facialHair = option<RigPreset::FacialHair>(beard, facialHairCount),
        .eyeSymbol = option<RigPreset::EyeSymbol>(eyeSymbol, eyeSymbolCount),
        .chestIcon = option<RigPreset::ChestIcon>(chestIcon, chestIconCount),
        .browWeight = reduced(browWeight, proportionLevels),
        .jaw = reduced(jaw, proportionLevels),
        .eyeScale = reduced(eyeScale, proportionLevels),
        .noseSize = reduced(noseSize, proportionLevels) };
}

// An unknown name falls back for drawing only; styleRaw keeps it, so toJson() writes it back
// unchanged.
RigStyle OwnerAppearance::style() const
{
    return RigStyle::fromRawValue(styleRaw).value_or(RigStyle::kawaii);
}

nlohmann::json OwnerAppearance::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& axis : kAxes)
        object[axis.key] = this->*axis.field;
    object["styleRaw"] = styleRaw;
    return object;
}

core::Expected<OwnerAppearance, DecodingError> OwnerAppearance::fromJson(
    const nlohmann::json& value, std::vector<std::string> codingPath)
{
    if (!value.is_object())
        return core::Unexpected(DecodingError { DecodingError::Kind::typeMismatch, std::move(codingPath),
            "Expected an object but found " + std::string(value.type_name()) + " instead." });
    // Starting from the default look means a key that is skipped below needs no handling of its
    // own.
    OwnerAppearance look = default_();
    for (const auto& axis : kAxes) {
        auto found = value.find(axis.key);
        if (found == value.end())
            continue;
        // Read into a local first, so a failed read cannot disturb the default already in the
        // look. The error is dropped because one bad axis must not fail the whole profile.
        int64_t integer = 0;
        core::JsonError ignored;
        if (core::readJsonValue(*found, integer, ignored)) {
            look.*axis.field = integer;
            continue;
        }
        // Old profile files kept these three as switches; a full beard was the only beard then.
        if (found->is_boolean()) {
            // False has to be stored as 0 explicitly, since blush and tattoo default to 1. True
            // becomes 1 for those two and 4, the last of the five beard values, for the beard. A
            // boolean on another axis leaves the default.
            bool on = found->get<bool>();
            if (axis.field == &OwnerAppearance::blush || axis.field == &OwnerAppearance::tattoo)
                look.*axis.field = on ? 1 : 0;
            else if (axis.field == &OwnerAppearance::beard)
                look.*axis.field = on ? 4 : 0;
        }
    }
    if (auto style = value.find("styleRaw"); style != value.end() && style->is_string())
        look.styleRaw = style->get<std::string>();
    return look;
}

} // namespace vidar

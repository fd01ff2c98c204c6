/*
 * Turns plain integers into complete head looks and lists the cases of each look axis. Fixed looks
 * go through slotLook, which fills in the axes they share, while computed looks take each axis
 * from a remainder of the index. Both paths first bring the index into range with wrapped, so
 * negative and huge indices work. The case tables serve the allCases lists, and two of them are
 * also indexed by variation. The style names are converted both ways through one table.
 */
#include "model/RigPreset.h"

#include <array>

namespace vidar {

namespace {

// The remainder in 0...n-1 for every value, negative ones included.
int64_t wrapped(int64_t value, int64_t n)
{
    // The % operator truncates toward zero, so -1 % 5 is -1, and adding n turns it into 4. n must
    // be positive.
    int64_t r = value % n;
    return r < 0 ? r + n : r;
}

// The quotient rounded down, so that value = n * quotient + wrapped(value, n). value minus its
// remainder is a multiple of n and cannot overflow for the small n used here.
int64_t floored(int64_t value, int64_t n)
{
    // For value -3 and n 4 the remainder is 1, so the result is (-3 - 1) / 4 = -1, where plain
    // division would give 0.
    return (value - wrapped(value, n)) / n;
}

using Preset = RigPreset;

// variation picks from this table by position, so reordering it changes the computed looks. A new
// case also needs the remainder there to grow from 6.
constexpr std::array<Preset::HairStyle, 6> kHairStyles { Preset::HairStyle::mohawk, Preset::HairStyle::buns,
    Preset::HairStyle::beanie, Preset::HairStyle::dreads, Preset::HairStyle::long_, Preset::HairStyle::bald };
// The order matters here too: variation takes entry i mod 3.
constexpr std::array<Preset::Earring, 3> kEarrings { Preset::Earring::none, Preset::Earring::hoops,
    Preset::Earring::stud };
constexpr std::array<Preset::EyeSymbol, 7> kEyeSymbols { Preset::EyeSymbol::plus, Preset::EyeSymbol::dot,
    Preset::EyeSymbol::star, Preset::EyeSymbol::heart, Preset::EyeSymbol::sparkle, Preset::EyeSymbol::sleepy,
    Preset::EyeSymbol::cat };
constexpr std::array<Preset::ChestIcon, 7> kChestIcons { Preset::ChestIcon::heart, Preset::ChestIcon::none,
    Preset::ChestIcon::star, Preset::ChestIcon::bolt, Preset::ChestIcon::note, Preset::ChestIcon::paw,
    Preset::ChestIcon::smile };
constexpr std::array<Preset::FacialHair, 5> kFacialHair { Preset::FacialHair::none,
    Preset::FacialHair::stubble, Preset::FacialHair::mustache, Preset::FacialHair::goatee,
    Preset::FacialHair::full };
constexpr std::array<Preset::Blush, 4> kBlushes { Preset::Blush::none, Preset::Blush::soft,
    Preset::Blush::warm, Preset::Blush::freckles };
constexpr std::array<Preset::Tattoo, 5> kTattoos { Preset::Tattoo::none, Preset::Tattoo::cross,
    Preset::Tattoo::underEye, Preset::Tattoo::teardrop, Preset::Tattoo::dots };

// Both conversions read this table, so a name changed here changes what is written and what is
// accepted together.
constexpr RawValueTable<RigStyle::Value, 3> kStyleRawValues { {
    { RigStyle::kawaii, "kawaii" },
    { RigStyle::sticker, "sticker" },
    { RigStyle::hybrid, "hybrid" },
} };
constexpr std::array<RigStyle, 3> kStyles { RigStyle::kawaii, RigStyle::sticker, RigStyle::hybrid };

// The shelf's five fixed looks. Every one has plus eyes, the heart on the chest and all
// proportion levels at 0.
Preset slotLook(int64_t skin, Preset::HairStyle hairStyle, int64_t hair, int64_t hoodie, Preset::Blush blush,
    Preset::Earring earring, Preset::Tattoo tattoo, std::optional<int64_t> glasses,
    Preset::FacialHair facialHair)
{
    // Designated initialisers must follow the order in which RigPreset declares its fields, so
    // moving a field there means moving it here and in variation.
    return Preset { .skinIndex = skin,
        .hairStyle = hairStyle,
        .hairIndex = hair,
        .hoodieIndex = hoodie,
        .blush = blush,
        .earring = earring,
        .tattoo = tattoo,
        .glassesIndex = glasses,
        .facialHair = facialHair,
        .eyeSymbol = Preset::EyeSymbol::plus,
        .chestIcon = Preset::ChestIcon::heart,
        .browWeight = 0,
        .jaw = 0,
        .eyeScale = 0,
        .noseSize = 0 };
}

} // namespace

std::span<const Preset::HairStyle> Preset::HairStyle::allCases()
{
    // The span views an array with static storage, so callers may keep it. The same holds for the
    // other lists below.
    return kHairStyles;
}

std::span<const Preset::Earring> Preset::Earring::allCases()
{
    return kEarrings;
}

std::span<const Preset::EyeSymbol> Preset::EyeSymbol::allCases()
{
    return kEyeSymbols;
}

std::span<const Preset::ChestIcon> Preset::ChestIcon::allCases()
{
    return kChestIcons;
}

std::span<const Preset::FacialHair> Preset::FacialHair::allCases()
{
    return kFacialHair;
}

std::span<const Preset::Blush> Preset::Blush::allCases()
{
    return kBlushes;
}

std::span<const Preset::Tattoo> Preset::Tattoo::allCases()
{
    return kTattoos;
}

const RigPreset& RigPreset::owner()
{
    // Built on the first call and kept for the rest of the program, which makes returning a
    // reference possible.
    static const RigPreset look = slotLook(2, HairStyle::mohawk, 4, 2, Blush::soft, Earring::none,
        Tattoo::cross, std::nullopt, FacialHair::none);
    return look;
}

RigPreset RigPreset::slot(int64_t i)
{
    // Index 7 gives look 2, and index -1 gives remainder 4, which is the default branch.
    switch (wrapped(i, 5)) {
    case 0:
        return slotLook(1, HairStyle::mohawk, 0, 0, Blush::soft, Earring::hoops, Tattoo::cross, std::nullopt,
            FacialHair::none);
    // The argument after the tattoo is the glasses index: 0 here means round lenses, not an
    // absence of glasses, which is std::nullopt.
    case 1:
        return slotLook(
            3, HairStyle::buns, 1, 1, Blush::soft, Earring::stud, Tattoo::none, 0, FacialHair::none);
    case 2:
        return slotLook(4, HairStyle::beanie, 2, 2, Blush::none, Earring::none, Tattoo::none, std::nullopt,
            FacialHair::full);
    case 3:
        return slotLook(
            0, HairStyle::dreads, 3, 3, Blush::none, Earring::hoops, Tattoo::cross, 1, FacialHair::none);
    default:
        return slotLook(2, HairStyle::long_, 5, 1, Blush::soft, Earring::stud, Tattoo::none, std::nullopt,
            FacialHair::none);
    }
}

RigPreset RigPreset::variation(int64_t i)
{
    std::optional<int64_t> glasses;
    // One index in four wears glasses, and the quotient alternates the lens shape. Index 1 gives
    // 0, index 5 gives 1 and index 9 gives 0 again. Index -3 has remainder 1 and quotient -1,
    // which wraps to 1.
    if (wrapped(i, 4) == 1)
        glasses = wrapped(floored(i, 4), 2);
    // The axes run with different periods, so neighbouring indices differ in several of them and
    // the whole sequence repeats after 120. Index 7, for example, gets skin 2, buns, hair colour
    // 4, hoodie 3, no blush, hoops, and neither tattoo nor glasses.
    return RigPreset { .skinIndex = wrapped(i, 5),
        .hairStyle = kHairStyles[wrapped(i, 6)],
        // (3i + 1) mod 6, computed from i mod 6 so that a huge index cannot overflow.
        .hairIndex = (3 * wrapped(i, 6) + 1) % 6,
        .hoodieIndex = wrapped(i, 4),
        .blush = wrapped(i, 2) == 0 ? Blush::soft : Blush::none,
        .earring = kEarrings[wrapped(i, 3)],
        .tattoo = wrapped(i, 3) == 0 ? Tattoo::cross : Tattoo::none,
        .glassesIndex = glasses,
        .facialHair = wrapped(i, 5) == 3 ? FacialHair::full : FacialHair::none,
        .eyeSymbol = EyeSymbol::plus,
        .chestIcon = ChestIcon::heart,
        .browWeight = 0,
        .jaw = 0,
        .eyeScale = 0,
        .noseSize = 0 };
}

std::string_view RigStyle::rawValue() const
{
    return rawValueIn(kStyleRawValues, m_value);
}

std::optional<RigStyle> RigStyle::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kStyleRawValues, raw);
    if (!value)
        return std::nullopt;
    return RigStyle(*value);
}

std::span<const RigStyle> RigStyle::allCases()
{
    return kStyles;
}

} // namespace vidar

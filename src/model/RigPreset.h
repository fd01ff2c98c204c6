#pragma once

#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

// The look of one head rig: fifteen axes of a procedural head. A plain value, copied freely; the
// rig knows it as KawaiiRig::Preset. It lives with the model because an owner's stored appearance
// turns into one, and the model must not know about rigs.
//
// Integer axes are signed 64-bit like the appearance they come from. The drawing code reduces any
// out-of-range value itself, so every value draws something.
struct RigPreset {
    class HairStyle {
    public:
        // `long_`: the case `long`, renamed because `long` is a keyword.
        enum Value : uint8_t { mohawk, buns, beanie, dreads, long_, bald };
        constexpr HairStyle(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const HairStyle> allCases();

    private:
        Value m_value;
    };

    class Earring {
    public:
        enum Value : uint8_t { none, hoops, stud };
        constexpr Earring(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const Earring> allCases();

    private:
        Value m_value;
    };

    class EyeSymbol {
    public:
        enum Value : uint8_t { plus, dot, star, heart, sparkle, sleepy, cat };
        constexpr EyeSymbol(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const EyeSymbol> allCases();

    private:
        Value m_value;
    };

    // Starts with the heart: index 0 of the owner's chest-icon axis is the heart, 1 is no icon.
    class ChestIcon {
    public:
        enum Value : uint8_t { heart, none, star, bolt, note, paw, smile };
        constexpr ChestIcon(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const ChestIcon> allCases();

    private:
        Value m_value;
    };

    class FacialHair {
    public:
        enum Value : uint8_t { none, stubble, mustache, goatee, full };
        constexpr FacialHair(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const FacialHair> allCases();

    private:
        Value m_value;
    };

    class Blush {
    public:
        enum Value : uint8_t { none, soft, warm, freckles };
        constexpr Blush(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const Blush> allCases();

    private:
        Value m_value;
    };

    class Tattoo {
    public:
        enum Value : uint8_t { none, cross, underEye, teardrop, dots };
        constexpr Tattoo(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        static std::span<const Tattoo> allCases();

    private:
        Value m_value;
    };

    // The look of a new owner, the same as the default owner appearance.
    static const RigPreset& owner();
    // One of five fixed looks for the shelf slots: look i mod 5 (the non-negative remainder, so
    // every index has a look).
    static RigPreset slot(int64_t i);
    // A look computed from an index, the same look for the same index, for friends without an
    // appearance of their own. Negative indices use the non-negative remainder and floored
    // quotient, so the sequence simply continues below zero.
    static RigPreset variation(int64_t i);

    bool operator==(const RigPreset&) const = default;

    int64_t skinIndex;
    HairStyle hairStyle;
    int64_t hairIndex;
    int64_t hoodieIndex;
    Blush blush;
    Earring earring;
    Tattoo tattoo;
    // 0 draws round lenses, any other value rounded-rectangle lenses; none means no glasses.
    std::optional<int64_t> glassesIndex;
    FacialHair facialHair;
    EyeSymbol eyeSymbol;
    ChestIcon chestIcon;
    int64_t browWeight;
    int64_t jaw;
    int64_t eyeScale;
    int64_t noseSize;
};

// How a rig is drawn (KawaiiRig::Style): soft and unoutlined, or with dark outlines and the
// stronger palette.
class RigStyle {
public:
    enum Value : uint8_t { kawaii, sticker, hybrid };

    constexpr RigStyle(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    std::string_view rawValue() const;
    // Exactly "kawaii", "sticker" or "hybrid"; callers that need a style for any text fall back to
    // kawaii themselves.
    static std::optional<RigStyle> fromRawValue(std::string_view);
    static std::span<const RigStyle> allCases();

private:
    Value m_value;
};

} // namespace vidar

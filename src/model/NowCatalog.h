#pragma once

#include "model/CaseEnumeration.h"
#include "model/Mood.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The axis of a now-status element.
class NowElementKind {
public:
    enum Value : uint8_t { activity, availability, mood, intent, place };

    constexpr NowElementKind(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // Equal to the case name.
    std::string_view rawValue() const;
    static std::optional<NowElementKind> fromRawValue(std::string_view);
    // The Russian title of the axis in the status composer.
    std::string_view title() const;

    // Declaration order: activity, availability, mood, intent, place.
    static std::span<const NowElementKind> allCases();
    // The order in which status lines are composed: the mood comes before the availability.
    static std::span<const NowElementKind> displayOrder();

private:
    Value m_value;
};

// One preset of an axis: its stable key, its emoji (exact code points) and its English label.
struct NowPreset {
    std::string key;
    std::string emoji;
    std::string label;

    bool operator==(const NowPreset&) const = default;
};

// The fixed vocabulary of now-statuses: the presets of each axis, the families of the
// availability keys, the mood buckets, and the keys meaning do-not-disturb and invisibility.
// Immutable tables built once on first use; every lookup is exact (case-sensitive, no trimming).
class NowCatalog {
public:
    NowCatalog() = delete;

    class AvailabilityFamily {
    public:
        enum Value : uint8_t { open, slow, silent, away };

        constexpr AvailabilityFamily(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        std::string_view rawValue() const;
        static std::optional<AvailabilityFamily> fromRawValue(std::string_view);
        static std::span<const AvailabilityFamily> allCases();

    private:
        Value m_value;
    };

    static constexpr int version = 1;

    static const std::vector<NowPreset>& activity();
    static const std::vector<NowPreset>& availability();
    static const std::vector<NowPreset>& mood();
    static const std::vector<NowPreset>& intent();
    static const std::vector<NowPreset>& place();

    // The presets of one axis in catalogue order.
    static const std::vector<NowPreset>& presets(NowElementKind);
    // The preset with exactly this key on this axis only.
    static std::optional<NowPreset> preset(NowElementKind, std::string_view key);
    static std::vector<std::string> keys(NowElementKind);

    // By key alone, whatever the axis: "focused" has the family slow and the bucket neutral.
    static std::optional<AvailabilityFamily> availabilityFamily(std::string_view key);
    static std::optional<Mood> moodBucket(std::string_view key);

    // Availability keys that turn the owner's do-not-disturb on.
    static const std::set<std::string, std::less<>>& dndKeys();
    // Availability keys that make the owner invisible.
    static const std::set<std::string, std::less<>>& ghostKeys();
};

} // namespace vidar

template <> struct std::hash<vidar::NowPreset> {
    size_t operator()(const vidar::NowPreset& preset) const noexcept
    {
        std::hash<std::string> hash;
        size_t seed = hash(preset.key);
        for (const auto* field : { &preset.emoji, &preset.label })
            seed ^= hash(*field) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
        return seed;
    }
};

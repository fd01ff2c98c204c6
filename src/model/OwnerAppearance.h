#pragma once

#include "core/Expected.h"
#include "model/DecodingError.h"
#include "model/RigPreset.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The look of a head as the owner edits it, as profile.json stores it and as friends' looks
// arrive: one small integer per axis of the head and the name of a drawing style. Any integer is
// accepted, stored, compared and written unchanged; it is brought into range only when the look
// becomes a rig preset (preset()) and a style (style()). A plain value, copied freely.
struct OwnerAppearance {
    // How many values each axis offers; glassesCount counts "no glasses", proportionLevels is the
    // count of browWeight, jaw, eyeScale and noseSize.
    static constexpr int64_t skinCount = 5;
    static constexpr int64_t hairStyleCount = 6;
    static constexpr int64_t hairCount = 6;
    static constexpr int64_t hoodieCount = 4;
    static constexpr int64_t blushCount = 4;
    static constexpr int64_t earringCount = 3;
    static constexpr int64_t tattooCount = 5;
    static constexpr int64_t glassesCount = 3;
    static constexpr int64_t facialHairCount = 5;
    static constexpr int64_t eyeSymbolCount = 7;
    static constexpr int64_t chestIconCount = 7;
    static constexpr int64_t proportionLevels = 3;

    // `default`, renamed because `default` is a keyword: the look of a new owner, the same look as
    // the rig's owner preset.
    static const OwnerAppearance& default_();
    // The style names, in the order the editors offer them: "kawaii", "sticker", "hybrid".
    static std::span<const std::string_view> styles();

    // A random look: the eleven option axes drawn uniformly from the system's random source, the
    // four proportion levels at 0 and the kawaii style.
    static OwnerAppearance random();
    // The same with the draws taken from `draw`, which answers a number in 0...n-1 for each n.
    static OwnerAppearance random(const std::function<int64_t(int64_t n)>& draw);

    // The rig's look, every axis reduced into range (the non-negative remainder); glasses 0 means
    // none, any other value v the glasses index v - 1.
    RigPreset preset() const;
    // The style named by styleRaw, exactly spelled; any other name draws kawaii.
    RigStyle style() const;

    // One object with all sixteen keys, values as stored.
    nlohmann::json toJson() const;
    // Tolerant per key: an axis that is missing or not an integer takes the default look's value
    // (blush, tattoo and beard also accept the booleans of old profile files); a style that is
    // not a string is "kawaii". Only a value that is not an object fails.
    [[nodiscard]] static core::Expected<OwnerAppearance, DecodingError> fromJson(
        const nlohmann::json&, std::vector<std::string> codingPath = {});

    bool operator==(const OwnerAppearance&) const = default;

    int64_t skinIndex;
    int64_t hairStyle;
    int64_t hairIndex;
    int64_t hoodieIndex;
    int64_t blush;
    int64_t earring;
    int64_t tattoo;
    int64_t glasses;
    int64_t beard;
    int64_t eyeSymbol;
    int64_t chestIcon;
    int64_t browWeight;
    int64_t jaw;
    int64_t eyeScale;
    int64_t noseSize;
    std::string styleRaw;
};

} // namespace vidar

/*
 * Offers a fixed strip of reactions plus a short list chosen from the night flag and an activity
 * category. The fixed list is built once and shared by reference; the contextual one is made anew
 * for each call and belongs to the caller.
 */
#include "model/ReactionCatalog.h"

namespace vidar {

const std::vector<Reaction>& ReactionCatalog::base()
{
    static const std::vector<Reaction> reactions {
        { "\u2764\uFE0F", "люблю" }, // ❤️
        { "\U0001F602", "ха-ха" }, // 😂
        { "\U0001F525", "огонь" }, // 🔥
        { "\U0001F44D", "да" }, // 👍
        { "\U0001F64C", "ура" }, // 🙌
        { "\U0001FAF6", "обнимаю" }, // 🫶
        { "\U0001F389", "поздравляю" }, // 🎉
        { "\U0001F4AA", "держись" }, // 💪
        { "\U0001F64F", "спасибо" }, // 🙏
        { "\U0001F62E", "ого" }, // 😮
        { "\U0001F92F", "вынос мозга" }, // 🤯
        { "\U0001F979", "трогает" }, // 🥹
        { "\U0001F605", "неловко" }, // 😅
        { "\U0001F914", "хм" }, // 🤔
        { "\U0001F31E", "доброе утро" }, // 🌞
        { "\U0001F48C", "скучаю" }, // 💌
    };
    return reactions;
}

std::vector<Reaction> ReactionCatalog::contextual(std::optional<AppCategory> now, bool night)
{
    // Night is tested first and overrides the category: coding at night gives the moon alone, not
    // the rocket and coffee.
    if (night)
        return { { "\U0001F319", "до завтра" } }; // 🌙
    // Must precede the switch, since dereferencing an empty optional is undefined.
    if (!now)
        return {};
    switch (*now) {
    case AppCategory::coding:
        return { { "\U0001F680", "шипни!" }, { "\u2615\uFE0F", "кофе?" } }; // 🚀 ☕️
    case AppCategory::drawing:
        return { { "\U0001F3A8", "красота" }, { "\u2728", "магия" } }; // 🎨 ✨
    case AppCategory::gaming:
        return { { "\U0001F3AE", "катку?" }, { "\U0001F3C6", "gg!" } }; // 🎮 🏆
    case AppCategory::listening:
        return { { "\U0001F3A7", "трек?" }, { "\U0001F3B5", "вайб" } }; // 🎧 🎵
    case AppCategory::neutral:
        return {};
    }
    return {};
}

} // namespace vidar

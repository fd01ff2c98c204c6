#pragma once

#include "model/AppCategory.h"

#include <optional>
#include <string>
#include <vector>

namespace vidar {

// An emoji reaction with its Russian label.
struct Reaction {
    Reaction(std::string emoji, std::string label)
        : emoji(std::move(emoji))
        , label(std::move(label))
    {
    }

    bool operator==(const Reaction&) const = default;

    std::string emoji;
    std::string label;
};

// The reactions a person can send: the base rows of the reaction strip, and a few extra ones
// that fit what a friend is doing right now.
struct ReactionCatalog {
    ReactionCatalog() = delete;

    static const std::vector<Reaction>& base();
    // At night only the moon; otherwise two reactions for a known category, none for neutral or
    // no category.
    static std::vector<Reaction> contextual(std::optional<AppCategory> now, bool night);
};

} // namespace vidar

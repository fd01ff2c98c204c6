#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The canned bubble phrases: openers, answers and refusals, and the bubble length limit.
struct PhraseLibrary {
    PhraseLibrary() = delete;

    static constexpr int maxLength = 120;

    static const std::vector<std::string>& starters();
    static const std::vector<std::string>& replies();
    static const std::vector<std::string>& declines();

    // Trims white space and line breaks from both ends, then limits the text to 120 Unicode
    // scalars without splitting a character. A blank text gives "".
    static std::string clamp(std::string_view text);
};

} // namespace vidar

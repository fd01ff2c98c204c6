#pragma once

#include <string>
#include <string_view>

namespace vidar {

// Unicode default lower-casing, independent of any locale; invalid UTF-8 becomes U+FFFD.
std::string unicodeLowercased(std::string_view text);

} // namespace vidar

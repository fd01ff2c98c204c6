#pragma once

#include <string>
#include <string_view>

namespace core {

// The value of one hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);

// "%XX" escapes turned into their bytes. A malformed escape stays as it was written, so that whatever
// it leaves fails the caller's own checks later.
std::string percentDecoded(std::string_view text);

} // namespace core

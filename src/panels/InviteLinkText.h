#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// What an invitation code looks like and how one is read from an opened link. A code is exactly six
// characters of a 56-character alphabet (the digits 2 to 9, the Latin letters without I, O, l and o),
// case kept. Pure functions; main thread only.
namespace InviteLinkText {

inline constexpr size_t codeLength = 6;
// The public web host of invitation links; its subdomains count as well.
inline constexpr std::string_view host = "vidar.app";

// Whether `text` is a code as it stands: six characters, each of the alphabet.
bool isCode(std::string_view text);

// The code carried by a link of the program's own scheme ("vidar://join/CODE", "vidar://CODE") or by a
// web link on the invitation host ("https://vidar.app/join/CODE"); none for any other text.
std::optional<std::string> code(std::string_view url);

} // namespace InviteLinkText

} // namespace vidar

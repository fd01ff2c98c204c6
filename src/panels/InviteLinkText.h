#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// What an invitation code looks like, how one is read from an opened link or from text a person typed
// or pasted, and what the shared invitation message says. A code is exactly six characters of a
// 56-character alphabet (the digits 2 to 9, the Latin letters without I, O, l and o), case kept: every
// way to a code ends in that check, so nothing else ever reaches a request path. Pure functions; main
// thread only.
namespace InviteLinkText {

inline constexpr size_t codeLength = 6;
// The public web host of invitation links, as the backend writes it into the links it issues; its
// subdomains count as well.
inline constexpr std::string_view host = "vidar.app";
// The public web link base: the host over https, no path, no trailing slash.
inline constexpr std::string_view linkBase = "https://vidar.app";
static_assert(linkBase.starts_with("https://") && linkBase.substr(8) == host);
// Longer input is no link and no code; it is refused before it is read.
inline constexpr size_t maxInputBytes = 2048;

// Whether `text` is a code as it stands: six characters, each of the alphabet.
bool isCode(std::string_view text);

// The code carried by an opened link, or none: a link of the program's own scheme ("vidar://join/CODE",
// "vidar://CODE") or a web link whose host is the invitation host or one of its subdomains
// ("https://vidar.app/join/CODE").
std::optional<std::string> code(std::string_view url);

// The code in text a person typed or pasted into a code field: a bare code, a code with spaces or
// hyphens in it, or a whole link (of any host: the last piece of its path is read then).
std::optional<std::string> codeFromTyped(std::string_view text);

// The invitation message: who calls, where to download, and the link with its code. Without a name
// the opening is anonymous.
std::string share(std::string_view url, std::string_view code, const std::optional<std::string>& inviterName);

} // namespace InviteLinkText

} // namespace vidar

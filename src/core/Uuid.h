#pragma once

#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Identifiers of people, events, rooms and history entries.
using Uuid = boost::uuids::uuid;

// A new random (version 4) identifier from the system's random source.
Uuid randomUuid();

// The 36-character hyphenated form (8-4-4-4-12), in upper-case hexadecimal: how identifiers are
// stored in the program's files.
std::string uppercaseString(const Uuid&);
// The same form in lower case: how identifiers the program makes are sent.
std::string lowercaseString(const Uuid&);

// Exactly the 36-character hyphenated form, hexadecimal digits of either case; anything else
// (braces, missing hyphens, surrounding spaces) gives none.
std::optional<Uuid> parseUuid(std::string_view text);

} // namespace core

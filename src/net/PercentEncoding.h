#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vidar {

// One query item: a name and an optional value ("name" alone, or "name=value").
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const QueryItem&) const = default;
};

// Percent-encodes one path segment: only the unreserved characters (ASCII letters and digits, "-", ".", "_",
// "~") stay as they are; every other byte, "/" and "%" included, becomes "%" and two upper-case hex digits.
// So no value can add a segment, climb out of its place with "../" or smuggle a query.
std::string encodePathSegment(std::string_view segment);

// Whether a value may become a path segment at all: the empty text, "." and ".." would change which path is
// requested even when encoded, so they are refused before any request.
bool isUsablePathSegment(std::string_view segment);

// Percent-encodes a query name or value the same strict way ("&", "=", "+", "#" and the space included).
std::string encodeQueryComponent(std::string_view component);

// "name=value&name2" from the items, in order, each part encoded by encodeQueryComponent.
std::string buildQuery(const std::vector<QueryItem>& items);

// Makes a path that already holds escapes safe to put into a URL: escapes ("%" and two hex digits) stay as
// they are, a "%" that starts none becomes "%25", and every byte that a URL path may not hold is encoded.
std::string escapePathForURL(std::string_view path);

} // namespace vidar

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// An absolute URL split into its parts, kept exactly as written (the path and query stay encoded). Enough of
// RFC 3986 for the backend's base URLs and the realtime URL: scheme, "//", optional userinfo, host (an IPv6
// host in brackets), optional port, path, optional query and fragment. Text with spaces, control characters,
// bytes outside ASCII or characters no URL may hold is refused.
struct Url {
    std::string scheme;
    std::optional<std::string> userinfo;
    std::string host; // as written; an IPv6 host keeps its brackets
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static std::optional<Url> parse(std::string_view text);

    std::string toString() const;
    // The same without the userinfo, with every query value and the fragment as "***": the form every log
    // line and warning shows.
    std::string redacted() const;

    // The scheme lower-cased.
    std::string normalizedScheme() const;
    // The host without IPv6 brackets, for name resolution and TLS name checks.
    std::string hostName() const;
    // The explicit port, else the scheme's default (80 for http and ws, 443 for https and wss).
    int effectivePort() const;
    // "localhost", any 127.x.y.z and ::1.
    bool isLoopbackHost() const;

    bool operator==(const Url&) const = default;
};

// Removes "user:password@" from something that looks like a URL; used where a value that did not parse is
// shown in a warning.
std::string redactUserinfo(std::string_view text);
// Any text meant to be a URL, for a log line, read as text: without its userinfo, with every query value
// and the fragment as "***".
std::string redactedURLText(std::string_view text);

} // namespace vidar

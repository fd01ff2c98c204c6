#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The per-user key-value store for small preferences that belong to this computer rather than to
// the owner's profile (the shelf position per display). Main thread only. Writes are kept even if
// the program stops right after them.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The string stored under `key`; none when nothing is, or when the value is not a string.
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void removeObject(std::string_view key) = 0;
};

} // namespace kit

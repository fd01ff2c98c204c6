/*
 * Keeps string values by key in a map that lives and dies with the object. Reading a missing key
 * gives none, which stays distinct from a stored empty string.
 */
#pragma once

#include "kit/services/UserDefaults.h"

#include <map>

namespace kit {

// A defaults store in memory. Main thread only.
class HeadlessUserDefaults final : public UserDefaults {
public:
    std::optional<std::string> string(std::string_view key) const override
    {
        // The map's default comparison takes only std::string, hence the conversion of the key.
        auto found = m_values.find(std::string(key));
        if (found == m_values.end())
            return std::nullopt;
        return found->second;
    }
    void setString(std::string_view key, std::string_view value) override
    {
        m_values[std::string(key)] = std::string(value);
    }
    void removeObject(std::string_view key) override { m_values.erase(std::string(key)); }

    const std::map<std::string, std::string>& values() const { return m_values; }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace kit

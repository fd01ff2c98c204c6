#pragma once

#include "core/Expected.h"
#include "core/JsonError.h"
#include "core/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// The one set of rules for reading JSON values as member types, for every record the program reads from
// its files or from the network. Each reads one value; on failure it fills `error` (its kind, what was
// expected and found, and the path inside the value for nested records) and returns false.
[[nodiscard]] bool readJsonValue(const nlohmann::json&, std::string& out, JsonError& error);
[[nodiscard]] bool readJsonValue(const nlohmann::json&, bool& out, JsonError& error);
// Integers must be exact: 1.5 is refused and 2.0 reads as 2, but a whole number written as a double is
// taken only within ±2^53, where a double still holds every whole number; an integer outside 64 signed bits
// fails.
[[nodiscard]] bool readJsonValue(const nlohmann::json&, std::int64_t& out, JsonError& error);
// Any finite JSON number.
[[nodiscard]] bool readJsonValue(const nlohmann::json&, double& out, JsonError& error);
// A string in the 36-character hyphenated form, either case (see parseUuid).
[[nodiscard]] bool readJsonValue(const nlohmann::json&, Uuid& out, JsonError& error);

// An array whose elements each read as T; a null element fails.
template <typename T>
[[nodiscard]] bool readJsonValue(const nlohmann::json& json, std::vector<T>& out, JsonError& error)
{
    if (!json.is_array()) {
        error.kind = JsonError::Kind::wrongType;
        error.expected = "an array";
        error.found = json.type_name();
        return false;
    }
    out.clear();
    out.reserve(json.size());
    std::size_t index = 0;
    for (const auto& element : json) {
        // Appended, not "[" + …: GCC 12 warns falsely (-Wrestrict) on a literal plus a string.
        std::string position(1, '[');
        position += std::to_string(index);
        position += ']';
        if (element.is_null()) {
            error.kind = JsonError::Kind::nullValue;
            error.path = { position };
            return false;
        }
        T value {};
        if (!readJsonValue(element, value, error)) {
            error.path.insert(error.path.begin(), position);
            return false;
        }
        out.push_back(std::move(value));
        ++index;
    }
    return true;
}

// Reads the members of one JSON object strictly: a required member must be present, not null and of its
// type; an optional one may be missing or null, but a present value of the wrong type still fails. The first
// failure is kept and later reads return defaults, so a decoder reads every member and checks once. Types of
// other folders join by declaring a `readJsonValue` overload beside themselves.
class JsonReader {
public:
    // `path` is where the value sits in a larger document; every error's path starts with it.
    explicit JsonReader(const nlohmann::json& value, std::vector<std::string> path = {});
    // The reader keeps a reference to the value.
    JsonReader(nlohmann::json&&, std::vector<std::string> = {}) = delete;

    template <typename T> T required(std::string_view key)
    {
        T out {};
        const auto* member = lookup(key, Need::required);
        if (!member)
            return out;
        JsonError error;
        if (!readJsonValue(*member, out, error)) {
            failAt(key, std::move(error));
            return T {};
        }
        return out;
    }

    template <typename T> std::optional<T> optional(std::string_view key)
    {
        const auto* member = lookup(key, Need::optional);
        if (!member)
            return std::nullopt;
        T out {};
        JsonError error;
        if (!readJsonValue(*member, out, error)) {
            failAt(key, std::move(error));
            return std::nullopt;
        }
        return out;
    }

    // A required member that must be an object; null JSON when it fails.
    const nlohmann::json& object(std::string_view key);

    // The member as it stands, null included, for the few members with rules of their own; nothing when it
    // is missing or the value is not an object.
    const nlohmann::json* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool isNull(std::string_view key) const;
    // The member itself, or null JSON when it is missing.
    const nlohmann::json& member(std::string_view key) const;

    bool failed() const { return m_error.has_value(); }
    const JsonError& error() const { return *m_error; }
    // Keeps the first failure only.
    void fail(JsonError);
    const std::vector<std::string>& path() const { return m_path; }
    std::vector<std::string> pathTo(std::string_view key) const;

    // The record read, or the first failure.
    template <typename T> Expected<std::decay_t<T>, JsonError> finish(T&& value) const
    {
        if (m_error)
            return Unexpected<JsonError>(*m_error);
        return std::forward<T>(value);
    }

private:
    enum class Need { required, optional };
    const nlohmann::json* lookup(std::string_view key, Need);
    void failAt(std::string_view key, JsonError inner);

    const nlohmann::json* m_object { nullptr };
    std::vector<std::string> m_path;
    std::optional<JsonError> m_error;
};

} // namespace core

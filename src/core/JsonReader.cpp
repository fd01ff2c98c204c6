/*
 * Turns JSON values into typed members and records why a read failed. Each readJsonValue overload
 * here checks the value before it writes `out`, so a failed read leaves `out` as it was.
 * JsonReader's typed reads pass through lookup, which yields nothing once an error is stored; a
 * value that then fails to convert goes to failAt, which completes its path. The queries find,
 * isNull and member ignore the stored error and still answer after a failure.
 */
#include "core/JsonReader.h"

#include <cmath>
#include <limits>

namespace core {

namespace {

// One static null that outlives every reader, so member and object can return a reference even
// when they have no value to refer to.
const nlohmann::json& nullJson()
{
    static const nlohmann::json kNull;
    return kNull;
}

// Returns false in every case so that a reader can return the call itself. The path is left alone,
// as failAt adds the part leading to the value.
bool mismatch(const nlohmann::json& found, const char* expected, JsonError& error,
    JsonError::Kind kind = JsonError::Kind::wrongType)
{
    error.kind = kind;
    error.expected = expected;
    error.found = found.type_name();
    return false;
}

} // namespace

bool readJsonValue(const nlohmann::json& json, std::string& out, JsonError& error)
{
    if (!json.is_string())
        return mismatch(json, "a string", error);
    out = json.get_ref<const std::string&>();
    return true;
}

bool readJsonValue(const nlohmann::json& json, bool& out, JsonError& error)
{
    if (!json.is_boolean())
        return mismatch(json, "a Boolean", error);
    out = json.get<bool>();
    return true;
}

bool readJsonValue(const nlohmann::json& json, std::int64_t& out, JsonError& error)
{
    switch (json.type()) {
    case nlohmann::json::value_t::number_integer:
        out = json.get<std::int64_t>();
        return true;
    // The parser stores non-negative integers as unsigned, so a plain 5 arrives here. The limit is
    // checked before the cast: 9223372036854775808, one above the largest signed value, is refused
    // instead of turning negative.
    case nlohmann::json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return mismatch(json, "an integer", error, JsonError::Kind::numberOutOfRange);
        out = static_cast<std::int64_t>(value);
        return true;
    }
    case nlohmann::json::value_t::number_float: {
        // A number written with a fraction or an exponent (or an integer too long for 64 bits, which the
        // parser keeps as a double) is taken only when it is a whole number that a double holds exactly.
        const double value = json.get<double>();
        // 1e3 reads as 1000, while 2.5 differs from its truncation and fails. The limit also keeps
        // the cast below within range, since converting a double too large for the integer type is
        // undefined.
        constexpr double kExactLimit = 9007199254740992.0; // 2^53
        if (!std::isfinite(value) || value != std::trunc(value) || value < -kExactLimit
            || value > kExactLimit)
            return mismatch(json, "an integer", error, JsonError::Kind::numberOutOfRange);
        out = static_cast<std::int64_t>(value);
        return true;
    }
    default:
        return mismatch(json, "an integer", error);
    }
}

bool readJsonValue(const nlohmann::json& json, double& out, JsonError& error)
{
    if (!json.is_number())
        return mismatch(json, "a number", error);
    // Parsed text never holds infinity, but a value built in memory may, and a writer would turn it into
    // null.
    const double value = json.get<double>();
    if (!std::isfinite(value))
        return mismatch(json, "a number", error, JsonError::Kind::numberOutOfRange);
    out = value;
    return true;
}

bool readJsonValue(const nlohmann::json& json, Uuid& out, JsonError& error)
{
    if (!json.is_string())
        return mismatch(json, "a UUID string", error);
    auto parsed = parseUuid(json.get_ref<const std::string&>());
    if (!parsed)
        return mismatch(json, "a UUID string", error, JsonError::Kind::invalidValue);
    out = *parsed;
    return true;
}

// A value that is not an object leaves m_object null and stores the error at once, so later typed
// reads give defaults and finish returns this failure.
JsonReader::JsonReader(const nlohmann::json& value, std::vector<std::string> path)
    : m_path(std::move(path))
{
    if (value.is_object())
        m_object = &value;
    else
        m_error = JsonError { .kind = JsonError::Kind::notAnObject,
            .path = m_path,
            .expected = "an object",
            .found = value.type_name() };
}

std::vector<std::string> JsonReader::pathTo(std::string_view key) const
{
    auto path = m_path;
    path.emplace_back(key);
    return path;
}

void JsonReader::fail(JsonError error)
{
    if (!m_error)
        m_error = std::move(error);
}

// Puts the reader's path and the key before the path inside the value: with m_path "user", key
// "items" and inner path "[2]", "id", the result is "user", "items", "[2]", "id".
void JsonReader::failAt(std::string_view key, JsonError inner)
{
    auto path = pathTo(key);
    path.insert(
        path.end(), std::make_move_iterator(inner.path.begin()), std::make_move_iterator(inner.path.end()));
    inner.path = std::move(path);
    fail(std::move(inner));
}

// The pointer leads into the caller's document, so it is valid only while that document lives and
// the member stays in place.
const nlohmann::json* JsonReader::find(std::string_view key) const
{
    if (!m_object)
        return nullptr;
    auto found = m_object->find(key);
    return found == m_object->end() ? nullptr : &*found;
}

bool JsonReader::isNull(std::string_view key) const
{
    const auto* found = find(key);
    return found && found->is_null();
}

const nlohmann::json& JsonReader::member(std::string_view key) const
{
    const auto* found = find(key);
    return found ? *found : nullJson();
}

// Null counts as missing for an optional member, but a required one reports the two as different
// kinds.
const nlohmann::json* JsonReader::lookup(std::string_view key, Need need)
{
    if (m_error)
        return nullptr;
    const auto* found = find(key);
    if (!found) {
        if (need == Need::required)
            fail({ .kind = JsonError::Kind::missingKey, .path = pathTo(key) });
        return nullptr;
    }
    if (found->is_null()) {
        if (need == Need::required)
            fail({ .kind = JsonError::Kind::nullValue, .path = pathTo(key) });
        return nullptr;
    }
    return found;
}

const nlohmann::json& JsonReader::object(std::string_view key)
{
    const auto* found = lookup(key, Need::required);
    if (!found)
        return nullJson();
    if (!found->is_object()) {
        // This error starts with an empty path, so failAt gives it just the reader's path and the
        // key.
        JsonError error;
        mismatch(*found, "an object", error);
        failAt(key, std::move(error));
        return nullJson();
    }
    return *found;
}

} // namespace core

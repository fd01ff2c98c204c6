/*
 * Reads typed members out of one JSON object and remembers the first thing that went wrong. The
 * single-value reads pass through lookup, which settles absent and null members, and then through
 * a converter that accepts or refuses the value; the array and object reads call lookup
 * themselves. Failures end in fail, and once one is stored lookup returns nothing, so later reads
 * yield empty values. The reader keeps a reference to the JSON, which must outlive it.
 */
#include "model/JsonReader.h"

#include <cmath>
#include <limits>

namespace vidar {

namespace {

// One lasting null value, so that methods returning a reference have something to refer to when a
// member is missing.
const nlohmann::json& nullJson()
{
    static const nlohmann::json kNull;
    return kNull;
}

} // namespace

std::optional<int64_t> jsonInteger(const nlohmann::json& value)
{
    // In this library is_number_integer is also true for unsigned values, hence the second test;
    // non-negative literals are parsed as unsigned and take the next branch. So -5 is handled
    // here, 5 below, and 9223372036854775808, one above the int64_t maximum, gives nothing.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        // Other writers may spell a whole number as 3.0; a fraction or an out-of-range value is
        // not an integer.
        const double number = value.get<double>();
        // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because
        // it does not fit int64_t, and casting it would be undefined. 3.0 gives 3, 3.5 gives
        // nothing.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0
            && number < 9223372036854775808.0)
            return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

std::string jsonTypeName(const nlohmann::json& value)
{
    return value.type_name();
}

JsonReader::JsonReader(const nlohmann::json& value, std::vector<std::string> codingPath)
    : m_value(value)
    , m_codingPath(std::move(codingPath))
{
    // A value that is not an object is recorded as a failure, not thrown. The typed reads then
    // return empty values without searching it.
    if (!m_value.is_object())
        mismatch(m_codingPath, "an object", m_value);
}

std::vector<std::string> JsonReader::pathTo(std::string_view key) const
{
    auto path = m_codingPath;
    path.emplace_back(key);
    return path;
}

void JsonReader::fail(DecodingError error)
{
    // Only the first error is kept, since later ones may merely follow from it.
    if (!m_error)
        m_error = std::move(error);
}

void JsonReader::mismatch(
    std::vector<std::string> path, std::string_view expected, const nlohmann::json& found)
{
    fail({ DecodingError::Kind::typeMismatch, std::move(path),
        "Expected " + std::string(expected) + " but found " + jsonTypeName(found) + " instead." });
}

bool JsonReader::contains(std::string_view key) const
{
    return m_value.is_object() && m_value.contains(key);
}

bool JsonReader::isNull(std::string_view key) const
{
    return contains(key) && m_value.find(key)->is_null();
}

// Unlike the typed reads, this records no failure and still works after one. An absent member and
// a null one look the same here; contains tells them apart.
const nlohmann::json& JsonReader::member(std::string_view key) const
{
    if (!m_value.is_object())
        return nullJson();
    auto found = m_value.find(key);
    return found == m_value.end() ? nullJson() : *found;
}

// Returns a pointer into the JSON, or null for a member without a usable value. For an optional
// member absence and null are no error, so only failed() tells a permitted gap from a failure.
const nlohmann::json* JsonReader::lookup(std::string_view key, Need need)
{
    if (failed())
        return nullptr;
    auto found = m_value.find(key);
    if (found == m_value.end()) {
        if (need == Need::required)
            fail({ DecodingError::Kind::keyNotFound, m_codingPath,
                "No value associated with key \"" + std::string(key) + "\"." });
        return nullptr;
    }
    if (found->is_null()) {
        if (need == Need::required)
            fail({ DecodingError::Kind::valueNotFound, pathTo(key),
                "Expected a value but found null instead." });
        return nullptr;
    }
    return &*found;
}

// A value the converter refuses is a mismatch even for an optional member: optionalInteger on the
// text "5" returns nothing and also sets the error.
template <typename T, typename Convert>
std::optional<T> JsonReader::read(std::string_view key, Need need, std::string_view expected, Convert convert)
{
    const auto* value = lookup(key, need);
    if (!value)
        return std::nullopt;
    std::optional<T> converted = convert(*value);
    if (!converted)
        mismatch(pathTo(key), expected, *value);
    return converted;
}

namespace {

std::optional<std::string> asString(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

// Integers are accepted and converted, so those beyond 2^53 may be rounded: 9007199254740993
// becomes 9007199254740992.
std::optional<double> asNumber(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    // A literal too large for a double reads as infinity, which a writer would turn into null.
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> asBoolean(const nlohmann::json& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

} // namespace

std::string JsonReader::string(std::string_view key)
{
    // The empty text after a failure looks like a real empty string, just as 0 and false do in the
    // reads below. Check failed() before using the result.
    return read<std::string>(key, Need::required, "a string", asString).value_or(std::string());
}

std::optional<std::string> JsonReader::optionalString(std::string_view key)
{
    return read<std::string>(key, Need::optional, "a string", asString);
}

int64_t JsonReader::integer(std::string_view key)
{
    return read<int64_t>(key, Need::required, "an integer", jsonInteger).value_or(0);
}

std::optional<int64_t> JsonReader::optionalInteger(std::string_view key)
{
    return read<int64_t>(key, Need::optional, "an integer", jsonInteger);
}

double JsonReader::number(std::string_view key)
{
    return read<double>(key, Need::required, "a number", asNumber).value_or(0.0);
}

std::optional<double> JsonReader::optionalNumber(std::string_view key)
{
    return read<double>(key, Need::optional, "a number", asNumber);
}

bool JsonReader::boolean(std::string_view key)
{
    return read<bool>(key, Need::required, "a Boolean", asBoolean).value_or(false);
}

std::optional<bool> JsonReader::optionalBoolean(std::string_view key)
{
    return read<bool>(key, Need::optional, "a Boolean", asBoolean);
}

std::optional<core::Uuid> JsonReader::readUuid(std::string_view key, Need need)
{
    auto text = read<std::string>(key, need, "a string", asString);
    if (!text)
        return std::nullopt;
    // The type was checked by read, so this failure concerns the text's form. It counts for
    // optional members as well: malformed text is an error, not an absent value.
    auto uuid = core::parseUuid(*text);
    if (!uuid)
        fail({ DecodingError::Kind::dataCorrupted, pathTo(key),
            "Attempted to decode UUID from invalid UUID string." });
    return uuid;
}

core::Uuid JsonReader::uuid(std::string_view key)
{
    return readUuid(key, Need::required).value_or(core::Uuid {});
}

std::optional<core::Uuid> JsonReader::optionalUuid(std::string_view key)
{
    return readUuid(key, Need::optional);
}

// All or nothing: [1, 2, "x"] gives an empty vector and an error, not the first two numbers. An
// empty array is valid and gives the same vector without an error.
std::vector<int64_t> JsonReader::integerArray(std::string_view key)
{
    const auto* value = lookup(key, Need::required);
    if (!value)
        return {};
    if (!value->is_array()) {
        mismatch(pathTo(key), "an array", *value);
        return {};
    }
    std::vector<int64_t> result;
    result.reserve(value->size());
    for (size_t index = 0; index < value->size(); ++index) {
        auto element = jsonInteger((*value)[index]);
        if (!element) {
            auto path = pathTo(key);
            // The index goes after the key, so the path leads to the bad element, for example the
            // key followed by "Index 2" for the third one.
            path.push_back("Index " + std::to_string(index));
            mismatch(std::move(path), "an integer", (*value)[index]);
            return {};
        }
        result.push_back(*element);
    }
    return result;
}

// Follows the same all-or-nothing rule. Numbers and nulls are refused, not turned into text.
std::vector<std::string> JsonReader::stringArray(std::string_view key)
{
    const auto* value = lookup(key, Need::required);
    if (!value)
        return {};
    if (!value->is_array()) {
        mismatch(pathTo(key), "an array", *value);
        return {};
    }
    std::vector<std::string> result;
    result.reserve(value->size());
    for (size_t index = 0; index < value->size(); ++index) {
        const auto& element = (*value)[index];
        if (!element.is_string()) {
            auto path = pathTo(key);
            path.push_back("Index " + std::to_string(index));
            mismatch(std::move(path), "a string", element);
            return {};
        }
        result.push_back(element.get<std::string>());
    }
    return result;
}

// The reference points into the JSON given to the reader, or to the shared null after a failure. A
// reader built on the result keeps its own error, so both have to be checked.
const nlohmann::json& JsonReader::object(std::string_view key)
{
    const auto* value = lookup(key, Need::required);
    if (!value)
        return nullJson();
    if (!value->is_object()) {
        mismatch(pathTo(key), "an object", *value);
        return nullJson();
    }
    return *value;
}

} // namespace vidar

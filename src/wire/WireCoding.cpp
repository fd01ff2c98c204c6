#include "wire/WireCoding.h"

#include "wire/WireRules.h"

#include <cmath>
#include <limits>

namespace vidar {

std::optional<nlohmann::json> parseJSONText(std::string_view text)
{
    try {
        auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, /* allow_exceptions */ false);
        if (json.is_discarded())
            return std::nullopt;
        return json;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string dumpJSON(const nlohmann::json& json)
{
    try {
        return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        // Only invalid UTF-8 can make dump throw, and the replace handler takes care of that.
        return "null";
    }
}

namespace wire {

std::string joinPath(std::string_view prefix, std::string_view inner)
{
    std::string path(prefix);
    if (!inner.empty()) {
        if (inner.front() != '[' && !path.empty())
            path += '.';
        path += inner;
    }
    return path;
}

bool readValue(const nlohmann::json& json, std::string& out, WireDecodeError& error)
{
    if (!json.is_string()) {
        error.kind = WireDecodeError::Kind::wrongType;
        return false;
    }
    out = json.get_ref<const std::string&>();
    return true;
}

bool readValue(const nlohmann::json& json, bool& out, WireDecodeError& error)
{
    if (!json.is_boolean()) {
        error.kind = WireDecodeError::Kind::wrongType;
        return false;
    }
    out = json.get<bool>();
    return true;
}

bool readValue(const nlohmann::json& json, std::int64_t& out, WireDecodeError& error)
{
    switch (json.type()) {
    case nlohmann::json::value_t::number_integer:
        out = json.get<std::int64_t>();
        return true;
    case nlohmann::json::value_t::number_unsigned: {
        auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            error.kind = WireDecodeError::Kind::numberOutOfRange;
            return false;
        }
        out = static_cast<std::int64_t>(value);
        return true;
    }
    case nlohmann::json::value_t::number_float: {
        // A number written with a fraction or an exponent (or an integer too long for 64 bits, which the
        // parser keeps as a double) is taken only when it is a whole number that a double holds exactly.
        auto value = json.get<double>();
        constexpr double kExactLimit = 9007199254740992.0; // 2^53
        if (!std::isfinite(value) || value != std::trunc(value) || value < -kExactLimit
            || value > kExactLimit) {
            error.kind = WireDecodeError::Kind::numberOutOfRange;
            return false;
        }
        out = static_cast<std::int64_t>(value);
        return true;
    }
    default:
        error.kind = WireDecodeError::Kind::wrongType;
        return false;
    }
}

bool readValue(const nlohmann::json& json, double& out, WireDecodeError& error)
{
    if (!json.is_number()) {
        error.kind = WireDecodeError::Kind::wrongType;
        return false;
    }
    out = json.get<double>();
    return true;
}

ObjectReader::ObjectReader(const nlohmann::json& json, std::string_view typeName)
    : m_typeName(typeName)
{
    if (json.is_object())
        m_object = &json;
    else
        m_error = WireDecodeError { std::string(typeName), WireDecodeError::Kind::notAnObject, {} };
}

const nlohmann::json* ObjectReader::find(std::string_view key) const
{
    if (!m_object)
        return nullptr;
    auto it = m_object->find(key);
    if (it == m_object->end())
        return nullptr;
    return &*it;
}

void ObjectReader::fail(WireDecodeError::Kind kind, std::string_view key, std::string_view innerPath)
{
    if (!m_error)
        m_error = WireDecodeError { std::string(m_typeName), kind, joinPath(key, innerPath) };
}

} // namespace wire

} // namespace vidar

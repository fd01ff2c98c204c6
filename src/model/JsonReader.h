#pragma once

#include "core/Uuid.h"
#include "model/DecodingError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// Reads the members of one JSON object strictly, for the model's decoders: a required member must
// be present, not null and of its type; an optional member may be absent or null, but when it
// holds a value that value must be of its type. The first failure is kept (with its coding path)
// and later reads return empty values, so a decoder reads every member and checks `failed()` once.
class JsonReader {
public:
    JsonReader(const nlohmann::json& value, std::vector<std::string> codingPath);

    bool failed() const { return m_error.has_value(); }
    const DecodingError& error() const { return *m_error; }
    const std::vector<std::string>& codingPath() const { return m_codingPath; }
    std::vector<std::string> pathTo(std::string_view key) const;
    void fail(DecodingError);

    // Present, null included.
    bool contains(std::string_view key) const;
    bool isNull(std::string_view key) const;
    // The member itself, or null when absent.
    const nlohmann::json& member(std::string_view key) const;

    std::string string(std::string_view key);
    std::optional<std::string> optionalString(std::string_view key);
    int64_t integer(std::string_view key);
    std::optional<int64_t> optionalInteger(std::string_view key);
    double number(std::string_view key);
    std::optional<double> optionalNumber(std::string_view key);
    bool boolean(std::string_view key);
    std::optional<bool> optionalBoolean(std::string_view key);
    core::Uuid uuid(std::string_view key);
    std::optional<core::Uuid> optionalUuid(std::string_view key);
    std::vector<int64_t> integerArray(std::string_view key);
    std::vector<std::string> stringArray(std::string_view key);
    // The member as an object (required); null when it fails.
    const nlohmann::json& object(std::string_view key);

private:
    enum class Need { required, optional };
    const nlohmann::json* lookup(std::string_view key, Need);
    template <typename T, typename Convert>
    std::optional<T> read(std::string_view key, Need, std::string_view expected, Convert);
    std::optional<core::Uuid> readUuid(std::string_view key, Need);
    void mismatch(std::vector<std::string> path, std::string_view expected, const nlohmann::json& found);

    const nlohmann::json& m_value;
    std::vector<std::string> m_codingPath;
    std::optional<DecodingError> m_error;
};

// Readers of single JSON values, shared by the reader above and by arrays.
std::optional<int64_t> jsonInteger(const nlohmann::json&);
std::string jsonTypeName(const nlohmann::json&);

} // namespace vidar

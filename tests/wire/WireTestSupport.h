#pragma once

#include "wire/WireCoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace wiretest {

// The JSON text in the one form our writer produces (keys sorted, no spaces), so that expected bodies can be
// written in any key order and still compare exactly, integers and doubles apart.
inline std::string canonical(std::string_view text)
{
    return vidar::dumpJSON(nlohmann::json::parse(text));
}

// Decodes the text, reporting the failure as a test failure; nothing when it does not decode.
template <vidar::WireDecodable T> std::optional<T> decodes(std::string_view text)
{
    auto result = vidar::decodeWire<T>(text);
    if (!result) {
        ADD_FAILURE() << "did not decode: " << result.error().message();
        return std::nullopt;
    }
    return std::move(*result);
}

// The decoding error of a text that must not decode.
template <vidar::WireDecodable T> std::optional<vidar::WireDecodeError> fails(std::string_view text)
{
    auto result = vidar::decodeWire<T>(text);
    if (result) {
        ADD_FAILURE() << "decoded although it must fail";
        return std::nullopt;
    }
    return result.error();
}

} // namespace wiretest

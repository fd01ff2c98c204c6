#pragma once

#include "wire/WireCoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// One element of a now-status: a catalogue key and the person's own text, carried unchanged.
struct WireNowElement {
    static constexpr std::string_view kTypeName { "WireNowElement" };

    std::string key;
    std::optional<std::string> text {};

    static core::Expected<WireNowElement, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireNowElement&) const = default;
};

// A whole now-status: the activity and four optional elements.
struct WireNowStatus {
    static constexpr std::string_view kTypeName { "WireNowStatus" };

    WireNowElement activity;
    std::optional<WireNowElement> availability {};
    std::optional<WireNowElement> mood {};
    std::optional<WireNowElement> intent {};
    std::optional<WireNowElement> place {};

    static core::Expected<WireNowStatus, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireNowStatus&) const = default;
};

// The answer of PUT /me/now and DELETE /me/now.
struct WireNowOut {
    static constexpr std::string_view kTypeName { "WireNowOut" };

    std::optional<WireNowStatus> nowStatus;
    std::optional<std::string> updatedAt;

    static core::Expected<WireNowOut, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireNowOut&) const = default;
};

} // namespace vidar

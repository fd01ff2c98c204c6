#pragma once

#include "core/JsonError.h"

#include <string>
#include <string_view>

namespace vidar {

// Why a wire message did not decode. It names the requested type, the kind of failure and where it happened
// as a path of the schema's own keys and list indices ("items[2].tags"); it never quotes the input, which
// may hold secrets such as the tokens of a sign-in answer.
struct [[nodiscard]] WireDecodeError {
    // The kinds of core's JSON reader, which reads every member.
    using Kind = core::JsonError::Kind;

    std::string type;
    Kind kind { Kind::wrongType };
    std::string path;

    // The kind in words, followed by " at " and the path when there is one.
    std::string description() const;
    // The type's name, ": " and the description.
    std::string message() const;

    // The reader's failure in decoding `typeName`, its path joined in the schema's terms.
    static WireDecodeError from(std::string_view typeName, const core::JsonError&);

    bool operator==(const WireDecodeError&) const = default;
};

} // namespace vidar

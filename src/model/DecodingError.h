#pragma once

#include "core/JsonError.h"

#include <string>
#include <vector>

namespace vidar {

// Why a stored or received JSON value could not be read as a record: what went wrong, where
// (the keys and array positions leading to the value, e.g. "kind", "together", "partnerName")
// and a sentence for the log.
struct DecodingError {
    enum class Kind {
        // A value of the wrong JSON type, or an object that is not of the expected shape.
        typeMismatch,
        // A required key holds null.
        valueNotFound,
        // A required key is missing.
        keyNotFound,
        // The value has the right type but cannot be used (an invalid identifier, a number out of range).
        dataCorrupted,
    };

    Kind kind { Kind::dataCorrupted };
    std::vector<std::string> codingPath;
    std::string description;

    // The coding path joined with dots, for logs.
    std::string pathText() const
    {
        std::string text;
        for (const auto& component : codingPath) {
            if (!text.empty())
                text += '.';
            text += component;
        }
        return text;
    }

    // The JSON reader's failure in these terms: array positions as "Index 2", a missing key's path ending at
    // the object that lacks it.
    static DecodingError from(const core::JsonError&);

    bool operator==(const DecodingError&) const = default;
};

} // namespace vidar

#pragma once

#include <string>
#include <vector>

namespace core {

// Why a JSON value could not be read as a record: what went wrong and where, as the keys and array positions
// ("[2]") leading from the value read to the failing one. It never quotes the value, which may hold secrets
// such as the tokens of a sign-in answer.
struct JsonError {
    enum class Kind {
        notJSON,
        notAnObject,
        // The key is the last component of the path.
        missingKey,
        nullValue,
        wrongType,
        numberOutOfRange,
        // The right JSON type but not a usable value (an identifier that is not one).
        invalidValue,
        unknownJSON,
        nestingTooDeep,
    };

    Kind kind { Kind::wrongType };
    std::vector<std::string> path {};
    // What the value should have been ("an integer") and the JSON type found ("string"), for log texts;
    // empty where they do not apply.
    std::string expected {};
    std::string found {};

    bool operator==(const JsonError&) const = default;
};

} // namespace core

/*
 * Turns a failure of core's JSON reader into a WireDecodeError and puts it into words. from joins
 * the reader's path, description combines the kind with that path, and message sets the type name
 * in front.
 */
#include "wire/WireDecodeError.h"

#include "wire/WireRules.h"

namespace vidar {

static const char* kindText(WireDecodeError::Kind kind)
{
    switch (kind) {
    case WireDecodeError::Kind::notJSON:
        return "not valid JSON";
    case WireDecodeError::Kind::notAnObject:
        return "not a JSON object";
    case WireDecodeError::Kind::missingKey:
        return "missing key";
    case WireDecodeError::Kind::nullValue:
        return "null in place of a value";
    case WireDecodeError::Kind::wrongType:
        return "value of the wrong type";
    case WireDecodeError::Kind::numberOutOfRange:
        return "number does not fit the type";
    case WireDecodeError::Kind::invalidValue:
        return "invalid value";
    case WireDecodeError::Kind::unknownJSON:
        return "неизвестный JSON";
    case WireDecodeError::Kind::nestingTooDeep:
        return "nesting too deep";
    }
    // Reached only if `kind` holds a value outside the cases above; the switch has no default, so
    // compilers can warn about a kind without a text.
    return "undecodable";
}

std::string WireDecodeError::description() const
{
    std::string text = kindText(kind);
    if (!path.empty())
        text += " at " + path;
    return text;
}

std::string WireDecodeError::message() const
{
    // For example "WireReady: missing key at circleId".
    return type + ": " + description();
}

WireDecodeError WireDecodeError::from(std::string_view typeName, const core::JsonError& error)
{
    std::string path;
    // The components "items", "[2]" and "tags" become "items[2].tags", since joinPath puts no dot
    // before an index.
    for (const auto& component : error.path)
        path = wire::joinPath(path, component);
    return { .type = std::string(typeName), .kind = error.kind, .path = std::move(path) };
}

} // namespace vidar

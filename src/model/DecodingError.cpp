/*
 * Translates a JSON reader's failure into a DecodingError: the path is copied first, then the
 * failure's kind selects the category and the sentence.
 */
#include "model/DecodingError.h"

namespace vidar {

DecodingError DecodingError::from(const core::JsonError& error)
{
    using JsonKind = core::JsonError::Kind;
    DecodingError result;
    for (const auto& component : error.path) {
        // An array position such as "[2]" becomes "Index 2"; the size test leaves a bare "[]" as
        // it is.
        if (component.size() > 2 && component.front() == '[' && component.back() == ']')
            result.codingPath.push_back("Index " + component.substr(1, component.size() - 2));
        else
            result.codingPath.push_back(component);
    }
    switch (error.kind) {
    case JsonKind::missingKey: {
        std::string key;
        // The last path component is the missing key itself, so "kind", "text" becomes the path
        // "kind" and a sentence naming "text". With an empty path the sentence names an empty key.
        if (!result.codingPath.empty()) {
            key = std::move(result.codingPath.back());
            result.codingPath.pop_back();
        }
        result.kind = Kind::keyNotFound;
        result.description = "No value associated with key \"" + key + "\".";
        break;
    }
    case JsonKind::nullValue:
        result.kind = Kind::valueNotFound;
        result.description = "Expected a value but found null instead.";
        break;
    case JsonKind::invalidValue:
        result.kind = Kind::dataCorrupted;
        result.description = "The value is not " + error.expected + ".";
        break;
    // Every other kind counts as a type mismatch.
    default:
        result.kind = Kind::typeMismatch;
        result.description = "Expected " + (error.expected.empty() ? std::string("a value") : error.expected)
            + " but found " + (error.found.empty() ? std::string("something else") : error.found)
            + " instead.";
        break;
    }
    return result;
}

} // namespace vidar

#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The text of one of the program's own JSON files (the history, the profile, the defaults), read as far
// as it can be. Such a file is an array or an object of parts, and each part is read on its own, so damage
// costs only the parts it touches: a file cut short keeps every part before the cut, a stray byte costs
// the part it stands in. Bytes that are not UTF-8 are read as U+FFFD first, so one bad byte in a friend's
// name does not cost the file. Nesting is measured before anything is parsed: a part deeper than
// kMaxDepth is never turned into a value, because every writer and copier of values recurses once per
// level and a hostile file of a hundred thousand levels would overflow the stack; it is only checked to
// be JSON and kept as the text it was written as. Pure.
struct StoredJson {
    // No file of the program nests deeper than a handful of levels; the rest is room for later versions.
    static constexpr int kMaxDepth = 32;

    enum class Shape { empty, array, object, other };

    struct Part {
        // The member's name in an object; empty in an array.
        std::string key {};
        // The part as written (after the UTF-8 repair), from its first character to its last.
        std::string text {};
        // The part read; none when it nests too deep or is not JSON.
        std::optional<nlohmann::json> value {};
        // Deeper than kMaxDepth (counting the file's own array or object) and JSON all the same.
        bool tooDeep { false };
    };

    // What was wrong with the text. Without any of these, and in its expected shape, a file reads exactly
    // as one parse of the whole text would.
    struct Damage {
        bool invalidUtf8 { false };
        // The array or object never closes: the file was cut short.
        bool truncated { false };
        // Text that is not JSON: a part that does not read, or something between or after the parts.
        bool broken { false };
        bool tooDeep { false };
        bool operator==(const Damage&) const = default;
    };

    static StoredJson read(std::string_view bytes);

    // Whether the text is anything but an undamaged array (or object) as `expected`.
    bool damaged(Shape expected) const;
    // What is wrong with it, for a log line ("оборван, содержит байты не в UTF-8"); empty when nothing.
    std::string describe(Shape expected) const;

    Shape shape { Shape::empty };
    // The parts of an array or object, in file order; for `other`, the whole text as one part.
    std::vector<Part> parts {};
    Damage damage {};
};

} // namespace core

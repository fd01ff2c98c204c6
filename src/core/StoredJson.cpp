#include "core/StoredJson.h"

#include "core/Unicode.h"

#include <algorithm>

namespace core {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::optional<nlohmann::json> parsed(std::string_view text)
{
    try {
        auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Whether the text is one JSON value, without building it: the parser keeps its nesting on the heap,
// so this is safe at any depth.
bool isJson(std::string_view text)
{
    try {
        return nlohmann::json::accept(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Walks the text by its structure only: strings with their escapes, brackets and separators. It never
// builds a value, so it is linear and needs no stack however deep the text nests.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return m_text[m_at]; }
    size_t at() const { return m_at; }
    void advance() { ++m_at; }
    std::string_view from(size_t start) const { return m_text.substr(start, m_at - start); }

    void skipSpace()
    {
        while (!atEnd() && isSpace(peek()))
            ++m_at;
    }

    // Past the string that opens here; false when the text ends inside it.
    bool skipString()
    {
        ++m_at;
        while (!atEnd()) {
            const char c = m_text[m_at];
            if (c == '\\') {
                m_at += 2;
                continue;
            }
            ++m_at;
            if (c == '"')
                return true;
        }
        m_at = m_text.size();
        return false;
    }

    // Past one value that starts here; `depth` is how deep it nests (0 for a string or a scalar). False
    // when the text ends inside it; a scalar that runs to the end of the text counts as cut, since more
    // digits may have followed.
    bool skipValue(int& depth)
    {
        depth = 0;
        if (atEnd())
            return false;
        const char first = peek();
        if (first == '"')
            return skipString();
        if (first == '[' || first == '{') {
            int level = 0;
            while (!atEnd()) {
                const char c = peek();
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                if (c == '[' || c == '{') {
                    depth = std::max(depth, ++level);
                } else if (c == ']' || c == '}') {
                    ++m_at;
                    if (--level == 0)
                        return true;
                    continue;
                }
                ++m_at;
            }
            return false;
        }
        while (
            !atEnd() && !isSpace(peek()) && peek() != ',' && peek() != ']' && peek() != '}' && peek() != '"')
            ++m_at;
        return !atEnd();
    }

    // To the next separator or closing bracket of the current level, past anything in between; false
    // when the text ends first.
    bool skipToSeparator()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == ',' || c == ']' || c == '}')
                return true;
            if (c == '"' || c == '[' || c == '{') {
                int ignored = 0;
                if (!skipValue(ignored))
                    return false;
                continue;
            }
            ++m_at;
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_at { 0 };
};

// How far one place of an array or object could be read.
enum class PlaceRead {
    whole,
    // Not read as JSON; the next separator ends it.
    damaged,
    // The text ends inside it.
    textEnds,
};

// The key of an object's place and its colon, the key kept in `part`.
PlaceRead readKey(Scanner& scan, StoredJson::Part& part)
{
    const size_t keyStart = scan.at();
    if (scan.peek() != '"')
        return PlaceRead::damaged;
    if (!scan.skipString())
        return PlaceRead::textEnds;
    auto key = parsed(scan.from(keyStart));
    if (!key || !key->is_string())
        return PlaceRead::damaged;
    part.key = key->get<std::string>();
    scan.skipSpace();
    if (scan.atEnd())
        return PlaceRead::textEnds;
    if (scan.peek() != ':')
        return PlaceRead::damaged;
    scan.advance();
    scan.skipSpace();
    return PlaceRead::whole;
}

// What reading a place's value found: whether the value reads, and whether the text ends after it (or,
// unreadable, inside it).
struct ValueRead {
    bool readable;
    bool textEnds;
};

// The value of a place, its text and parsed value (or its depth) kept in `part`; a value nested too
// deep for the parser is kept as text when it is JSON, and `tooDeep` says so.
ValueRead readValue(Scanner& scan, char close, StoredJson::Part& part, bool& tooDeep)
{
    const size_t start = scan.at();
    int depth = 0;
    if (!scan.skipValue(depth))
        return { .readable = false, .textEnds = true };
    part.text = std::string(scan.from(start));
    scan.skipSpace();
    const bool cut = scan.atEnd();
    // Something other than a separator after the value: the place is damaged as a whole.
    bool readable = cut || scan.peek() == ',' || scan.peek() == close;
    if (readable && 1 + depth > StoredJson::kMaxDepth) {
        part.tooDeep = isJson(part.text);
        readable = part.tooDeep;
        tooDeep |= part.tooDeep;
    } else if (readable) {
        part.value = parsed(part.text);
        readable = part.value.has_value();
    }
    return { .readable = readable, .textEnds = cut };
}

// A lone scalar or string: nothing in it can nest, so the whole text may simply be parsed.
void readScalar(std::string_view text, StoredJson& result)
{
    result.shape = StoredJson::Shape::other;
    StoredJson::Part part { .text = std::string(text) };
    part.value = parsed(part.text);
    result.damage.broken = !part.value;
    result.parts.push_back(std::move(part));
}

// The places of the array or object whose opening bracket the scanner has passed, each one that reads
// into `result`, up to its closing bracket; false when the text ends before it.
bool readPlaces(Scanner& scan, bool object, StoredJson& result)
{
    const char close = object ? '}' : ']';
    bool afterComma = false;
    while (true) {
        scan.skipSpace();
        if (scan.atEnd())
            return false;
        if (scan.peek() == close || scan.peek() == (object ? ']' : '}')) {
            // "[1,]" is not JSON; a wrong closing bracket neither.
            result.damage.broken |= afterComma || scan.peek() != close;
            scan.advance();
            return true;
        }
        if (scan.peek() == ',') {
            // An empty place: "[,1]" or "[1,,2]".
            result.damage.broken = true;
            scan.advance();
            afterComma = true;
            continue;
        }

        StoredJson::Part part;
        const PlaceRead key = object ? readKey(scan, part) : PlaceRead::whole;
        if (key == PlaceRead::textEnds)
            return false;
        bool readable = key == PlaceRead::whole;
        if (readable) {
            const ValueRead value = readValue(scan, close, part, result.damage.tooDeep);
            if (value.textEnds) {
                // The last whole part before the cut still counts.
                if (value.readable)
                    result.parts.push_back(std::move(part));
                return false;
            }
            readable = value.readable;
        }
        if (!readable) {
            result.damage.broken = true;
            if (!scan.skipToSeparator())
                return false;
            if (scan.peek() == ',') {
                scan.advance();
                afterComma = true;
            }
            continue;
        }
        result.parts.push_back(std::move(part));
        afterComma = scan.peek() == ',';
        if (afterComma)
            scan.advance();
    }
}

} // namespace

StoredJson StoredJson::read(std::string_view bytes)
{
    StoredJson result;
    std::string repaired;
    if (!isValidUtf8(bytes)) {
        repaired = sanitizedUtf8(bytes);
        bytes = repaired;
        result.damage.invalidUtf8 = true;
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);

    Scanner scan(bytes);
    scan.skipSpace();
    if (scan.atEnd())
        return result;
    const char open = scan.peek();
    if (open != '[' && open != '{') {
        readScalar(bytes.substr(scan.at()), result);
        return result;
    }
    const bool object = open == '{';
    result.shape = object ? Shape::object : Shape::array;
    scan.advance();
    if (!readPlaces(scan, object, result)) {
        result.damage.truncated = true;
        return result;
    }
    scan.skipSpace();
    result.damage.broken |= !scan.atEnd();
    return result;
}

bool StoredJson::damaged(Shape expected) const
{
    return shape != expected || damage != Damage {};
}

std::string StoredJson::describe(Shape expected) const
{
    std::vector<std::string> words;
    switch (shape) {
    case Shape::empty:
        words.emplace_back("пуст");
        break;
    case Shape::other:
        words.emplace_back(!parts.empty() && parts.front().value
                ? (expected == Shape::array ? "не массив" : "не объект")
                : "не JSON");
        break;
    case Shape::array:
    case Shape::object:
        if (shape != expected)
            words.emplace_back(expected == Shape::array ? "не массив" : "не объект");
        if (damage.truncated)
            words.emplace_back("оборван");
        if (damage.broken)
            words.emplace_back("повреждён");
        if (damage.tooDeep)
            words.emplace_back("вложен глубже " + std::to_string(kMaxDepth) + " уровней");
        break;
    }
    if (damage.invalidUtf8)
        words.emplace_back("содержит байты не в UTF-8");
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

} // namespace core

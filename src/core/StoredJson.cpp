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
        // A lone scalar or string: nothing in it can nest, so the whole text may simply be parsed.
        result.shape = Shape::other;
        Part part { .text = std::string(bytes.substr(scan.at())) };
        part.value = parsed(part.text);
        result.damage.broken = !part.value;
        result.parts.push_back(std::move(part));
        return result;
    }
    const bool object = open == '{';
    const char close = object ? '}' : ']';
    result.shape = object ? Shape::object : Shape::array;
    scan.advance();

    bool afterComma = false;
    bool closed = false;
    while (true) {
        scan.skipSpace();
        if (scan.atEnd())
            break;
        if (scan.peek() == close || scan.peek() == (object ? ']' : '}')) {
            // "[1,]" is not JSON; a wrong closing bracket neither.
            result.damage.broken |= afterComma || scan.peek() != close;
            scan.advance();
            closed = true;
            break;
        }
        if (scan.peek() == ',') {
            // An empty place: "[,1]" or "[1,,2]".
            result.damage.broken = true;
            scan.advance();
            afterComma = true;
            continue;
        }

        Part part;
        bool readable = true;
        if (object) {
            const size_t keyStart = scan.at();
            if (scan.peek() != '"') {
                readable = false;
            } else if (!scan.skipString()) {
                break;
            } else if (auto key = parsed(scan.from(keyStart)); key && key->is_string()) {
                part.key = key->get<std::string>();
                scan.skipSpace();
                if (scan.atEnd())
                    break;
                if (scan.peek() == ':') {
                    scan.advance();
                    scan.skipSpace();
                } else {
                    readable = false;
                }
            } else {
                readable = false;
            }
        }
        if (readable) {
            const size_t start = scan.at();
            int depth = 0;
            if (!scan.skipValue(depth))
                break;
            part.text = std::string(scan.from(start));
            scan.skipSpace();
            const bool cut = scan.atEnd();
            // Something other than a separator after the value: the place is damaged as a whole.
            readable = cut || scan.peek() == ',' || scan.peek() == close;
            if (readable && 1 + depth > kMaxDepth) {
                part.tooDeep = isJson(part.text);
                readable = part.tooDeep;
                result.damage.tooDeep |= part.tooDeep;
            } else if (readable) {
                part.value = parsed(part.text);
                readable = part.value.has_value();
            }
            if (cut) {
                // The last whole part before the cut still counts.
                if (readable)
                    result.parts.push_back(std::move(part));
                break;
            }
        }
        if (!readable) {
            result.damage.broken = true;
            if (!scan.skipToSeparator())
                break;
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
    if (!closed) {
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

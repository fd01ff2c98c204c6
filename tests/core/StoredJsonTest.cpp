/*
 * Reads JSON text that may be cut short, corrupted or nested too deeply, and checks what is
 * salvaged. StoredJson::read splits the outermost array or object into parts, each with its text
 * and, if it could be built, its value, and records the kinds of damage separately. A caller can
 * thus keep the good parts and still learn that something was lost. describe and damaged then
 * judge the document against the shape the caller expected.
 */
#include "core/StoredJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using core::StoredJson;
using Shape = StoredJson::Shape;
using Damage = StoredJson::Damage;
using nlohmann::json;

// nested(2) gives "[[1]]"; the inner text does not count as a level.
std::string nested(size_t levels, std::string_view inside = "1")
{
    return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
}

// The parts that read, as values; a part kept as text only (too deep) shows as the string "deep".
std::vector<json> values(const StoredJson& document)
{
    std::vector<json> result;
    for (const auto& part : document.parts)
        result.push_back(part.value ? *part.value : json("deep"));
    return result;
}

TEST(StoredJson, ReadsWhatStillReadsAndSaysWhatWasWrong)
{
    struct Case {
        const char* name;
        std::string text;
        Shape shape;
        std::vector<json> parts;
        Damage damage;
    };
    // Damage costs only the part it touches: parts after a broken one are still read, while a cut
    // drops the unfinished last one. A bad byte costs no part, as it is replaced by U+FFFD. For
    // depth the outer array counts too, so kMaxDepth - 1 inner levels are just allowed. Depth does
    // not excuse bad syntax: the deep text with an x inside is broken and gives no part. In the
    // "not JSON" row "deep" only marks a part without a value, since tooDeep is not set there.
    const Case cases[] = {
        { "whole", R"([{"a":1}, "x" , [2,{"b":"]"}], null])", Shape::array,
            { json { { "a", 1 } }, "x", json::parse(R"([2,{"b":"]"}])"), nullptr }, {} },
        { "whole with a byte-order mark", "\xEF\xBB\xBF[1]", Shape::array, { 1 }, {} },
        { "empty array", " [ ] ", Shape::array, {}, {} },
        { "empty", "", Shape::empty, {}, {} },
        { "white space only", " \n\t", Shape::empty, {}, {} },
        { "cut inside a part", R"([{"a":1},{"b":2},{"c":)", Shape::array,
            { json { { "a", 1 } }, json { { "b", 2 } } }, { .truncated = true } },
        { "cut after a whole part", R"([{"a":1},{"b":2})", Shape::array,
            { json { { "a", 1 } }, json { { "b", 2 } } }, { .truncated = true } },
        // More digits may have followed.
        { "cut inside a number", "[1, 23", Shape::array, { 1 }, { .truncated = true } },
        { "cut inside a string", R"([1, "ab)", Shape::array, { 1 }, { .truncated = true } },
        { "a broken part in the middle", R"([{"a":1}, {"b":2 x}, {"c":3}])", Shape::array,
            { json { { "a", 1 } }, json { { "c", 3 } } }, { .broken = true } },
        { "a stray comma", "[1,,2]", Shape::array, { 1, 2 }, { .broken = true } },
        { "a trailing comma", "[1,2,]", Shape::array, { 1, 2 }, { .broken = true } },
        { "text after the end", "[1] x", Shape::array, { 1 }, { .broken = true } },
        { "a bad byte in a string", "[\"a\xFF\", 2]", Shape::array, { "a\uFFFD", 2 },
            { .invalidUtf8 = true } },
        { "too deep", "[1, " + nested(40) + ", 2]", Shape::array, { 1, "deep", 2 }, { .tooDeep = true } },
        { "just deep enough", "[" + nested(StoredJson::kMaxDepth - 1) + "]", Shape::array,
            { json::parse(nested(StoredJson::kMaxDepth - 1)) }, {} },
        { "deep and not JSON", "[1, " + std::string(40, '[') + "x" + std::string(40, ']') + "]", Shape::array,
            { 1 }, { .broken = true } },
        { "an object", R"({"a": {"b": [1]}, "c\u0041": true})", Shape::object,
            { json { { "b", { 1 } } }, true }, {} },
        { "an object cut short", R"({"a": 1, "b": tr)", Shape::object, { 1 }, { .truncated = true } },
        { "an object with a bad member", R"({"a": 1, b: 2, "c": 3})", Shape::object, { 1, 3 },
            { .broken = true } },
        { "a string", R"("[]")", Shape::other, { "[]" }, {} },
        { "not JSON", "not json", Shape::other, { "deep" }, { .broken = true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = StoredJson::read(c.text);
        EXPECT_EQ(document.shape, c.shape);
        EXPECT_EQ(values(document), c.parts);
        EXPECT_EQ(document.damage, c.damage);
    }
}

TEST(StoredJson, ObjectMembersKeepTheirNamesAndDeepPartsTheirText)
{
    const std::string deep = nested(50);
    const auto document = StoredJson::read("{\"a\\u0062\": 1,\n \"deep\": " + deep + "}");
    ASSERT_EQ(document.parts.size(), 2u);
    EXPECT_EQ(document.parts[0].key, "ab");
    EXPECT_EQ(document.parts[1].key, "deep");
    EXPECT_TRUE(document.parts[1].tooDeep);
    EXPECT_EQ(document.parts[1].value, std::nullopt);
    // Exactly the value's own characters, without the space before it or the closing brace after
    // it, so it can be written back unchanged.
    EXPECT_EQ(document.parts[1].text, deep);
}

TEST(StoredJson, AHundredThousandLevelsAreMeasuredNotBuilt)
{
    // Building this value, or writing it, would recurse a hundred thousand times.
    const std::string deep = nested(100'000, R"({"x":"]"})");
    // The bracket inside the innermost string must not be counted as closing a level. The deep
    // part is 100,000 + 9 + 100,000 = 200,009 characters, all of which must be kept, and the
    // object after it must still be found.
    const auto document = StoredJson::read("[" + deep + ", {\"ok\": true}]");
    ASSERT_EQ(document.parts.size(), 2u);
    EXPECT_TRUE(document.parts[0].tooDeep);
    EXPECT_EQ(document.parts[0].text.size(), deep.size());
    EXPECT_EQ(document.parts[1].value, (json { { "ok", true } }));
    // Cut short, it is damage and not a part.
    const auto cut = StoredJson::read("[{\"ok\": 1}, " + deep.substr(0, deep.size() / 2));
    // Half of 200,009 is 100,004, so the cut falls right after the innermost key "x". The
    // unfinished part is dropped and sets truncated alone, not tooDeep.
    EXPECT_EQ(values(cut), (std::vector<json> { json { { "ok", 1 } } }));
    EXPECT_EQ(cut.damage, (Damage { .truncated = true }));
}

TEST(StoredJson, DescribesTheDamageForTheExpectedShape)
{
    struct Case {
        std::string text;
        Shape expected;
        std::string description;
    };
    // The same "{}" is fine where an object is expected and damage where an array is. Several
    // kinds of damage are joined by commas: in the last row the text ends early, and \xC3
    // announces a second byte but is followed by a quote.
    const Case cases[] = {
        { "[1]", Shape::array, "" },
        { "{}", Shape::object, "" },
        { "", Shape::array, "пуст" },
        { "nope", Shape::object, "не JSON" },
        { "3", Shape::object, "не объект" },
        { "{}", Shape::array, "не массив" },
        { "[1", Shape::array, "оборван" },
        { "[1 2]", Shape::array, "повреждён" },
        { "[" + nested(40) + "]", Shape::array, "вложен глубже 32 уровней" },
        { "[\"\xC3\", 1", Shape::array, "оборван, содержит байты не в UTF-8" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const auto document = StoredJson::read(c.text);
        EXPECT_EQ(document.describe(c.expected), c.description);
        // The two answers must agree: an empty description means undamaged, and anything else
        // means damaged.
        EXPECT_EQ(document.damaged(c.expected), !c.description.empty());
    }
}

} // namespace

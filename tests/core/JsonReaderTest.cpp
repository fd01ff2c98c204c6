#include "core/JsonReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using core::JsonError;
using core::JsonReader;
using Kind = core::JsonError::Kind;
using json = nlohmann::json;

TEST(JsonReader, IntegersAreExactAndWholeDoublesOnlyWithinTwoToTheFiftyThird)
{
    struct Case {
        const char* text;
        std::optional<int64_t> value;
        Kind kind;
    };
    const Case cases[] = {
        { "7", 7, {} },
        { "-7", -7, {} },
        { "9223372036854775807", std::numeric_limits<int64_t>::max(), {} },
        { "-9223372036854775808", std::numeric_limits<int64_t>::min(), {} },
        { "9223372036854775808", std::nullopt, Kind::numberOutOfRange },
        { "2.0", 2, {} },
        { "-0.0", 0, {} },
        { "1e3", 1000, {} },
        { "9007199254740992.0", 9007199254740992, {} },
        { "-9007199254740992.0", -9007199254740992, {} },
        { "9007199254740994.0", std::nullopt, Kind::numberOutOfRange },
        { "1e17", std::nullopt, Kind::numberOutOfRange },
        { "4611686018427387904.0", std::nullopt, Kind::numberOutOfRange },
        { "1e19", std::nullopt, Kind::numberOutOfRange },
        { "1.5", std::nullopt, Kind::numberOutOfRange },
        { "\"7\"", std::nullopt, Kind::wrongType },
        { "true", std::nullopt, Kind::wrongType },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t out = 0;
        JsonError error;
        const bool read = core::readJsonValue(json::parse(c.text), out, error);
        EXPECT_EQ(read, c.value.has_value());
        if (c.value)
            EXPECT_EQ(out, *c.value);
        else
            EXPECT_EQ(error.kind, c.kind);
    }
}

TEST(JsonReader, NumbersMustBeFinite)
{
    double out = 0;
    JsonError error;
    EXPECT_TRUE(core::readJsonValue(json(2.5), out, error));
    EXPECT_EQ(out, 2.5);
    EXPECT_TRUE(core::readJsonValue(json(3), out, error));
    EXPECT_EQ(out, 3.0);
    EXPECT_FALSE(core::readJsonValue(json(std::numeric_limits<double>::infinity()), out, error));
    EXPECT_FALSE(core::readJsonValue(json(std::nan("")), out, error));
    EXPECT_FALSE(core::readJsonValue(json("2.5"), out, error));
    EXPECT_EQ(error.kind, Kind::wrongType);
}

TEST(JsonReader, RequiredOptionalAndTheFirstFailureWithItsPath)
{
    const auto value = json::parse(R"({"name": "Аня", "age": 30, "note": null, "id": "not-a-uuid",
        "tags": ["a", 3], "nested": {"x": 1}})");
    {
        JsonReader reader(value, { "Index 4" });
        EXPECT_EQ(reader.required<std::string>("name"), "Аня");
        EXPECT_EQ(reader.optional<int64_t>("age"), 30);
        EXPECT_EQ(reader.optional<std::string>("note"), std::nullopt);
        EXPECT_EQ(reader.optional<std::string>("absent"), std::nullopt);
        EXPECT_TRUE(reader.contains("note"));
        EXPECT_TRUE(reader.isNull("note"));
        EXPECT_FALSE(reader.contains("absent"));
        EXPECT_EQ(reader.object("nested"), json::parse(R"({"x": 1})"));
        EXPECT_FALSE(reader.failed());
    }
    struct Case {
        const char* name;
        std::function<void(JsonReader&)> read;
        JsonError error;
    };
    const Case cases[] = {
        { "missing", [](JsonReader& r) { (void)r.required<std::string>("absent"); },
            { .kind = Kind::missingKey, .path = { "Index 4", "absent" } } },
        { "null", [](JsonReader& r) { (void)r.required<std::string>("note"); },
            { .kind = Kind::nullValue, .path = { "Index 4", "note" } } },
        { "wrong type", [](JsonReader& r) { (void)r.optional<std::string>("age"); },
            { .kind = Kind::wrongType,
                .path = { "Index 4", "age" },
                .expected = "a string",
                .found = "number" } },
        { "invalid identifier", [](JsonReader& r) { (void)r.required<core::Uuid>("id"); },
            { .kind = Kind::invalidValue,
                .path = { "Index 4", "id" },
                .expected = "a UUID string",
                .found = "string" } },
        { "array element", [](JsonReader& r) { (void)r.required<std::vector<std::string>>("tags"); },
            { .kind = Kind::wrongType,
                .path = { "Index 4", "tags", "[1]" },
                .expected = "a string",
                .found = "number" } },
        { "not an object", [](JsonReader& r) { (void)r.object("name"); },
            { .kind = Kind::wrongType,
                .path = { "Index 4", "name" },
                .expected = "an object",
                .found = "string" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonReader reader(value, { "Index 4" });
        c.read(reader);
        ASSERT_TRUE(reader.failed());
        EXPECT_EQ(reader.error(), c.error);
        // Later reads give defaults and keep the first failure.
        EXPECT_EQ(reader.required<std::string>("name"), "");
        EXPECT_EQ(reader.error(), c.error);
        const core::Expected<int, JsonError> failure = core::Unexpected<JsonError>(c.error);
        EXPECT_EQ(reader.finish(1), failure);
    }
}

TEST(JsonReader, AValueThatIsNotAnObjectFailsAtOnce)
{
    const auto array = json::array();
    JsonReader reader(array, { "kind" });
    ASSERT_TRUE(reader.failed());
    EXPECT_EQ(reader.error(),
        (JsonError {
            .kind = Kind::notAnObject, .path = { "kind" }, .expected = "an object", .found = "array" }));
    EXPECT_EQ(reader.find("x"), nullptr);
}

TEST(JsonReader, NullArrayElementsFail)
{
    const auto value = json::parse(R"({"ids": [1, null]})");
    JsonReader reader(value);
    EXPECT_TRUE(reader.required<std::vector<int64_t>>("ids").empty());
    EXPECT_EQ(reader.error(), (JsonError { .kind = Kind::nullValue, .path = { "ids", "[1]" } }));
}

} // namespace

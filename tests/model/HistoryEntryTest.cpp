/*
 * Exercises the JSON form of history entries in both directions, along with the texts and flags
 * derived from them. A fixture file and the hand-built list from `everyKind()` describe the same
 * entries, so reading and writing are each checked against an independent source. The failure
 * tests start from `baseObject()`, change one key and compare the result with `baseEntry()` or
 * with the expected decoding error. Those two helpers must therefore describe the same entry. The
 * remaining tests cover glyphs, classification, equality, room titles and durations.
 */
#include "model/HistoryEntry.h"

#include "core/AtomicFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace history_entry_test {

using vidar::Date;
using vidar::DecodingError;
using vidar::HistoryEntry;
using Kind = HistoryEntry::Kind;
using nlohmann::json;

// Dereferences the parse result unchecked, so it is meant for literals that are known to parse.
core::Uuid uuid(const char* text)
{
    return *core::parseUuid(text);
}

core::Uuid numbered(int n)
{
    // A UUID is 36 characters long, plus the terminating zero. The number is written in
    // hexadecimal, so `numbered(10)` ends in `00000000000A`.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", n);
    return uuid(text);
}

json fixture(const char* name)
{
    // A file that cannot be read fails the expectation, but the helper still returns JSON null.
    // Null has size 0, so the callers' size assertion then stops the test before any element is
    // indexed.
    auto contents = core::AtomicFile::read(std::filesystem::path(VIDAR_TEST_DATA) / name);
    EXPECT_TRUE(contents.has_value()) << name;
    return json::parse(contents.value_or("null"));
}

// The entries of history-every-kind.json, one per kind (two for kinds with optional values).
std::vector<HistoryEntry> everyKind()
{
    // Fills only what the entries have in common; `performed` is set to true because that is not
    // the member's default. Read marks and sequence numbers are added to single entries below.
    auto entry = [](int n, double ts, int64_t slot, std::string name, bool mine, Kind kind) {
        return HistoryEntry { .id = numbered(n),
            .ts = Date { ts },
            .friendIndex = slot,
            .name = std::move(name),
            .mine = mine,
            .kind = std::move(kind),
            .performed = true };
    };
    std::vector<HistoryEntry> entries {
        HistoryEntry { .id = numbered(1),
            .ts = Date { 737000000.25 },
            .friendIndex = 0,
            .name = "Аня",
            .kind = Kind::gesture("\U0001F44B", "привет"),
            .friendUserId = uuid("7A1B2C3D-0000-4000-8000-00000000AAAA"),
            .seq = 41,
            .gestureRaw = "wave",
            .performed = false },
        entry(2, 737000010, 1, "Боря", true, Kind::bubble("Кофе?")),
        entry(3, 737000020, 2, "Вика", false, Kind::reaction("\u2764\uFE0F")),
        entry(4, 737000030, 3, "Гоша", false, Kind::appeared()),
        entry(5, 737000040, 4, "Даша", true, Kind::together(4, "Даша", "study")),
        entry(6, 737000050, 4, "Даша", true, Kind::together(4, "Даша")),
        entry(7, 737000060, -1, "", true, Kind::room("созвон", { 5, 0, 7 }, { "ты", "Аня", "Лёша" }, 65)),
        entry(8, 737000070, -1, "", false, Kind::room(std::nullopt, {}, {})),
        entry(9, 737000080, 6, "Женя", false, Kind::togetherInvite("coffee_break")),
        entry(10, 737000090, 7, "Зоя", false, Kind::friendRequest("zoya")),
        entry(11, 737000100, 0, "Аня", false, Kind::roomKnock("тишина")),
        entry(12, 737000110, 0, "Аня", false, Kind::roomKnock()),
        entry(13, 737000120, 1, "Боря", false, Kind::statusChanged("\U0001F3AE", "\U0001F3AE Gaming")),
        entry(14, 737000130, 8, "Илья", false, Kind::friendJoined("ilya", true)),
        entry(15, 737000140, -1, "", true, Kind::rewardUnlocked("Coffee Break")),
    };
    // Indices are one less than the entry numbers: these are entries 2, 9 and 15. The last one is
    // read at exactly its own time.
    entries[1].readAt = Date { 737000020.5 };
    entries[8].seq = 42;
    entries[14].readAt = Date { 737000140 };
    return entries;
}

// A valid entry object to take apart.
json baseObject()
{
    return json::parse(
        R"({"id": "00000000-0000-4000-8000-000000000001", "ts": 1000.5, "friend": 2, "name": "Аня",
        "mine": true, "readAt": 1001, "kind": {"bubble": {"text": "hi"}},
        "friendUserId": "7A1B2C3D-0000-4000-8000-00000000AAAA", "seq": 7, "gestureRaw": "wave", "performed": false})");
}

// The decoded counterpart of `baseObject()`. A field changed in one has to be changed in the
// other, or every test that expects a successful decode fails.
HistoryEntry baseEntry()
{
    return HistoryEntry { .id = numbered(1),
        .ts = Date { 1000.5 },
        .friendIndex = 2,
        .name = "Аня",
        .mine = true,
        .readAt = Date { 1001 },
        .kind = Kind::bubble("hi"),
        .friendUserId = uuid("7A1B2C3D-0000-4000-8000-00000000AAAA"),
        .seq = 7,
        .gestureRaw = "wave",
        .performed = false };
}

TEST(HistoryEntry, ReadsEveryKindFromItsOneKeyForm)
{
    const auto document = fixture("history-every-kind.json");
    const auto expected = everyKind();
    // The sizes are asserted before the loop, because a shorter document would otherwise be
    // indexed past its end.
    ASSERT_EQ(document.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].kind.caseName());
        EXPECT_EQ(HistoryEntry::fromJson(document[i]), expected[i]);
    }
}

TEST(HistoryEntry, WritesEveryKindAsTheSameObject)
{
    const auto document = fixture("history-every-kind.json");
    const auto entries = everyKind();
    ASSERT_EQ(document.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].kind.caseName());
        EXPECT_EQ(entries[i].toJson(), document[i]);
        // Goes through text as well, so a value that survives only as an in-memory JSON object,
        // such as a fraction lost in printing, would show up.
        EXPECT_EQ(HistoryEntry::fromJson(json::parse(entries[i].toJson().dump())), entries[i]);
    }
}

// An absent `readAt` and a null one mean different things when read back: absent counts as read at
// `ts`, null as unread. An unread entry therefore has to write the null explicitly, while the
// other optional fields can simply be left out.
TEST(HistoryEntry, WritesOptionalKeysOnlyWhenPresentButReadAtAlways)
{
    const auto object
        = HistoryEntry { .id = numbered(1), .ts = Date { 5 }, .kind = Kind::appeared() }.toJson();
    EXPECT_FALSE(object.contains("friendUserId"));
    EXPECT_FALSE(object.contains("seq"));
    EXPECT_FALSE(object.contains("gestureRaw"));
    EXPECT_EQ(object.at("readAt"), nullptr);
    EXPECT_EQ(object.at("mine"), false);
    // A freshly built entry is not performed, yet an object without the key decodes as performed.
    // Writing the key every time is what keeps a false value across a round trip.
    EXPECT_EQ(object.at("performed"), false);
    EXPECT_EQ(object.at("id"), "00000000-0000-4000-8000-000000000001");
}

TEST(HistoryEntry, MissingAndNullKeysTakeTheirDefaults)
{
    // `expect` edits the expected entry rather than the input, so each case states only how the
    // result differs from `baseEntry()`.
    struct Case {
        const char* name;
        const char* key;
        bool null; // set to null rather than removed
        std::function<void(HistoryEntry&)> expect;
    };
    const Case cases[] = {
        { "missing mine", "mine", false, [](HistoryEntry& e) { e.mine = false; } },
        { "null mine", "mine", true, [](HistoryEntry& e) { e.mine = false; } },
        { "missing performed", "performed", false, [](HistoryEntry& e) { e.performed = true; } },
        { "null performed", "performed", true, [](HistoryEntry& e) { e.performed = true; } },
        { "missing readAt reads as read at ts", "readAt", false, [](HistoryEntry& e) { e.readAt = e.ts; } },
        { "null readAt is unread", "readAt", true, [](HistoryEntry& e) { e.readAt.reset(); } },
        { "missing friendUserId", "friendUserId", false, [](HistoryEntry& e) { e.friendUserId.reset(); } },
        { "null friendUserId", "friendUserId", true, [](HistoryEntry& e) { e.friendUserId.reset(); } },
        { "missing seq", "seq", false, [](HistoryEntry& e) { e.seq.reset(); } },
        { "null seq", "seq", true, [](HistoryEntry& e) { e.seq.reset(); } },
        { "missing gestureRaw", "gestureRaw", false, [](HistoryEntry& e) { e.gestureRaw.reset(); } },
        { "null gestureRaw", "gestureRaw", true, [](HistoryEntry& e) { e.gestureRaw.reset(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = baseObject();
        if (c.null)
            object[c.key] = nullptr;
        else
            object.erase(c.key);
        // For the missing `readAt` the lambda copies `ts`, so the expected mark is 1000.5 and not
        // the 1001 of the base entry.
        auto expected = baseEntry();
        c.expect(expected);
        EXPECT_EQ(HistoryEntry::fromJson(object), expected);
    }
}

// Decoding the same object twice gives two different ids, so an entry stored without an id cannot
// be matched by id across separate loads.
TEST(HistoryEntry, MissingOrNullIdGivesANewIdentifierEachTime)
{
    for (bool null : { false, true }) {
        SCOPED_TRACE(null ? "null" : "missing");
        auto object = baseObject();
        if (null)
            object["id"] = nullptr;
        else
            object.erase("id");
        auto first = HistoryEntry::fromJson(object);
        auto second = HistoryEntry::fromJson(object);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->id, second->id);
        // Puts the known id back so that all the other fields can be compared in one go.
        first->id = numbered(1);
        EXPECT_EQ(*first, baseEntry());
    }
}

// These four keys have no default. The error tells the two situations apart: an absent key gives
// `keyNotFound`, a null value gives `valueNotFound`.
TEST(HistoryEntry, RequiredKeysMissingOrNullFailTheEntry)
{
    for (const char* key : { "ts", "friend", "name", "kind" }) {
        for (bool null : { false, true }) {
            SCOPED_TRACE(std::string(key) + (null ? " null" : " missing"));
            auto object = baseObject();
            if (null)
                object[key] = nullptr;
            else
                object.erase(key);
            auto decoded = HistoryEntry::fromJson(object);
            ASSERT_FALSE(decoded.has_value());
            EXPECT_EQ(decoded.error().kind,
                null ? DecodingError::Kind::valueNotFound : DecodingError::Kind::keyNotFound);
        }
    }
}

// A key that is optional may be missing or null, but once it holds a value of the wrong type the
// entry fails instead of falling back to the default. Text that is not a UUID counts as corrupted
// data, since its JSON type is right.
TEST(HistoryEntry, PresentKeysOfTheWrongTypeFailTheEntry)
{
    using ErrorKind = DecodingError::Kind;
    struct Case {
        const char* key;
        json value;
        ErrorKind kind;
    };
    // The integer limits are covered from both sides: 18446744073709551615 does not fit a signed
    // 64-bit value, and 9007199254740994.0 is just above 2^53, beyond which a double no longer
    // represents every whole number.
    const Case cases[] = {
        { "id", 5, ErrorKind::typeMismatch },
        { "id", "not-a-uuid", ErrorKind::dataCorrupted },
        { "ts", "1000", ErrorKind::typeMismatch },
        { "ts", std::numeric_limits<double>::infinity(), ErrorKind::typeMismatch },
        { "friend", 1.5, ErrorKind::typeMismatch },
        { "friend", "2", ErrorKind::typeMismatch },
        { "friend", 18446744073709551615ull, ErrorKind::typeMismatch },
        { "name", 3, ErrorKind::typeMismatch },
        { "mine", "true", ErrorKind::typeMismatch },
        { "mine", 1, ErrorKind::typeMismatch },
        { "readAt", "yesterday", ErrorKind::typeMismatch },
        { "kind", json::array(), ErrorKind::typeMismatch },
        { "kind", "bubble", ErrorKind::typeMismatch },
        { "friendUserId", "7A1B2C3D", ErrorKind::dataCorrupted },
        { "friendUserId", 7, ErrorKind::typeMismatch },
        { "seq", "7", ErrorKind::typeMismatch },
        { "seq", 7.5, ErrorKind::typeMismatch },
        // A whole number written as a double counts only where a double is exact, as on the wire.
        { "seq", 1e17, ErrorKind::typeMismatch },
        { "friend", 9007199254740994.0, ErrorKind::typeMismatch },
        { "gestureRaw", 1, ErrorKind::typeMismatch },
        { "performed", "yes", ErrorKind::typeMismatch },
    };
    for (const auto& c : cases) {
        // JSON has no infinity, so `dump()` prints that case as `ts = null` in the trace although
        // the value under test is a number.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        auto object = baseObject();
        object[c.key] = c.value;
        auto decoded = HistoryEntry::fromJson(object);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, c.kind);
        // Only the first path element is compared: it names the key of the entry where decoding
        // failed.
        EXPECT_EQ(decoded.error().codingPath.front(), c.key);
    }
}

// A number such as 2.0 has no fraction and is small enough to be exact, so it is accepted where
// 1.5 is refused.
TEST(HistoryEntry, WholeNumbersWrittenAsFloatsStillReadAsIntegers)
{
    auto object = baseObject();
    object["friend"] = 2.0;
    object["seq"] = 7.0;
    EXPECT_EQ(HistoryEntry::fromJson(object), baseEntry());
}

TEST(HistoryEntry, UnknownKeysAreIgnored)
{
    auto object = baseObject();
    object["colour"] = "blue";
    // Unknown keys are tolerated inside the kind's own object too, not just at the top level of
    // the entry.
    object["kind"]["bubble"]["font"] = "big";
    EXPECT_EQ(HistoryEntry::fromJson(object), baseEntry());
}

// Only known case names are counted. An unknown key beside a known one is harmless, but an unknown
// key alone leaves a count of zero and fails with the same error as two known keys.
TEST(HistoryEntry, TheKindMustHoldExactlyOneCaseKey)
{
    const char* invalidCount = "Invalid number of keys found, expected one.";
    struct Case {
        const char* name;
        const char* kind;
        std::optional<Kind> decoded;
    };
    const Case cases[] = {
        { "one case key plus an unknown key", R"({"bubble": {"text": "hi"}, "sticker": {}})",
            Kind::bubble("hi") },
        { "two case keys", R"({"bubble": {"text": "hi"}, "appeared": {}})", std::nullopt },
        { "only an unknown key", R"({"sticker": {}})", std::nullopt },
        { "empty object", R"({})", std::nullopt },
        { "case names are exact", R"({"Bubble": {"text": "hi"}})", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = baseObject();
        object["kind"] = json::parse(c.kind);
        auto decoded = HistoryEntry::fromJson(object);
        if (c.decoded) {
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->kind, *c.decoded);
            continue;
        }
        ASSERT_FALSE(decoded.has_value());
        // Compares the whole error, so the path stops at `kind` and the message has to match word
        // for word.
        EXPECT_EQ(
            decoded.error(), (DecodingError { DecodingError::Kind::typeMismatch, { "kind" }, invalidCount }));
    }
}

// The path shows where decoding stopped. A missing key is reported at the object that lacks it,
// for instance `kind`, `together`; a null or mistyped value is reported one step deeper, with its
// own key. Array elements appear as `Index 1`, counted from zero.
TEST(HistoryEntry, InnerValuesOfTheKind)
{
    struct Case {
        const char* name;
        const char* kind;
        std::optional<Kind> decoded;
        // Stays empty for the cases that decode, where it is not looked at.
        std::vector<std::string> failurePath;
    };
    const Case cases[] = {
        { "appeared with null", R"({"appeared": null})", std::nullopt, { "kind", "appeared" } },
        { "appeared with a number", R"({"appeared": 1})", std::nullopt, { "kind", "appeared" } },
        { "bubble with a string", R"({"bubble": "hi"})", std::nullopt, { "kind", "bubble" } },
        { "together without partnerName", R"({"together": {"partner": 1}})", std::nullopt,
            { "kind", "together" } },
        { "together with null partnerName", R"({"together": {"partner": 1, "partnerName": null}})",
            std::nullopt, { "kind", "together", "partnerName" } },
        { "together with null activity",
            R"({"together": {"partner": 1, "partnerName": "A", "activity": null}})", Kind::together(1, "A"),
            {} },
        { "together activity of the wrong type",
            R"({"together": {"partner": 1, "partnerName": "A", "activity": 3}})", std::nullopt,
            { "kind", "together", "activity" } },
        { "room with null topic and minutes",
            R"({"room": {"topic": null, "members": [1], "names": ["A"], "minutes": null}})",
            Kind::room(std::nullopt, { 1 }, { "A" }), {} },
        { "room member that is not an integer", R"({"room": {"members": [1, "2"], "names": []}})",
            std::nullopt, { "kind", "room", "members", "Index 1" } },
        { "room without names", R"({"room": {"members": []}})", std::nullopt, { "kind", "room" } },
        { "room knock with an empty object", R"({"roomKnock": {}})", Kind::roomKnock(), {} },
        { "friend joined without viaInvite", R"({"friendJoined": {"handle": "a"}})", std::nullopt,
            { "kind", "friendJoined" } },
        { "friend joined with a text viaInvite", R"({"friendJoined": {"handle": "a", "viaInvite": "yes"}})",
            std::nullopt, { "kind", "friendJoined", "viaInvite" } },
        { "gesture without label", R"({"gesture": {"emoji": "x"}})", std::nullopt, { "kind", "gesture" } },
        { "status changed", R"({"statusChanged": {"emoji": "", "line": ""}})", Kind::statusChanged("", ""),
            {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = baseObject();
        object["kind"] = json::parse(c.kind);
        auto decoded = HistoryEntry::fromJson(object);
        if (c.decoded) {
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->kind, *c.decoded);
            continue;
        }
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().codingPath, c.failurePath);
    }
}

// Optional values inside a kind are left out, not written as null, although the reader accepts
// both. A kind without values still writes an empty object, because its key is what names the
// case.
TEST(HistoryEntry, KindsWithoutOptionalValuesAreWrittenWithoutThem)
{
    EXPECT_EQ(Kind::together(3, "Аня").toJson(),
        json::parse(R"({"together": {"partner": 3, "partnerName": "Аня"}})"));
    EXPECT_EQ(Kind::roomKnock().toJson(), json::parse(R"({"roomKnock": {}})"));
    EXPECT_EQ(Kind::appeared().toJson(), json::parse(R"({"appeared": {}})"));
    EXPECT_EQ(Kind::room(std::nullopt, { 1 }, { "A" }).toJson(),
        json::parse(R"({"room": {"members": [1], "names": ["A"]}})"));
}

TEST(HistoryEntry, GlyphsAndClassification)
{
    struct Case {
        Kind kind;
        std::string glyph;
        bool actionable, roomKnock, ambient;
    };
    // Gestures, reactions and status changes show the emoji they carry; the other kinds have a
    // fixed glyph. A friend request and a friend who joined share the same glyph, but only the
    // request waits for an answer and is actionable.
    const Case cases[] = {
        { Kind::gesture("\U0001F44B", "привет"), "\U0001F44B", false, false, false },
        { Kind::gesture("", "пусто"), "", false, false, false },
        { Kind::bubble("hi"), "\U0001F4AC", false, false, false },
        { Kind::reaction("\U0001F525"), "\U0001F525", false, false, false },
        { Kind::reaction(""), "", false, false, false },
        { Kind::appeared(), "\u2728", false, false, false },
        { Kind::together(1, "A"), "\U0001F91D", false, false, false },
        { Kind::room(std::nullopt, {}, {}), "\U0001F91D", false, false, false },
        { Kind::togetherInvite("study"), "\U0001F91D", true, false, false },
        { Kind::friendRequest("zoya"), "\U0001F44B", true, false, false },
        { Kind::roomKnock(), "\U0001F6AA", true, true, false },
        { Kind::statusChanged("\U0001F3AE", "line"), "\U0001F3AE", false, false, true },
        { Kind::friendJoined("ilya", false), "\U0001F44B", false, false, false },
        { Kind::rewardUnlocked("x"), "\u2615\uFE0F", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.caseName());
        EXPECT_EQ(c.kind.glyph(), c.glyph);
        EXPECT_EQ(c.kind.isActionable(), c.actionable);
        EXPECT_EQ(c.kind.isRoomKnock(), c.roomKnock);
        EXPECT_EQ(c.kind.isAmbient(), c.ambient);
    }
}

TEST(HistoryEntry, EqualityComparesEveryField)
{
    auto a = baseEntry();
    auto b = a;
    EXPECT_EQ(a, b);
    b.readAt.reset();
    EXPECT_NE(a, b);
    // Starts again from `a` each time, so every inequality is caused by a single changed field.
    b = a;
    b.kind = Kind::bubble("hello");
    EXPECT_NE(a, b);
    b = a;
    b.performed = true;
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.isRead());
    b.readAt.reset();
    EXPECT_FALSE(b.isRead());
}

// The last name is joined with "и" and the ones before it with commas; with no names the title
// falls back to "ты".
TEST(HistoryEntry, RoomTitles)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(HistoryEntry::roomTitle({}), "ты");
    EXPECT_EQ(HistoryEntry::roomTitle({ "Аня" }), "Аня");
    EXPECT_EQ(HistoryEntry::roomTitle({ "A", "B" }), "A и B");
    EXPECT_EQ(HistoryEntry::roomTitle({ "A", "B", "C" }), "A, B и C");

    struct Case {
        Names names;
        int64_t keep;
        const char* title;
    };
    // `keep` is how many names stay visible and the rest are counted: five names with 2 kept leave
    // "ещё 3". When `keep` is zero, negative or not below the number of names, the full title is
    // used.
    const Case cases[] = {
        { { "A", "B", "C", "D", "E" }, 2, "A, B и ещё 3" },
        { { "A", "B", "C" }, 1, "A и ещё 2" },
        { { "A", "B", "C" }, 3, "A, B и C" },
        { { "A", "B", "C" }, 5, "A, B и C" },
        { { "A", "B", "C" }, 0, "A, B и C" },
        { { "A", "B", "C" }, -2, "A, B и C" },
        { {}, 2, "ты" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(HistoryEntry::roomTitleShort(c.names, c.keep), c.title);
    }
}

TEST(HistoryEntry, RoomDurations)
{
    // Anything below one minute is shown as one minute. From 60 on the value is split into hours
    // and a remainder, and a remainder of zero is dropped: 125 gives 2 h 5 min, 120 just 2 h.
    const std::pair<int64_t, const char*> cases[] = {
        { 0, "1 мин" },
        { -5, "1 мин" },
        { 1, "1 мин" },
        { 45, "45 мин" },
        { 59, "59 мин" },
        { 60, "1 ч" },
        { 61, "1 ч 1 мин" },
        { 65, "1 ч 5 мин" },
        { 120, "2 ч" },
        { 125, "2 ч 5 мин" },
    };
    for (const auto& [minutes, text] : cases) {
        SCOPED_TRACE(minutes);
        EXPECT_EQ(HistoryEntry::roomDuration(minutes), text);
    }
}

} // namespace history_entry_test

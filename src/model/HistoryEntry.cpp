/*
 * Converts history entries to JSON and back, and forms the glyphs and room texts shown for them.
 * An entry handles its own fields and leaves the nested "kind" object to Kind, which wraps the
 * values of its case under the case name. The variant's index ties both directions together: it
 * picks the name when writing and the decoding branch when reading. On reading, several fields are
 * fetched before failure is tested, so the fetched values count only once that test has passed.
 */
#include "model/HistoryEntry.h"

#include "core/JsonReader.h"

#include <array>

namespace vidar {

namespace {

// Merges several lambdas into one callable whose overloads std::visit chooses from by the type of
// the held case. A visit that lacks an overload for some case does not compile, so a new case has
// to be handled in each visit below.
template <typename... Functions> struct Overloaded : Functions... {
    using Functions::operator()...;
};
template <typename... Functions> Overloaded(Functions...) -> Overloaded<Functions...>;

// The order must match the alternatives of Kind::Value, because caseName() looks names up by the
// variant's index and the switch in fromJson uses the same numbers. "together" is entry 4,
// Together is alternative 4, and case 4 decodes it. An order that differs would write entries
// under the wrong name.
constexpr std::array<std::string_view, 12> kCaseNames { "gesture", "bubble", "reaction", "appeared",
    "together", "room", "togetherInvite", "friendRequest", "roomKnock", "statusChanged", "friendJoined",
    "rewardUnlocked" };

} // namespace

std::string_view HistoryEntry::Kind::caseName() const
{
    return kCaseNames[m_value.index()];
}

bool HistoryEntry::Kind::isActionable() const
{
    return is<TogetherInvite>() || is<FriendRequest>() || is<RoomKnock>();
}

bool HistoryEntry::Kind::isRoomKnock() const
{
    return is<RoomKnock>();
}

bool HistoryEntry::Kind::isAmbient() const
{
    return is<StatusChanged>();
}

std::string HistoryEntry::Kind::glyph() const
{
    // std::visit needs one return type from all the lambdas, hence the std::string around each
    // literal beside the cases that return their own emoji.
    return std::visit(Overloaded {
                          [](const Gesture& gesture) { return gesture.emoji; },
                          [](const Bubble&) { return std::string("\U0001F4AC"); }, // 💬
                          [](const Reaction& reaction) { return reaction.emoji; },
                          [](const Appeared&) { return std::string("\u2728"); }, // ✨
                          [](const Together&) { return std::string("\U0001F91D"); }, // 🤝
                          [](const Room&) { return std::string("\U0001F91D"); }, // 🤝
                          [](const TogetherInvite&) { return std::string("\U0001F91D"); }, // 🤝
                          [](const FriendRequest&) { return std::string("\U0001F44B"); }, // 👋
                          [](const RoomKnock&) { return std::string("\U0001F6AA"); }, // 🚪
                          [](const StatusChanged& status) { return status.emoji; },
                          [](const FriendJoined&) { return std::string("\U0001F44B"); }, // 👋
                          [](const RewardUnlocked&) { return std::string("\u2615\uFE0F"); }, // ☕️
                      },
        m_value);
}

nlohmann::json HistoryEntry::Kind::toJson() const
{
    nlohmann::json inner = nlohmann::json::object();
    // The keys written here are the ones fromJson reads for the same case, so a change on one side
    // needs the same change on the other. Absent optional values are left out instead of written
    // as null, and Appeared leaves the object empty.
    std::visit(Overloaded {
                   [&](const Gesture& gesture) {
                       inner["emoji"] = gesture.emoji;
                       inner["label"] = gesture.label;
                   },
                   [&](const Bubble& bubble) { inner["text"] = bubble.text; },
                   [&](const Reaction& reaction) { inner["emoji"] = reaction.emoji; },
                   [&](const Appeared&) {},
                   [&](const Together& together) {
                       inner["partner"] = together.partner;
                       inner["partnerName"] = together.partnerName;
                       if (together.activity)
                           inner["activity"] = *together.activity;
                   },
                   [&](const Room& room) {
                       if (room.topic)
                           inner["topic"] = *room.topic;
                       // Members and names are stored as two separate arrays; neither writing nor
                       // reading compares their lengths.
                       inner["members"] = room.members;
                       inner["names"] = room.names;
                       if (room.minutes)
                           inner["minutes"] = *room.minutes;
                   },
                   [&](const TogetherInvite& invite) { inner["activity"] = invite.activity; },
                   [&](const FriendRequest& request) { inner["handle"] = request.handle; },
                   [&](const RoomKnock& knock) {
                       if (knock.topic)
                           inner["topic"] = *knock.topic;
                   },
                   [&](const StatusChanged& status) {
                       inner["emoji"] = status.emoji;
                       inner["line"] = status.line;
                   },
                   [&](const FriendJoined& joined) {
                       inner["handle"] = joined.handle;
                       inner["viaInvite"] = joined.viaInvite;
                   },
                   [&](const RewardUnlocked& reward) { inner["title"] = reward.title; },
               },
        m_value);
    nlohmann::json object = nlohmann::json::object();
    // The case name becomes the single outer key, for example {"bubble": {"text": "hi"}}.
    object[std::string(caseName())] = std::move(inner);
    return object;
}

core::Expected<HistoryEntry::Kind, DecodingError> HistoryEntry::Kind::fromJson(
    const nlohmann::json& value, std::vector<std::string> codingPath)
{
    // The path is passed on without a move because the key count error below still needs it.
    core::JsonReader outer(value, codingPath);
    if (outer.failed())
        return core::Unexpected(DecodingError::from(outer.error()));

    // Exactly one key must name a case; unknown keys beside it are ignored.
    std::optional<size_t> found;
    // Counting goes on after the first match so that two case names in one object are noticed:
    // "bubble" beside "reaction" gives 2 and is refused, as is an object with no case name, which
    // gives 0.
    size_t caseKeys = 0;
    for (size_t index = 0; index < kCaseNames.size(); ++index) {
        if (outer.contains(kCaseNames[index])) {
            found = index;
            ++caseKeys;
        }
    }
    if (caseKeys != 1)
        return core::Unexpected(DecodingError { DecodingError::Kind::typeMismatch, std::move(codingPath),
            "Invalid number of keys found, expected one." });

    const std::string_view name = kCaseNames[*found];
    const auto& innerValue = outer.object(name);
    // Tested before innerValue is read, since a failed lookup has no case object to decode.
    if (outer.failed())
        return core::Unexpected(DecodingError::from(outer.error()));
    // The inner reader starts from the path of the case, so an error in a field names the whole
    // way to it, such as "kind", "together", "partnerName".
    core::JsonReader in(innerValue, outer.pathTo(name));

    // Builds the case selected by the index found above. The reads inside do not stop at a
    // failure, so the result may hold unusable values until in.failed() has been tested.
    auto decoded = [&]() -> Value {
        switch (*found) {
        case 0: {
            auto emoji = in.required<std::string>("emoji");
            return Gesture { std::move(emoji), in.required<std::string>("label") };
        }
        case 1:
            return Bubble { in.required<std::string>("text") };
        case 2:
            return Reaction { in.required<std::string>("emoji") };
        case 3:
            return Appeared {};
        case 4: {
            auto partner = in.required<int64_t>("partner");
            auto partnerName = in.required<std::string>("partnerName");
            return Together { partner, std::move(partnerName), in.optional<std::string>("activity") };
        }
        case 5: {
            auto topic = in.optional<std::string>("topic");
            auto members = in.required<std::vector<int64_t>>("members");
            auto names = in.required<std::vector<std::string>>("names");
            return Room { std::move(topic), std::move(members), std::move(names),
                in.optional<int64_t>("minutes") };
        }
        case 6:
            return TogetherInvite { in.required<std::string>("activity") };
        case 7:
            return FriendRequest { in.required<std::string>("handle") };
        case 8:
            return RoomKnock { in.optional<std::string>("topic") };
        case 9: {
            auto emoji = in.required<std::string>("emoji");
            return StatusChanged { std::move(emoji), in.required<std::string>("line") };
        }
        case 10: {
            auto handle = in.required<std::string>("handle");
            return FriendJoined { std::move(handle), in.required<bool>("viaInvite") };
        }
        // Stands for index 11, the last name in the table. A case appended after it would also end
        // up here unless it gets a label of its own.
        default:
            return RewardUnlocked { in.required<std::string>("title") };
        }
    }();
    if (in.failed())
        return core::Unexpected(DecodingError::from(in.error()));
    return Kind(std::move(decoded));
}

nlohmann::json HistoryEntry::toJson() const
{
    // Identifiers are written as uppercase text and dates as plain seconds since the reference
    // date, which is the form fromJson expects.
    nlohmann::json object = nlohmann::json::object();
    object["id"] = core::uppercaseString(id);
    object["ts"] = ts.sinceReferenceDate;
    object["friend"] = friendIndex;
    object["name"] = name;
    object["mine"] = mine;
    // A default-constructed json value is null, which keeps an unread entry distinct from one
    // without the key; fromJson treats the latter as read.
    object["readAt"] = readAt ? nlohmann::json(readAt->sinceReferenceDate) : nlohmann::json();
    object["kind"] = kind.toJson();
    if (friendUserId)
        object["friendUserId"] = core::uppercaseString(*friendUserId);
    if (seq)
        object["seq"] = *seq;
    if (gestureRaw)
        object["gestureRaw"] = *gestureRaw;
    object["performed"] = performed;
    return object;
}

core::Expected<HistoryEntry, DecodingError> HistoryEntry::fromJson(
    const nlohmann::json& value, std::vector<std::string> codingPath)
{
    core::JsonReader reader(value, std::move(codingPath));
    auto id = reader.optional<core::Uuid>("id");
    // Read ahead of "readAt", which falls back to this value when its key is missing.
    const double ts = reader.required<double>("ts");
    const int64_t friendIndex = reader.required<int64_t>("friend");
    auto name = reader.required<std::string>("name");
    const bool mine = reader.optional<bool>("mine").value_or(false);
    // A missing "readAt" comes from files written before read marks existed: read at its own time.
    // An explicit null means unread.
    std::optional<Date> readAt;
    if (!reader.contains("readAt"))
        readAt = Date { ts };
    else if (auto seconds = reader.optional<double>("readAt"))
        readAt = Date { *seconds };
    // Only the reference is taken here; the object is decoded further down, once the entry's own
    // fields are known to be good.
    const auto& kindValue = reader.object("kind");
    auto friendUserId = reader.optional<core::Uuid>("friendUserId");
    auto seq = reader.optional<int64_t>("seq");
    auto gestureRaw = reader.optional<std::string>("gestureRaw");
    // A missing key counts as performed, although the field's default in a newly built entry is
    // false.
    const bool performed = reader.optional<bool>("performed").value_or(true);
    if (reader.failed())
        return core::Unexpected(DecodingError::from(reader.error()));

    // Has its own error result, which is handed on unchanged because its path already begins with
    // that of the entry.
    auto kind = Kind::fromJson(kindValue, reader.pathTo("kind"));
    if (!kind)
        return core::Unexpected(kind.error());

    // An entry stored without an identifier gets a different random one each time it is decoded,
    // so its identity lasts only if the decoded entry is written back.
    return HistoryEntry {
        .id = id ? *id : core::randomUuid(),
        .ts = Date { ts },
        .friendIndex = friendIndex,
        .name = std::move(name),
        .mine = mine,
        .readAt = readAt,
        .kind = std::move(*kind),
        .friendUserId = friendUserId,
        .seq = seq,
        .gestureRaw = std::move(gestureRaw),
        .performed = performed,
    };
}

std::string HistoryEntry::roomTitle(const std::vector<std::string>& names)
{
    if (names.empty())
        return "ты";
    if (names.size() == 1)
        return names.front();
    std::string title;
    // Stops before the last name, which is joined with "и" instead of a comma: for A, B and C the
    // loop yields "A, B" and the return adds " и C".
    for (size_t index = 0; index + 1 < names.size(); ++index) {
        if (index > 0)
            title += ", ";
        title += names[index];
    }
    return title + " и " + names.back();
}

std::string HistoryEntry::roomTitleShort(const std::vector<std::string>& names, int64_t keep)
{
    // With keep 0 the code below would give " и ещё 3" with no name in front. Testing keep first
    // also means that the casts to unsigned types never see a negative number.
    if (keep < 1 || names.size() <= static_cast<uint64_t>(keep))
        return roomTitle(names);
    std::string title;
    for (size_t index = 0; index < static_cast<size_t>(keep); ++index) {
        if (index > 0)
            title += ", ";
        title += names[index];
    }
    // Five names with keep 2 read "A, B и ещё 3".
    return title + " и ещё " + std::to_string(names.size() - static_cast<size_t>(keep));
}

std::string HistoryEntry::roomDuration(int64_t minutes)
{
    // 125 minutes split into 2 hours and a rest of 5, giving "2 ч 5 мин"; 120 leave no rest and
    // give just "2 ч".
    if (minutes >= 60) {
        const int64_t hours = minutes / 60;
        const int64_t rest = minutes % 60;
        if (rest == 0)
            return std::to_string(hours) + " ч";
        return std::to_string(hours) + " ч " + std::to_string(rest) + " мин";
    }
    // Raises zero and negative values to 1, so the text never reads "0 мин".
    return std::to_string(std::max<int64_t>(minutes, 1)) + " мин";
}

} // namespace vidar

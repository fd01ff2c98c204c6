/*
 * Builds, edits, displays and stores a now-status. Elements get their text normalized in the
 * constructor, and decoding goes through that same constructor, so loaded text obeys the same rule
 * as typed text. The index operator and set() translate a kind into a field, which lets listing,
 * display and JSON code loop over kinds. Display lines combine a stored key with NowCatalog, so
 * they follow the catalogue's current emoji and labels.
 */
#include "model/OwnerNowStatus.h"

#include "core/JsonReader.h"
#include "core/Unicode.h"
#include "model/TextClamp.h"

namespace vidar {

// The text rule is applied here once; assigning to the text field afterwards bypasses it.
OwnerNowElement::OwnerNowElement(std::string key, std::optional<std::string> text)
    : key(std::move(key))
    , text(normalizedText(text))
{
}

std::optional<std::string> OwnerNowElement::normalizedText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // Trimming comes first so that blanks at the start do not use up the 60 scalars, and so that
    // text made only of blanks is recognised as none.
    std::string trimmed = core::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty())
        return std::nullopt;
    return TextClamp::toScalars(trimmed, kTextLimit);
}

nlohmann::json OwnerNowElement::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    object["key"] = key;
    if (text)
        object["text"] = *text;
    return object;
}

core::Expected<OwnerNowElement, DecodingError> OwnerNowElement::fromJson(
    const nlohmann::json& value, std::vector<std::string> codingPath)
{
    core::JsonReader reader(value, std::move(codingPath));
    auto key = reader.required<std::string>("key");
    auto text = reader.optional<std::string>("text");
    // One check covers both reads, so key and text must not be used before it. A text of the wrong
    // type fails the element just as a missing key does.
    if (reader.failed())
        return core::Unexpected(DecodingError::from(reader.error()));
    return OwnerNowElement(std::move(key), std::move(text));
}

OwnerNowStatus::OwnerNowStatus(OwnerNowElement activity, std::optional<OwnerNowElement> availability,
    std::optional<OwnerNowElement> mood, std::optional<OwnerNowElement> intent,
    std::optional<OwnerNowElement> place)
    : activity(std::move(activity))
    , availability(std::move(availability))
    , mood(std::move(mood))
    , intent(std::move(intent))
    , place(std::move(place))
{
}

// Returns a copy, so changing the result does not change the status; use set() for that.
std::optional<OwnerNowElement> OwnerNowStatus::operator[](NowElementKind kind) const
{
    switch (kind) {
    case NowElementKind::activity:
        return activity;
    case NowElementKind::availability:
        return availability;
    case NowElementKind::mood:
        return mood;
    case NowElementKind::intent:
        return intent;
    case NowElementKind::place:
        return place;
    }
    return std::nullopt;
}

void OwnerNowStatus::set(NowElementKind kind, std::optional<OwnerNowElement> element)
{
    switch (kind) {
    case NowElementKind::activity:
        // The activity field is not optional, so a request to clear it has nothing to store and is
        // ignored.
        if (element)
            activity = std::move(*element);
        return;
    case NowElementKind::availability:
        availability = std::move(element);
        return;
    case NowElementKind::mood:
        mood = std::move(element);
        return;
    case NowElementKind::intent:
        intent = std::move(element);
        return;
    case NowElementKind::place:
        place = std::move(element);
        return;
    }
}

std::vector<OwnerNowStatus::Element> OwnerNowStatus::elements() const
{
    std::vector<Element> result;
    for (auto kind : NowElementKind::allCases()) {
        if (auto element = (*this)[kind])
            result.push_back({ kind, std::move(*element) });
    }
    return result;
}

// The person's text replaces the label but keeps the emoji: intent "movie_later" gives "🍿 Movie
// Later?", and with the text "at nine" it gives "🍿 at nine". The key is looked up on the given
// axis only, so "focused" as an activity counts as unknown.
std::optional<std::string> OwnerNowStatus::line(NowElementKind kind, const OwnerNowElement& element)
{
    if (auto preset = NowCatalog::preset(kind, element.key))
        return preset->emoji + " " + (element.text ? *element.text : preset->label);
    return element.text;
}

std::optional<std::string> OwnerNowStatus::captionLine() const
{
    return line(NowElementKind::activity, activity);
}

// An element without a line is skipped before the separator is added, so no stray dots appear.
// Activity "working", mood "calm" and availability "busy" give "💼 Working · 😌 Calm · 🟠 Busy". If
// no element has a line, the result is none and not an empty string.
std::optional<std::string> OwnerNowStatus::fullLine() const
{
    std::optional<std::string> joined;
    for (auto kind : NowElementKind::displayOrder()) {
        auto element = (*this)[kind];
        if (!element)
            continue;
        auto text = line(kind, *element);
        if (!text)
            continue;
        if (joined)
            *joined += " · ";
        else
            joined.emplace();
        *joined += *text;
    }
    return joined;
}

// A blank old status loses its text under the rule and shows as "🐸 Just Vibing".
OwnerNowStatus OwnerNowStatus::migrating(const std::string& legacyStatus)
{
    return OwnerNowStatus(OwnerNowElement("just_vibing", legacyStatus));
}

nlohmann::json OwnerNowStatus::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [kind, element] : elements())
        object[std::string(kind.rawValue())] = element.toJson();
    return object;
}

// Decodes the activity first because a status cannot be constructed without one, then adds the
// other axes through set(). The first element that fails ends the decoding, and no partial status
// is returned.
core::Expected<OwnerNowStatus, DecodingError> OwnerNowStatus::fromJson(
    const nlohmann::json& value, std::vector<std::string> codingPath)
{
    core::JsonReader reader(value, codingPath);
    const auto& activityValue = reader.object("activity");
    if (reader.failed())
        return core::Unexpected(DecodingError::from(reader.error()));
    // Passing the extended path on lets an error inside the element name its place in the whole
    // document.
    auto activity = OwnerNowElement::fromJson(activityValue, reader.pathTo("activity"));
    if (!activity)
        return core::Unexpected(activity.error());
    OwnerNowStatus status(std::move(*activity));
    for (auto kind : NowElementKind::allCases()) {
        if (kind == NowElementKind::activity)
            continue;
        const auto key = kind.rawValue();
        // Null has to be caught here, or it would reach the element decoder, which expects an
        // object with a key.
        if (!reader.contains(key) || reader.isNull(key))
            continue;
        auto element = OwnerNowElement::fromJson(reader.member(key), reader.pathTo(key));
        if (!element)
            return core::Unexpected(element.error());
        status.set(kind, std::move(*element));
    }
    return status;
}

} // namespace vidar

#pragma once

#include "core/Expected.h"
#include "model/DecodingError.h"
#include "model/NowCatalog.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vidar {

// One element of a now-status: a preset key of its axis and, optionally, the person's own text
// shown instead of the preset's label. The text is never blank: it is trimmed of white space and
// line breaks and limited to 60 Unicode scalars whenever an element is made or decoded.
struct OwnerNowElement {
    static constexpr int kTextLimit = 60;

    OwnerNowElement(std::string key, std::optional<std::string> text = std::nullopt);

    // The text rule: trim white space and line breaks from both ends, blank becomes none, then
    // clamp to 60 scalars without splitting a character.
    static std::optional<std::string> normalizedText(const std::optional<std::string>&);

    // {"key": ..., "text": ...}; "text" only when there is one.
    nlohmann::json toJson() const;
    [[nodiscard]] static core::Expected<OwnerNowElement, DecodingError> fromJson(
        const nlohmann::json&, std::vector<std::string> codingPath = {});

    bool operator==(const OwnerNowElement&) const = default;

    // Stored as given: not trimmed and not checked against the catalogue.
    std::string key;
    std::optional<std::string> text;
};

// What a person is doing right now: an activity, which every status has, and optionally an
// availability, a mood, an intent and a place. A value, copied freely; compared field by field
// to notice changes.
struct OwnerNowStatus {
    struct Element {
        NowElementKind kind;
        OwnerNowElement element;
        bool operator==(const Element&) const = default;
    };

    OwnerNowStatus(OwnerNowElement activity, std::optional<OwnerNowElement> availability = std::nullopt,
        std::optional<OwnerNowElement> mood = std::nullopt,
        std::optional<OwnerNowElement> intent = std::nullopt,
        std::optional<OwnerNowElement> place = std::nullopt);

    // The element of an axis (the activity is always there).
    std::optional<OwnerNowElement> operator[](NowElementKind) const;
    // Replaces the element of an axis; none clears it, except that the activity cannot be cleared
    // and then stays as it was.
    void set(NowElementKind, std::optional<OwnerNowElement>);

    // The activity first, then the present availability, mood, intent and place, in that order.
    std::vector<Element> elements() const;

    // The activity's line: the caption above a head.
    std::optional<std::string> captionLine() const;
    // Every present element's line in display order (mood before availability), joined by " · ".
    std::optional<std::string> fullLine() const;

    // The display line of one element: the axis preset's emoji, a space and the element's text or
    // else the preset's label; for a key the axis does not know, the text alone or nothing.
    static std::optional<std::string> line(NowElementKind, const OwnerNowElement&);

    // A status from the old one-line status: the activity "just_vibing" with the line as its text
    // (under the text rule), nothing else.
    static OwnerNowStatus migrating(const std::string& legacyStatus);

    // {"activity": {...}, "availability": {...}, ...}; absent elements are left out.
    nlohmann::json toJson() const;
    // A missing activity, an element without key or a member of the wrong type fails the whole
    // status; missing or null optional elements are none; unknown members are ignored.
    [[nodiscard]] static core::Expected<OwnerNowStatus, DecodingError> fromJson(
        const nlohmann::json&, std::vector<std::string> codingPath = {});

    bool operator==(const OwnerNowStatus&) const = default;

    OwnerNowElement activity;
    std::optional<OwnerNowElement> availability;
    std::optional<OwnerNowElement> mood;
    std::optional<OwnerNowElement> intent;
    std::optional<OwnerNowElement> place;
};

} // namespace vidar

/*
 * Answers the inbox requests of a simulated backend: reading events in pages, acknowledging up to
 * a sequence number and marking events as seen. All users share m_inbox, so each route that reads
 * it filters by recipient, where an empty recipient means everyone. Acknowledging moves only the
 * caller's cursor in m_acked and does not affect which events a page holds.
 */
#include "support/backend/BackendJson.h"
#include "support/backend/BackendState.h"

#include <algorithm>
#include <cstdlib>

namespace test {

std::optional<HttpReply> BackendState::answerInbox(
    const RecordedRequest& request, const nlohmann::json& body, BackendUser& me)
{
    const auto& m = request.method;
    const auto& p = request.path;
    if (m == "GET" && p == "/inbox") {
        const std::int64_t since = std::atoll(request.queryValue("since").value_or("0").c_str());
        // A missing limit counts as 0 and is raised to 1, so such a request gets one event at a
        // time.
        const std::int64_t limit
            = std::max<std::int64_t>(1, std::atoll(request.queryValue("limit").value_or("0").c_str()));
        auto items = nlohmann::json::array();
        std::int64_t last = since;
        for (const auto& event : m_inbox) {
            // With since 4, limit 2 and events 5, 6 and 7, the page holds 5 and 6 and nextCursor
            // is 6.
            if (event.seq <= since || static_cast<std::int64_t>(items.size()) >= limit)
                continue;
            if (!event.recipient.empty() && event.recipient != me.id)
                continue;
            nlohmann::json item { { "id", event.id }, { "seq", event.seq }, { "type", event.type },
                { "from", event.from }, { "payload", event.payload }, { "createdAt", event.createdAt } };
            if (event.readAt)
                item["readAt"] = *event.readAt;
            items.push_back(std::move(item));
            last = event.seq;
        }
        nlohmann::json page { { "items", items }, { "latestSeq", latestSeq(me.id) } };
        // A full page carries a cursor even if nothing follows it; the next page is then empty and
        // has none.
        if (static_cast<std::int64_t>(items.size()) >= limit)
            page["nextCursor"] = last;
        return HttpReply::json(page);
    }
    if (m == "POST" && p == "/inbox/ack") {
        auto seq = json::intAt(body, "seq");
        if (!seq)
            return HttpReply::error(422, "invalid_request");
        auto& acked = m_acked[me.id];
        // The cursor never moves back: acknowledging 3 after 8 leaves it at 8.
        acked = std::max(acked, *seq);
        return HttpReply::json({ { "cursor", acked } });
    }
    if (m == "POST" && p == "/inbox/seen") {
        if (!body.is_object() || !body.contains("eventIds") || !body["eventIds"].is_array())
            return HttpReply::error(422, "invalid_request");
        auto seen = nlohmann::json::array();
        auto unknown = nlohmann::json::array();
        const auto now = nowText();
        for (const auto& value : body["eventIds"]) {
            // An entry that is no string is looked up as an empty id, since get would throw on it.
            const std::string id = value.is_string() ? value.get<std::string>() : "";
            auto event = std::ranges::find_if(m_inbox, [&](const InboxEvent& e) {
                return e.id == id && (e.recipient.empty() || e.recipient == me.id);
            });
            if (event == m_inbox.end()) {
                unknown.push_back(id);
                continue;
            }
            const bool firstTime = !event->readAt;
            if (firstTime)
                event->readAt = now;
            seen.push_back({ { "eventId", id }, { "seenAt", *event->readAt } });
            // The sender of a touch learns that it was seen, once.
            const bool isTouch
                = event->type == "reaction" || event->type == "gesture" || event->type == "bubble";
            if (firstTime && isTouch && user(event->from)) {
                // Copied because the event may no longer be valid if deliver adds to m_inbox.
                const std::string sender = event->from;
                deliver(sender, "seenReceipt", me.id, { { "eventId", id } }, "seenReceipt",
                    { { "byFriendId", me.id }, { "eventId", id } });
            }
        }
        return HttpReply::json({ { "seen", seen }, { "unknownIds", unknown } });
    }
    return std::nullopt;
}

} // namespace test

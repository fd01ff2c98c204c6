#include "wire/WireInbox.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;

core::Expected<WireInboxItem, WireDecodeError> WireInboxItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInboxItem item;
    item.id = reader.required<std::string>("id");
    item.seq = reader.required<std::int64_t>("seq");
    item.type = reader.required<std::string>("type");
    item.from = reader.required<std::string>("from");
    // Any payload that is there, null included, is kept as it is; one that is missing (or cannot be read)
    // becomes the empty object.
    if (auto* payload = reader.find("payload")) {
        if (auto value = JSONValue::decode(*payload))
            item.payload = std::move(*value);
    }
    item.createdAt = reader.required<std::string>("createdAt");
    // "readAt" never fails the item: anything but a string reads as absent.
    if (auto* readAt = reader.find("readAt"); readAt && readAt->is_string())
        item.readAt = readAt->get<std::string>();
    return reader.finish(std::move(item));
}

core::Expected<WireInboxPage, WireDecodeError> WireInboxPage::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInboxPage page {
        .items = reader.required<std::vector<WireInboxItem>>("items"),
        .nextCursor = reader.optional<std::int64_t>("nextCursor"),
        .latestSeq = reader.required<std::int64_t>("latestSeq"),
    };
    return reader.finish(std::move(page));
}

nlohmann::json WireAckBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "seq", seq);
    return json;
}

core::Expected<WireAckOut, WireDecodeError> WireAckOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireAckOut out { .cursor = reader.required<std::int64_t>("cursor") };
    return reader.finish(std::move(out));
}

} // namespace vidar

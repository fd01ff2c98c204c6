/*
 * Decodes realtime frames in two stages: the envelope first, then the body that it carries as an
 * undecoded JSONValue in `d`. The envelope forgives odd members, while the body types read theirs
 * through an ObjectReader and let finish answer with either the value or the error. A body that
 * does not decode therefore leaves its envelope usable.
 */
#include "wire/WireEnvelope.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;

std::optional<WireEnvelope> WireEnvelope::parse(std::string_view text)
{
    // The reason for a failure is dropped here; call decode directly when the error is needed.
    auto json = parseJSONText(text);
    if (!json)
        return std::nullopt;
    auto envelope = decode(*json);
    if (!envelope)
        return std::nullopt;
    return std::move(*envelope);
}

core::Expected<WireEnvelope, WireDecodeError> WireEnvelope::decode(const nlohmann::json& json)
{
    if (!json.is_object())
        return core::Unexpected<WireDecodeError>(WireDecodeError {
            .type = std::string(kTypeName), .kind = WireDecodeError::Kind::notAnObject, .path = {} });

    ObjectReader reader(json, kTypeName);
    WireEnvelope envelope;
    envelope.t = reader.required<std::string>("t");
    // The only failure of the reader that counts. Past this point the envelope is returned
    // directly, without asking finish.
    if (reader.failed())
        return reader.finish(std::move(envelope));

    // Every other member is read on its own, and a member that does not read takes its default.
    core::JsonError ignored;
    // The read goes straight into envelope.ch, so the default is set again in case a failed read
    // has changed it. The members below read into a local instead and stay empty on failure.
    if (auto* ch = reader.find("ch"); ch && !core::readJsonValue(*ch, envelope.ch, ignored))
        envelope.ch = "sys";
    if (auto* seq = reader.find("seq")) {
        std::int64_t value = 0;
        if (core::readJsonValue(*seq, value, ignored))
            envelope.seq = value;
    }
    if (auto* id = reader.find("id")) {
        std::string value;
        if (core::readJsonValue(*id, value, ignored))
            envelope.id = std::move(value);
    }
    if (auto* ts = reader.find("ts")) {
        std::string value;
        if (core::readJsonValue(*ts, value, ignored))
            envelope.ts = std::move(value);
    }
    // When `d` is missing or does not decode, the envelope keeps its empty object, so body() still
    // has a value to read.
    if (auto* d = reader.find("d")) {
        if (auto value = JSONValue::decode(*d))
            envelope.d = std::move(*value);
    }
    return envelope;
}

core::Expected<WireReady, WireDecodeError> WireReady::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Braced initializers run from left to right, so the members are read in the order written,
    // and finish comes after the last of them.
    WireReady ready {
        .connectionId = reader.required<std::string>("connectionId"),
        .heartbeatSec = reader.required<std::int64_t>("heartbeatSec"),
        .channels = reader.required<std::vector<std::string>>("channels"),
        .circleId = reader.required<std::string>("circleId"),
    };
    return reader.finish(std::move(ready));
}

core::Expected<WirePing, WireDecodeError> WirePing::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // `ts` is optional, so a ping without a timestamp still decodes.
    WirePing ping { .ts = reader.optional<std::string>("ts") };
    return reader.finish(std::move(ping));
}

core::Expected<WireBackfill, WireDecodeError> WireBackfill::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // The position to fetch from is required because nothing can replace it; the reason may be
    // absent.
    WireBackfill backfill {
        .sinceSeq = reader.required<std::int64_t>("sinceSeq"),
        .reason = reader.optional<std::string>("reason"),
    };
    return reader.finish(std::move(backfill));
}

core::Expected<WireResumeComplete, WireDecodeError> WireResumeComplete::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireResumeComplete resume { .upToSeq = reader.required<std::int64_t>("upToSeq") };
    return reader.finish(std::move(resume));
}

core::Expected<WireCloseFrame, WireDecodeError> WireCloseFrame::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // The code is taken as any 64-bit integer; its range is not checked here.
    WireCloseFrame close {
        .code = reader.required<std::int64_t>("code"),
        .reason = reader.optional<std::string>("reason"),
    };
    return reader.finish(std::move(close));
}

} // namespace vidar

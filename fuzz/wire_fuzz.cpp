// Feeds arbitrary bytes to the realtime envelope decoder, to every body and answer decoder of the wire
// folder, to the token-claims reader and to the time parser. Besides crashes, leaks and undefined behaviour
// it checks that what decodes survives being written out and read back unchanged.

#include "wire/Wire.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG, and the
// fuzzer sees a failed one as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Decodes the parsed input as T and, for a type that is also written, checks the round trip.
template <vidar::WireDecodable T> void decodeAs(const nlohmann::json& json)
{
    // Failing to decode is a normal outcome for arbitrary input, so it is not an error in itself.
    auto value = T::decode(json);
    if (!value) {
        // The error has to name the type that was asked for. Its message is built only to run that
        // code on odd input.
        check(value.error().type == T::kTypeName);
        (void)value.error().message();
        return;
    }
    // A type that can be decoded but not encoded is finished here, and the code below is not
    // compiled for it.
    if constexpr (vidar::WireEncodable<T>) {
        auto text = vidar::encodeWire(*value);
        auto back = vidar::decodeWire<T>(text);
        check(back.has_value());
        // Values are compared, not texts, so the written form may differ from the input in spacing
        // or in the order of members.
        check(*back == *value);
    }
}

void checkJSONValueRoundTrip(const vidar::JSONValue& value)
{
    // Goes through text and not just through the JSON tree, so the writer's escaping and number
    // formatting are tested along with encode() and decode().
    auto json = vidar::parseJSONText(vidar::dumpJSON(value.encode()));
    check(json.has_value());
    auto back = vidar::JSONValue::decode(*json);
    check(back.has_value());
    check(*back == value);
}

template <vidar::WireDecodable T> void bodyAs(const vidar::WireEnvelope& envelope)
{
    // The same payload is decoded by two routes, through the envelope and straight from its JSON.
    // They must agree on whether it fits the type; the values themselves are not compared.
    auto body = envelope.body<T>();
    auto direct = T::decode(envelope.d.encode());
    check(body.has_value() == direct.has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vidar;
    // The input has no terminating zero, so its length must travel with it.
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // The same bytes are tried in turn as an envelope, as bare JSON, as a token and as a time. One
    // reading failing does not stop the next.
    if (auto envelope = WireEnvelope::parse(text)) {
        (void)envelope->d["roomId"];
        (void)envelope->d.stringValue();
        (void)envelope->d.boolValue();
        checkJSONValueRoundTrip(envelope->d);
        // The bodies are tried whatever type the envelope states, so a decoder also meets payloads
        // meant for another.
        bodyAs<WireReady>(*envelope);
        bodyAs<WirePing>(*envelope);
        bodyAs<WireBackfill>(*envelope);
        bodyAs<WireResumeComplete>(*envelope);
        bodyAs<WireCloseFrame>(*envelope);
        bodyAs<WirePresenceSnapshotWS>(*envelope);
        bodyAs<WirePairsSnapshotWS>(*envelope);
        bodyAs<WireInRoomEvent>(*envelope);
        bodyAs<WireNowStatus>(*envelope);
    }

    // An envelope is JSON as well, so input that passed above is normally parsed again here as a
    // plain document.
    if (auto json = parseJSONText(text)) {
        if (auto value = JSONValue::decode(*json))
            checkJSONValueRoundTrip(*value);
        // Each decoder gets the same unchanged tree. One that refuses it has its error checked and
        // the rest still run, so a single input exercises both success and failure. A new wire
        // type has to be added to this list by hand to be covered.
        decodeAs<WireDeviceInfo>(*json);
        decodeAs<WireAccountOut>(*json);
        decodeAs<WireTokenPair>(*json);
        decodeAs<WireAccessRefresh>(*json);
        decodeAs<WireHandleAvailability>(*json);
        decodeAs<WireReservationOut>(*json);
        decodeAs<WireHandleCommitted>(*json);
        decodeAs<WireOnboardedOut>(*json);
        decodeAs<WireAppearance>(*json);
        decodeAs<WireSettings>(*json);
        decodeAs<WirePushPrefs>(*json);
        decodeAs<WireProfileMe>(*json);
        decodeAs<WireNowElement>(*json);
        decodeAs<WireNowStatus>(*json);
        decodeAs<WireNowOut>(*json);
        decodeAs<WireFriendCard>(*json);
        decodeAs<WireRoster>(*json);
        decodeAs<WireFriendRequestOut>(*json);
        decodeAs<WireRequestUser>(*json);
        decodeAs<WireFriendRequestItem>(*json);
        decodeAs<WireFriendRequestList>(*json);
        decodeAs<WireFriendAccepted>(*json);
        decodeAs<WireSearchItem>(*json);
        decodeAs<WireSearchResponse>(*json);
        decodeAs<WireInviteOut>(*json);
        decodeAs<WireInviteInviter>(*json);
        decodeAs<WireInvitePreview>(*json);
        decodeAs<WireInviteAccepted>(*json);
        decodeAs<WireBlockOut>(*json);
        decodeAs<WireBlockList>(*json);
        decodeAs<WireHeartbeatOut>(*json);
        decodeAs<WirePresenceItem>(*json);
        decodeAs<WirePresencePair>(*json);
        decodeAs<WirePresenceSnapshotWS>(*json);
        decodeAs<WirePairsSnapshotWS>(*json);
        decodeAs<WirePresenceSnapshotREST>(*json);
        decodeAs<WireInboxItem>(*json);
        decodeAs<WireInboxPage>(*json);
        decodeAs<WireAckOut>(*json);
        decodeAs<WireRoomOut>(*json);
        decodeAs<WireTransitionOut>(*json);
        decodeAs<WireKnockOut>(*json);
        decodeAs<WireParticipant>(*json);
        decodeAs<WireRoomState>(*json);
        decodeAs<WireRoomListItem>(*json);
        decodeAs<WireRoomList>(*json);
        decodeAs<WireInRoomOut>(*json);
        decodeAs<WireInRoomEvent>(*json);
        decodeAs<WireTouchOut>(*json);
        decodeAs<WireSeenItem>(*json);
        decodeAs<WireInboxSeenOut>(*json);
        decodeAs<WireReadOut>(*json);
        decodeAs<WireReady>(*json);
        decodeAs<WirePing>(*json);
        decodeAs<WireBackfill>(*json);
        decodeAs<WireResumeComplete>(*json);
        decodeAs<WireCloseFrame>(*json);
    }

    (void)AccessTokenClaims::decode(text);

    if (auto date = WireDate::parseISO8601(text)) {
        // A time that was read is written in the range the writer covers, and that text reads back.
        auto written = date->iso8601();
        // Only readability is checked, not equality with the first date.
        check(WireDate::parseISO8601(written).has_value());
        // The form without a fraction drops part of the time, but must still be accepted by the
        // parser.
        check(WireDate::parseISO8601(date->iso8601(WireDate::FractionalSeconds::no)).has_value());
    }
    // Reports the input as handled; failures leave through abort().
    return 0;
}

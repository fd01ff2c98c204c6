#pragma once

#include "wire/WireCoding.h"
#include "wire/WireNowStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// Body of POST /presence/heartbeat.
struct WireHeartbeatBody {
    // What to do with the mood the server holds: put a new one (`set`, written as its text), leave it
    // (`keep`, no "mood" key at all) or remove it (`clear`, "mood": null).
    class MoodPatch {
    public:
        enum class Case : std::uint8_t { set, keep, clear };

        static MoodPatch set(std::string mood) { return MoodPatch(Case::set, std::move(mood)); }
        static MoodPatch keep() { return MoodPatch(Case::keep, {}); }
        static MoodPatch clear() { return MoodPatch(Case::clear, {}); }

        Case kind() const { return m_case; }
        // The text of a `set` patch; nothing for `keep` and `clear`.
        std::optional<std::string> mood() const;

        bool operator==(const MoodPatch&) const = default;

    private:
        MoodPatch(Case kind, std::string text)
            : m_case(kind)
            , m_text(std::move(text))
        {
        }

        Case m_case { Case::keep };
        std::string m_text;
    };

    // A present mood, the empty string included, becomes `set`; an absent one `keep`.
    WireHeartbeatBody(std::string state, std::optional<std::string> now, bool music,
        std::optional<std::string> mood, std::optional<std::string> tz);
    WireHeartbeatBody(std::string state, std::optional<std::string> now, bool music, MoodPatch moodPatch,
        std::optional<std::string> tz);

    std::string state;
    std::optional<std::string> now;
    bool music { false };
    MoodPatch moodPatch { MoodPatch::keep() };
    std::optional<std::string> tz;

    // The text of a `set` patch; nothing for `keep` and `clear`.
    std::optional<std::string> mood() const { return moodPatch.mood(); }

    nlohmann::json encode() const;
    bool operator==(const WireHeartbeatBody&) const = default;
};

// The answer of POST /presence/heartbeat.
struct WireHeartbeatOut {
    static constexpr std::string_view kTypeName { "WireHeartbeatOut" };

    std::string acceptedAt;
    std::string freshness;
    std::int64_t nextHeartbeatSec { 0 };

    static core::Expected<WireHeartbeatOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireHeartbeatOut&) const = default;
};

// One friend of the circle as presence reports it.
struct WirePresenceItem {
    static constexpr std::string_view kTypeName { "WirePresenceItem" };

    std::string friendId;
    std::string freshness;
    std::string mode;
    double dim { 0 };
    std::optional<std::string> now;
    bool music { false };
    std::optional<std::string> mood;
    std::optional<std::string> status;
    std::optional<WireNowStatus> nowStatus;
    std::optional<std::string> nowUpdatedAt;

    static core::Expected<WirePresenceItem, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WirePresenceItem&) const = default;
};

// Two people of the circle doing something together.
struct WirePresencePair {
    static constexpr std::string_view kTypeName { "WirePresencePair" };

    std::string a;
    std::string b;
    std::string activity;
    std::optional<std::string> label;
    std::string startedAt;

    static core::Expected<WirePresencePair, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WirePresencePair&) const = default;
};

// "d" of the realtime frame "presenceSnapshot".
struct WirePresenceSnapshotWS {
    static constexpr std::string_view kTypeName { "WirePresenceSnapshotWS" };

    std::vector<WirePresenceItem> friends;

    static core::Expected<WirePresenceSnapshotWS, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WirePresenceSnapshotWS&) const = default;
};

// "d" of the realtime frame "pairsSnapshot".
struct WirePairsSnapshotWS {
    static constexpr std::string_view kTypeName { "WirePairsSnapshotWS" };

    std::vector<WirePresencePair> pairs;

    static core::Expected<WirePairsSnapshotWS, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WirePairsSnapshotWS&) const = default;
};

// The answer of GET /presence?scope=circle. A missing or null "pairs" reads as the empty list.
struct WirePresenceSnapshotREST {
    static constexpr std::string_view kTypeName { "WirePresenceSnapshotREST" };

    std::string serverTime;
    std::vector<WirePresenceItem> items;
    std::vector<WirePresencePair> pairs;

    static core::Expected<WirePresenceSnapshotREST, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WirePresenceSnapshotREST&) const = default;
};

} // namespace vidar

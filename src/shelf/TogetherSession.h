#pragma once

#include "core/MainQueue.h"
#include "model/Date.h"
#include "model/RemoteRoom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vidar {

// What the shelf keeps about the session the together card shows, beside the card's own member list
// (which alone says whether a session is shown and whether the owner is in it): the caption's phrase
// and start, the friends' session as it was shown, the last arrival or departure in the owner's room,
// the friends' sessions already written to the history, and the local end timer of mock mode.
// Owned by the shelf scene; main thread only.
class TogetherSession {
public:
    // The last arrival (joined) or departure in the owner's room.
    struct RoomTraffic {
        int64_t member;
        bool joined;
        Date at;

        bool operator==(const RoomTraffic&) const = default;
    };

    // How many friends' sessions the history de-duplication remembers.
    static constexpr size_t loggedRoomLimit = 24;
    // The traffic line shows for this long after the arrival or departure.
    static constexpr double trafficLineSeconds = 900;

    // Marks the pair choice as running for its own lifetime, so that every way out of the choice clears
    // the mark.
    class PairChoice {
    public:
        explicit PairChoice(TogetherSession& session)
            : m_session(&session)
        {
            m_session->m_reconcilingPairs = true;
        }
        ~PairChoice()
        {
            if (m_session)
                m_session->m_reconcilingPairs = false;
        }
        PairChoice(PairChoice&& other) noexcept
            : m_session(std::exchange(other.m_session, nullptr))
        {
        }
        PairChoice(const PairChoice&) = delete;
        PairChoice& operator=(const PairChoice&) = delete;
        PairChoice& operator=(PairChoice&&) = delete;

    private:
        TogetherSession* m_session;
    };

    ~TogetherSession();

    // Starts the pair choice; none while one is running already (its own end of a pair must not start
    // it again).
    [[nodiscard]] std::optional<PairChoice> beginPairChoice();
    bool reconcilingPairs() const { return m_reconcilingPairs; }

    // Arms the end of the shown session after `seconds`, replacing an armed one; `fire` runs on the
    // main queue and must hold its target weakly.
    void armEnd(double seconds, std::function<void()> fire);
    void cancelEnd();
    bool isEndArmed() const { return m_endWork != nullptr; }

    // Whether a friends' session with these members and start was written to the history already;
    // a new one is remembered (the newest 24). Without a start it is never remembered.
    bool remoteRoomLogged(const std::vector<int64_t>& members, std::optional<Date> startedAt);
    // The members sorted, joined by "-", then "-" and the whole seconds since 1970 of the start.
    static std::string roomKey(std::vector<int64_t> members, Date startedAt);
    const std::vector<std::string>& loggedRooms() const { return m_loggedRooms; }

    // The words of the caption after the names (none: "вместе") and the start of the shown session.
    std::optional<std::string> activityLabel;
    std::optional<Date> startedAt;
    // The friends' session the card shows while the owner is outside it, as it was shown.
    std::optional<RemoteRoom> shownRoom;
    // The server's entry the card shows (live mode).
    std::optional<RemoteRoom> remotePairShown;
    std::optional<RoomTraffic> roomTraffic;

private:
    bool m_reconcilingPairs { false };
    std::shared_ptr<core::WorkItem> m_endWork;
    std::vector<std::string> m_loggedRooms;
};

// The texts of the together card's caption and word. Pure functions of what they are given.
namespace TogetherText {

// "<names> · <phrase>": the owner "ты", a shelf slot its name, anyone else ""; names joined by ", "
// and a final " и "; no names "ты"; no phrase "вместе".
std::string title(const std::vector<int64_t>& members, int64_t ownerIndex,
    const std::vector<std::string>& names, const std::optional<std::string>& phrase);
// The label trimmed when that leaves text, else the activity's infinitive, else "вместе".
std::string roomWords(const std::optional<std::string>& label, std::optional<TogetherActivity> activity);
// "зашёл"/"вышел", the name, " · " and the age ("только что" under a minute, else "N мин назад").
std::string trafficLine(bool joined, const std::string& name, double ageSeconds);
// One friends' session for the hub: "<a> и <b> · <phrase>" and, from its first minute, " · " and how
// long it has run. A name outside `names` reads "друг"; only the first two members are named.
std::string pairLine(const RemoteRoom& room, const std::vector<std::string>& names, Date now);
// Whitespace and line breaks off both ends; none when nothing is left.
std::optional<std::string> trimmed(const std::optional<std::string>& text);

} // namespace TogetherText

} // namespace vidar

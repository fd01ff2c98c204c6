/*
 * Guards the pair choice against re-entry, runs a single replaceable end timer, and remembers
 * which friends' sessions were logged. The text functions below keep no state: they build the
 * card's lines from members, names, labels and times, with fixed words where a value is absent.
 * Timer and guard both rely on the session object: its destructor cancels the timer, and a guard
 * points back to it, so a guard must not outlive it.
 */
#include "shelf/TogetherSession.h"

#include "cards/TimeBadge.h"
#include "core/Unicode.h"

#include <algorithm>
#include <cmath>

namespace vidar {

TogetherSession::~TogetherSession()
{
    cancelEnd();
}

std::optional<TogetherSession::PairChoice> TogetherSession::beginPairChoice()
{
    if (m_reconcilingPairs)
        return std::nullopt;
    // Builds the guard inside the optional, and its constructor sets the mark. The caller has to
    // keep the result for the whole choice, as its destruction clears the mark.
    return std::optional<PairChoice>(std::in_place, *this);
}

void TogetherSession::armEnd(double seconds, std::function<void()> fire)
{
    // Without this the replaced timer would still fire, since overwriting the pointer is not a
    // cancellation.
    cancelEnd();
    m_endWork = core::MainQueue::main().asyncAfter(seconds, std::move(fire));
}

void TogetherSession::cancelEnd()
{
    if (m_endWork) {
        m_endWork->cancel();
        m_endWork.reset();
    }
}

std::string TogetherSession::roomKey(std::vector<int64_t> members, Date startedAt)
{
    // Sorting the by-value copy makes the key independent of member order: {7, 3} started at
    // 1000.9 gives "3-7-1000".
    std::ranges::sort(members);
    std::string key;
    for (int64_t member : members)
        key.append(std::to_string(member)).append("-");
    // Whole seconds, the fraction dropped towards zero.
    key.append(std::to_string(static_cast<int64_t>(std::trunc(startedAt.unixTime()))));
    return key;
}

bool TogetherSession::remoteRoomLogged(const std::vector<int64_t>& members, std::optional<Date> startedAt)
{
    // Without a start there is no key, so such a session reports as new on every call.
    if (!startedAt)
        return false;
    std::string key = roomKey(members, *startedAt);
    if (std::ranges::find(m_loggedRooms, key) != m_loggedRooms.end())
        return true;
    // Asking also records: the first call for a key returns false and later ones true while the
    // key is kept. A repeat does not move its key, so the oldest inserted goes first: a 25th key
    // drops the first.
    m_loggedRooms.push_back(std::move(key));
    if (m_loggedRooms.size() > loggedRoomLimit)
        m_loggedRooms.erase(m_loggedRooms.begin(),
            m_loggedRooms.begin() + static_cast<std::ptrdiff_t>(m_loggedRooms.size() - loggedRoomLimit));
    return false;
}

namespace TogetherText {

std::optional<std::string> trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string result = core::trimWhitespaceAndNewlines(*text);
    if (result.empty())
        return std::nullopt;
    return result;
}

std::string title(const std::vector<int64_t>& members, int64_t ownerIndex,
    const std::vector<std::string>& names, const std::optional<std::string>& phrase)
{
    std::vector<std::string> shown;
    for (int64_t member : members) {
        // The owner check comes before the index lookup, so the owner reads "ты" even when the
        // index also falls within names.
        if (member == ownerIndex)
            shown.emplace_back("ты");
        else if (member >= 0 && member < static_cast<int64_t>(names.size()))
            shown.push_back(names[static_cast<size_t>(member)]);
        else
            shown.emplace_back();
    }
    std::string line;
    if (shown.empty()) {
        line = "ты";
    } else if (shown.size() == 1) {
        line = shown.front();
    } else {
        // Joins all but the last name with commas; the last follows " и ". Three members A, B and
        // the owner give "A, B и ты".
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            line.append(i == 0 ? "" : ", ").append(shown[i]);
        line.append(" и ").append(shown.back());
    }
    return line + " · " + phrase.value_or("вместе");
}

std::string roomWords(const std::optional<std::string>& label, std::optional<TogetherActivity> activity)
{
    // A label of only whitespace counts as absent and falls through to the activity.
    if (auto words = trimmed(label))
        return *words;
    if (activity)
        return std::string(activity->labelButton());
    return "вместе";
}

std::string pairLine(const RemoteRoom& room, const std::vector<std::string>& names, Date now)
{
    // Returns a copy, and covers negative and too large indexes with the same fallback word.
    auto name = [&](int64_t index) {
        if (index >= 0 && index < static_cast<int64_t>(names.size()))
            return names[static_cast<size_t>(index)];
        return std::string("друг");
    };
    std::string phrase
        = trimmed(room.label)
              .value_or(room.activity ? std::string(room.activity->labelPair()) : std::string("вместе"));
    std::string line = name(room.a());
    line.append(" и ").append(name(room.b())).append(" · ").append(phrase);
    // When no elapsed text comes back, the line ends after the phrase, without a dangling
    // separator.
    if (auto elapsed = TimeBadge::elapsed(room.startedAt, now))
        line.append(" · ").append(*elapsed);
    return line;
}

std::string trafficLine(bool joined, const std::string& name, double ageSeconds)
{
    std::string line = joined ? "зашёл" : "вышел";
    line.append(" ").append(name).append(" · ");
    // A negative age, from a time ahead of the clock, also lands here.
    if (ageSeconds < 60)
        return line + "только что";
    // Whole minutes, rounded down: 150 seconds gives 2, and 60 gives 1, so 0 never appears.
    return line + std::to_string(static_cast<int64_t>(std::floor(ageSeconds / 60))) + " мин назад";
}

} // namespace TogetherText

} // namespace vidar

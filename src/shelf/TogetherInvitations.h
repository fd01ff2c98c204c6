#pragma once

#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "model/TogetherActivity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vidar {

// Friends' invitations to do something together that wait for the owner's answer: at most one on the
// banner, the others dormant (answerable from the history). Keeps the banner's delayed reveal and its
// timeout with them, so that answering, withdrawing or replacing an invitation cancels its timers.
// The history log is what persists; this lives in memory. Owned by the shelf scene; main thread only.
class TogetherInvitations {
public:
    // The invitation on the banner.
    struct Bannered {
        int64_t friendIndex;
        TogetherActivity activity;
        core::Uuid historyId;
        bool operator==(const Bannered&) const = default;
    };
    // An invitation without a banner, by its history entry's id.
    struct Dormant {
        int64_t friendIndex;
        TogetherActivity activity;
        bool operator==(const Dormant&) const = default;
    };

    // The banner comes this long after the invitation, and goes dormant this long after that.
    static constexpr double bannerDelay = 0.15;
    static constexpr double bannerTimeout = 22;

    TogetherInvitations() = default;
    TogetherInvitations(const TogetherInvitations&) = delete;
    TogetherInvitations& operator=(const TogetherInvitations&) = delete;
    ~TogetherInvitations();

    const std::optional<Bannered>& bannered() const { return m_bannered; }
    const std::map<core::Uuid, Dormant>& dormant() const { return m_dormant; }
    // The friend already has an invitation on the banner or a dormant one.
    bool holdsInvitationFrom(int64_t friendIndex) const;
    bool isBannered(const core::Uuid& historyId) const
    {
        return m_bannered && m_bannered->historyId == historyId;
    }

    // Puts an invitation on the banner: `reveal` runs after the banner delay and `expire` after the
    // timeout, both on the main queue (each must hold its target weakly). An invitation it displaces
    // keeps its entry answerable as a dormant one.
    void banner(Bannered invitation, std::function<void()> reveal, std::function<void()> expire);
    // Takes the bannered invitation off, with its timers; none when there is none.
    std::optional<Bannered> takeBannered();
    void addDormant(const core::Uuid& historyId, Dormant invitation);
    std::optional<Dormant> takeDormant(const core::Uuid& historyId);
    // Takes every dormant invitation of the friend; returns their history ids.
    std::vector<core::Uuid> takeDormantFrom(int64_t friendIndex);

private:
    void cancelTimers();

    std::optional<Bannered> m_bannered;
    std::map<core::Uuid, Dormant> m_dormant;
    std::shared_ptr<core::WorkItem> m_revealWork;
    std::shared_ptr<core::WorkItem> m_timeoutWork;
};

} // namespace vidar

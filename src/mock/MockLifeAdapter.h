#pragma once

#include "core/LogSink.h"
#include "mock/MockPresenceDirector.h"
#include "mock/RandomSource.h"
#include "model/Date.h"
#include "model/PingGesture.h"
#include "model/ShelfPeople.h"
#include "model/TogetherActivity.h"
#include "rig/Tickable.h"
#include "shelf/ShelfSceneView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vidar {

// The offline driver of the shelf: it advances the simulation of five friends every frame, writes their
// card states into the shelf's people every half second and answers the owner's touches, together requests,
// knocks, room invitations and friend invitations with simulated replies after random delays. Only the
// simulation is seeded; chances and delays come from the random source. Created once at launch and held
// by the application; the frame clock holds it weakly. Main thread only.
class MockLifeAdapter final : public Tickable, public std::enable_shared_from_this<MockLifeAdapter> {
public:
    // Someone the owner can find and invite, or who can invite the owner.
    struct Candidate {
        std::string name;
        std::string handle;
        std::string tagline;
        std::vector<std::string> tags;
        int64_t presetStep;
        std::string nowText;

        bool operator==(const Candidate&) const = default;
    };

    struct Dependencies {
        std::shared_ptr<RandomSource> random {};
        core::LogSink log { core::LogSink::standardOutput() };
        core::LogSink diary { core::LogSink::standardOutput() };
        DateSource now { systemDate };
    };

    // Builds the simulation, gives the people the friends' identities and profiles and the shelf its
    // search candidates, and installs the shelf callbacks the adapter answers. A missing random source
    // is the system's.
    static std::shared_ptr<MockLifeAdapter> create(std::shared_ptr<ShelfPeople> people,
        const std::shared_ptr<ShelfSceneView>& scene, uint64_t seed, Dependencies);

    void advance(double seconds) override;
    // The owner invites a candidate of the outgoing pool by handle; one invitation at a time.
    void inviteCandidate(const std::string& handle);
    // A friend's own moment, at most once per gap of the media clock; the card refresh ends with it.
    void emitSocialMoment();
    // A touch from someone in the owner's room.
    void emitRoomMoment();
    // The owner is back: the last three moments collected while away arrive 1.2 s apart.
    void replayMissed();
    // A fixed reprise of three moments, for the demo scenes.
    void debugReprise();
    // The first person of the incoming pool asks the owner to be friends; once per person.
    void sendIncomingInvite();
    // An active friend off the together card invites the owner to a random activity.
    void sendIncomingTogetherInvite();
    // An opened invitation link: the first person of the default incoming pool invites the owner, and the
    // shelf shows the join card. Which code it was does not matter to the simulation.
    void previewInvite(const std::string& code);
    // The owner pressed "Присоединиться": a moment later the inviter joins the owner's list (unless
    // already a friend) and the invitation views close. Nothing without a previewed invitation.
    void acceptPendingInvite();

    MockPresenceDirector& director() { return m_director; }
    const MockPresenceDirector& director() const { return m_director; }
    const std::set<int64_t>& appearedLatch() const { return m_appearedLatch; }
    const std::vector<Candidate>& outgoingPool() const { return m_outgoingPool; }
    const std::optional<Candidate>& pendingCandidate() const { return m_pendingCandidate; }
    // The inviter of the join card on display.
    const std::optional<Candidate>& invitePreview() const { return m_invitePreview; }
    const std::vector<std::pair<int64_t, std::string>>& missedMoments() const { return m_missedMoments; }
    const std::vector<Candidate>& incomingPool() const { return m_incomingPool; }
    int64_t nextInviteId() const { return m_nextInviteId; }
    // When the last social moment was attempted, in seconds of the media clock.
    double lastSocialAt() const { return m_lastSocialAt; }

    // The owner is away: appeared moments are collected instead of shown.
    bool collectingForReprise { false };

    static const std::vector<FriendProfile>& friendProfiles();
    static const std::vector<Candidate>& defaultOutgoingPool();
    static const std::vector<Candidate>& defaultIncomingPool();
    // The fixed identity of a shelf slot's simulated friend.
    static core::Uuid slotIdentifier(int64_t slot);
    // The word for an activity in diary lines.
    static std::string activityWord(TogetherActivity);
    // What two friends sitting together are doing, for the diary.
    static std::string togetherPhrase(TogetherActivity);
    // The reactions friends send on their own.
    static const std::vector<std::string>& momentReactions();
    // The card state of a snapshot: `appeared` is the caller's to decide, the status age is counted
    // back from `now`.
    static CardState cardState(const FriendSnapshot&, bool appeared, Date now);

private:
    MockLifeAdapter(std::shared_ptr<ShelfPeople> people, const std::shared_ptr<ShelfSceneView>& scene,
        uint64_t seed, Dependencies);
    void install();
    // Simulated friends at or near the computer and not on the together card, in roster order.
    std::vector<int64_t> momentCandidates(const ShelfSceneView& scene) const;
    bool outsideCircleKnock(ShelfSceneView& scene);

    bool isActive(int64_t index) const;
    std::string friendName(int64_t index) const;
    void after(double low, double high, std::function<void(MockLifeAdapter&, ShelfSceneView&)> work);
    void replyIfAlive(int64_t index, std::function<void(ShelfSceneView&)> answer);
    void decideTogether(int64_t index, TogetherActivity);
    void decideKnock();
    void replyInRoom(std::function<void(ShelfSceneView&, int64_t from)> answer);
    void decideRoomInvite(int64_t index);
    std::string randomPhrase(const std::vector<std::string>& phrases);

    std::shared_ptr<RandomSource> m_random;
    uint64_t m_seed;
    core::LogSink m_log;
    MockPresenceDirector m_director;
    // What the simulation says of the friends goes into the people; the shelf shows the moments.
    std::shared_ptr<ShelfPeople> m_people;
    std::weak_ptr<ShelfSceneView> m_scene;
    double m_applyAccumulator { 1.0 };
    std::set<int64_t> m_appearedLatch;
    double m_lastSocialAt { 0 };
    std::vector<std::pair<int64_t, std::string>> m_missedMoments;
    std::vector<Candidate> m_outgoingPool;
    std::vector<Candidate> m_incomingPool;
    std::optional<Candidate> m_pendingCandidate;
    std::optional<Candidate> m_invitePreview;
    int64_t m_nextInviteId { 5000 };
};

} // namespace vidar

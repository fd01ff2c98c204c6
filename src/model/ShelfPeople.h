#pragma once

#include "core/Uuid.h"
#include "model/AppSettings.h"
#include "model/Date.h"
#include "model/FriendIdentity.h"
#include "model/HistoryEntry.h"
#include "model/Mood.h"
#include "model/NowCatalog.h"
#include "model/OwnerAppearance.h"
#include "model/OwnerNowStatus.h"
#include "model/OwnerProfileData.h"
#include "model/RemoteRoom.h"
#include "model/ShelfRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

class HistoryLog;

// The people the shelf shows, outside any view: one record per shelf slot, the off-shelf friend list,
// the owner's record, and the together and friend-request state the drivers change (the friends' pairs
// and rooms, the owner's room and outgoing together request, the owner's pending friend request, whether
// the server owns the friend list and the sessions). The drivers (the simulation's adapter and the live
// side) write it; the shelf scene follows it through the notices of its observers and keeps only what it
// draws and how. The rules of presence, now-statuses, unread moments and pairs live here, so that they
// are answered the same way for every view.
//
// Friend indices: 0 to cardCount - 1 are shelf slots, cardCount is the owner, cardCount + i the i-th
// friend of the off-shelf list.
//
// Created once by the application (or by a scene built without one) and shared by the scene and the
// active driver. Main thread only; every notice is sent synchronously, after the records changed.
class ShelfPeople {
public:
    // One stored off-shelf friend; its friend index is cardCount + its position in the list.
    struct AddedFriend {
        std::string name;
        FriendProfile profile;
        int64_t presetStep { 0 };
        std::string nowText;
        bool alive { false };
        std::optional<core::Uuid> userId;
        std::optional<OwnerAppearance> appearance;
        bool isBot { false };

        bool operator==(const AddedFriend&) const = default;
    };

    // One off-shelf friend as the roster delivers it.
    struct AddedFriendInput {
        std::string name;
        std::string handle;
        std::optional<std::string> tagline;
        std::vector<std::string> tags;
        int64_t presetStep;
        std::string nowText;
        bool alive;
        std::optional<core::Uuid> userId;
        bool isBot;

        bool operator==(const AddedFriendInput&) const = default;
    };

    // How the owner's pending friend request ended.
    enum class FriendRequestEnd {
        // Refused, failed or withdrawn.
        declined,
        // The person joined the owner's friends.
        accepted,
    };

    // What a follower hears. Each notice comes after the records changed and tells what changed, so that
    // the follower redraws only that; a follower may read the model and write it from inside a notice.
    class Observer {
    public:
        virtual ~Observer() = default;

        // A slot took its state from apply(); botChanged: its bot flag changed. Sent slot by slot, before
        // the next slot's record changes.
        virtual void slotStateApplied(int64_t /*slot*/, const CardState&, bool /*botChanged*/) { }
        // apply() went through every state it takes; aliveChanged: some slot's alive flag changed.
        virtual void statesApplied(bool /*aliveChanged*/) { }
        // A slot's now-status took a single event.
        virtual void friendNowStatusApplied(int64_t /*slot*/) { }
        // The friend ids and the circle order took effect; `reseated` are the slots whose friend changed.
        virtual void friendIdsApplied(const std::vector<int64_t>& /*reseated*/) { }
        virtual void presentSlotsChanged() { }
        // A slot's own look was set (`hadOne`: it had one before) or dropped.
        virtual void friendAppearanceSet(int64_t /*slot*/, bool /*hadOne*/) { }
        virtual void friendAppearanceCleared(int64_t /*slot*/) { }

        // The off-shelf list was replaced, a friend was added to it or removed from it.
        virtual void listFriendsReplaced() { }
        virtual void listFriendAdded(int64_t /*index*/) { }
        virtual void listFriendRemoved() { }
        virtual void listFriendAppearanceChanged(int64_t /*index*/) { }

        // The owner's record. The owner's own changes (now-status, do-not-disturb, status line, settings,
        // tagline, identity) are the owner's to report; a look and a profile taken over are not.
        virtual void ownerNowStatusChanged() { }
        virtual void ownerDNDChanged() { }
        virtual void ownerStatusChanged() { }
        virtual void ownerSettingsChanged() { }
        virtual void ownerTaglineChanged() { }
        virtual void ownerIdentityChanged() { }
        virtual void ownerAppearanceChanged() { }
        virtual void ownerProfileApplied(const OwnerProfileData& /*before*/) { }

        // The friends' pairs and rooms the server lists changed.
        virtual void remotePairsChanged() { }
        // The unlocked together activities changed.
        virtual void unlocksChanged() { }
        // The owner's friend request is pending at the server now (`taken`: it became the pending one),
        // or it ended.
        virtual void friendRequestPending(bool /*taken*/) { }
        virtual void friendRequestEnded(FriendRequestEnd) { }
    };

    static std::shared_ptr<ShelfPeople> create(int64_t cardCount, OwnerProfileData owner);

    // Observers are held weakly and told in the order they were added.
    void addObserver(std::weak_ptr<Observer> observer);

    int64_t cardCount() const { return m_cardCount; }
    bool isShelfSlot(int64_t index) const { return index >= 0 && index < m_cardCount; }
    // The slots and the off-shelf friends together.
    int64_t friendCount() const { return m_cardCount + static_cast<int64_t>(m_addedFriends.size()); }

    // ---- The slots: presence and now-statuses (ShelfPeople.cpp) ----

    // One record per slot, element i for slot i.
    const std::vector<SlotRecord>& slots() const { return m_slots; }
    // A field of the record at a friend index; none outside the slots.
    template <typename T> std::optional<T> slotValue(T SlotRecord::*field, int64_t index) const
    {
        if (!isShelfSlot(index))
            return std::nullopt;
        return m_slots[static_cast<size_t>(index)].*field;
    }
    // One state per slot, element i for slot i; states beyond the slots are left out. A slot is alive
    // when its friend is awake with energy 0.9 or more and not dimmed; a carried now-status older than
    // the held one is ignored; the status line is the now-status' activity line, else the trimmed status.
    void apply(const std::vector<CardState>& states);
    // One slot's now-status from a single event; an event older than the held status is ignored.
    void applyFriendNowStatus(int64_t slot, std::optional<OwnerNowStatus> status, std::optional<Date> at);
    // Element i replaces slot i's profile for every i inside both lists; the handle gets its "@".
    void setFriendProfiles(const std::vector<FriendProfile>& profiles);
    // The user id of each slot's friend (cut or padded to one per slot) and the order of the owner's
    // circle. A slot whose friend changed loses its status line, now-status and time and bumps its epoch.
    void applyFriendIds(
        const std::vector<std::optional<core::Uuid>>& ids, const std::vector<core::Uuid>& circleOrder);
    std::vector<std::optional<core::Uuid>> friendIds() const;
    const std::vector<core::Uuid>& circleOrder() const { return m_circleOrder; }
    // The slot whose friend has that user id.
    std::optional<int64_t> seatOf(const core::Uuid& userId) const;
    // A friend's own look for a slot; the same look again changes nothing.
    void setFriendAppearance(const OwnerAppearance& appearance, int64_t slot);
    // Drops a slot's own look; nothing for a slot without one.
    void clearFriendAppearance(int64_t slot);
    const std::map<int64_t, OwnerAppearance>& friendAppearances() const { return m_friendAppearances; }

    // The slots that hold a present friend; none means every slot. Setting the same value again does
    // nothing; an in-place change is compared once after `change` ran.
    const std::optional<std::set<int64_t>>& presentSlots() const { return m_presentSlots; }
    void setPresentSlots(std::optional<std::set<int64_t>> slots);
    void updatePresentSlots(const std::function<void(std::optional<std::set<int64_t>>&)>& change);
    // A slot counts as present when every slot does or it is in the set.
    bool isPresent(int64_t slot) const { return !m_presentSlots || m_presentSlots->contains(slot); }
    // The present slots: the set, or every slot.
    std::set<int64_t> occupiedSlots() const;

    // ---- Presence questions about a friend index (ShelfPeople+Questions.cpp) ----

    bool friendSleeping(int64_t index) const;
    bool friendIsAtTheMac(int64_t index) const;
    // A slot's alive flag or a list friend's; false for any other index.
    bool friendAlive(int64_t index) const;
    // A list friend's name, else the slot's name, else "".
    std::string friendDisplayName(int64_t index) const;
    bool isBotFriend(int64_t index) const;
    // A list friend's profile, a slot's, else an empty one.
    FriendProfile friendProfileData(int64_t index) const;
    // A slot's full now-status line, else its status line; none outside the slots.
    std::optional<std::string> friendNowLine(int64_t index) const;
    // One line of the hub roster for a friend.
    std::string friendRosterLine(int64_t index) const;
    // The availability family of a friend at the computer whose now-status names a known availability.
    std::optional<NowCatalog::AvailabilityFamily> availabilityFamily(int64_t index) const;
    // Up to three other present slots, in ascending order.
    std::vector<int64_t> mutuals(int64_t index) const;
    // Who an index names now; none outside the slots and the list.
    std::optional<FriendIdentity> friendIdentity(int64_t index) const;
    std::optional<int64_t> indexOfFriend(const FriendIdentity& identity) const;
    // The unread entries that belong to nobody seated on the shelf: written for a slot that is not
    // present, or for someone whose user id sits in no slot; the moment shown on the new-slot card
    // (`shownEvent`) is left out.
    std::vector<HistoryEntry> unreadOutside(
        const HistoryLog& history, std::optional<core::Uuid> shownEvent) const;

    // ---- The off-shelf friend list (ShelfPeople+List.cpp) ----

    const std::vector<AddedFriend>& addedFriends() const { return m_addedFriends; }
    // Replaces the list and returns the handles that were not in it before. Looks follow the user
    // identifier; a list equal in every compared field (the look and the bot flag are not compared)
    // stores nothing and sends nothing.
    std::vector<std::string> setListFriends(const std::vector<AddedFriendInput>& inputs);
    // A friend accepted without a server joins the end of the list; returns its friend index.
    int64_t addListFriend(AddedFriend listed);
    // Drops a list friend; later friends move down one index. False for an unknown handle.
    bool removeListFriend(const std::string& handle);
    // Stores a list friend's look; the same look again changes nothing.
    void setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance& appearance);
    // The friend index of the first list friend with that user identifier, or with that handle.
    std::optional<int64_t> addedFriendIndex(const core::Uuid& userId) const;
    std::optional<int64_t> listFriendIndex(const std::string& handle) const;
    // The user identifier of the off-shelf friend at a friend index, when that friend has one.
    std::optional<core::Uuid> addedFriendUserId(int64_t index) const;
    // A stable identifier for a friend known only by handle: djb2 of the handle's bytes, exactly as
    // given, in the last 48 bits of a fixed version-4 pattern.
    static core::Uuid syntheticListFriendId(const std::string& handle);

    // ---- The owner (ShelfPeople+Owner.cpp) ----

    const OwnerProfileData& owner() const { return m_owner; }
    // The mood bucket of the owner's now-status.
    const std::optional<Mood>& ownerMood() const { return m_ownerMood; }
    const std::vector<std::string>& recentActivityKeys() const { return m_recentActivityKeys; }
    // The current activity first, then the recently used ones: at most five keys, unknown ones skipped.
    std::vector<NowPreset> recentActivities() const;
    // The owner is invisible to friends.
    bool isGhost() const;
    // What the owner's caption says the owner is doing: do-not-disturb, invisible, the activity line or
    // the status line.
    std::optional<std::string> ownerActivityLine() const;
    // Incoming touches stay quiet: do-not-disturb or quiet hours, nothing else.
    bool inboxIsSilent() const { return m_owner.dnd || m_owner.settings.quietHours; }

    // The one entry for a new now-status, whoever sets it; none clears it. A first status set under
    // do-not-disturb carries it; a status with an availability sets do-not-disturb by it. The same status
    // again changes nothing.
    void applyOwnerNowStatus(const std::optional<OwnerNowStatus>& status);
    // Replaces only the activity of the current now-status by a catalogue key.
    void setOwnerActivity(const std::string& key);
    // Switches do-not-disturb and writes it into the stored status's availability.
    void setOwnerDND(bool on);
    // The free status line, trimmed; blank is none.
    void setOwnerStatus(const std::optional<std::string>& text);
    void setNowPrivacy(AppSettings::NowPrivacy privacy);
    // New settings from the settings popover, always told.
    void updateSettings(const AppSettings& settings);
    // Trimmed, blank is none; told only on a change.
    void setOwnerTagline(const std::optional<std::string>& tagline);
    // Name trimmed, handle with one leading "@"; always told.
    void setOwnerIdentity(const std::optional<std::string>& name, const std::optional<std::string>& handle,
        std::vector<std::string> tags);
    // A new look for the owner's head.
    void applyOwnerAppearance(const OwnerAppearance& look);
    // The look saved in the head studio, with the name, handle and tags edited beside it.
    void saveOwnerLook(const OwnerAppearance& look, const std::optional<std::string>& name,
        const std::optional<std::string>& handle, std::vector<std::string> tags);
    // The owner's profile as the server holds it, texts normalised as the owner's setters do.
    void applyOwnerProfile(const OwnerProfileData& profile);
    // Stores that other operations make as part of their own work; nothing is told.
    void storeCompact(bool compact) { m_owner.settings.compact = compact; }
    void storePinnedOrder(const std::vector<core::Uuid>& order) { m_owner.pinnedOrder = order; }
    void storeDemoPending(bool pending) { m_owner.settings.demoPending = pending; }
    // The owner closed the demo card for good.
    void storeDemoDismissed();
    // Set before the first run's changes, so that every profile report after it carries the flag.
    void setOwnerOnboarded(bool onboarded) { m_owner.onboarded = onboarded; }
    // A handle trimmed, none when blank or only "@", otherwise with exactly one leading "@".
    static std::optional<std::string> normalizedHandle(const std::optional<std::string>& handle);

    // ---- Together and friend requests (ShelfPeople+Together.cpp) ----

    // The friends' pairs and rooms the server lists, newest first; an equal list changes nothing.
    const std::vector<RemoteRoom>& remotePairs() const { return m_remotePairs; }
    void applyRemotePairs(const std::vector<RemoteRoom>& pairs);
    // The first listed session whose people are all present.
    std::optional<RemoteRoom> firstPresentPair() const;
    // The friend is one of the two of a listed friends' pair.
    bool isInRemotePair(int64_t index) const;
    // Newest start first; at the same start the higher first member, then the higher second member,
    // first; entries equal in all three keep their given order.
    static std::vector<RemoteRoom> sortedPairs(std::vector<RemoteRoom> pairs);

    // Sessions end only when the server says so, and friends' pairs come only from its list (live mode).
    bool serverAuthoritativeTogether() const { return m_serverAuthoritativeTogether; }
    void setServerAuthoritativeTogether(bool on) { m_serverAuthoritativeTogether = on; }

    // The owner's outgoing together request waiting for an answer: one at a time.
    const std::optional<PendingInvite>& pendingInvite() const { return m_pendingInvite; }
    // False, and nothing changed, while a request is waiting.
    bool setPendingInvite(PendingInvite invite);
    // The waiting request, taken away; with a friend index only the request to that friend.
    std::optional<PendingInvite> takePendingInvite(std::optional<int64_t> friendIndex = std::nullopt);

    // The owner's own room, while the owner has one.
    const std::optional<OwnerRoom>& ownerRoom() const { return m_ownerRoom; }
    void openOwnerRoom(OwnerRoom room) { m_ownerRoom = std::move(room); }
    std::optional<OwnerRoom> closeOwnerRoom();
    // Guests asked in, and a guest who answered or left.
    void addInvited(const std::vector<int64_t>& guests);
    void dropInvited(int64_t slot);

    // The together activities the owner has unlocked; the same keys again change nothing.
    const std::set<std::string>& unlockedKeys() const { return m_unlockedKeys; }
    void setUnlocks(const std::set<std::string>& keys);
    void unlock(const std::string& key);

    // With it the server owns the friend list: the shelf makes no local list changes and no synthetic ids.
    bool serverAuthoritativeFriends() const { return m_serverAuthoritativeFriends; }
    void setServerAuthoritativeFriends(bool on) { m_serverAuthoritativeFriends = on; }
    // The owner's one outgoing friend request the server holds as pending.
    const std::optional<std::string>& pendingFriendHandle() const { return m_pendingFriendHandle; }
    // The request is pending at the server; it becomes the pending one only when none is.
    void requestFriend(const std::string& handle);
    void endFriendRequest(FriendRequestEnd end);
    // The request failed, was refused or was withdrawn.
    void declineFriend() { endFriendRequest(FriendRequestEnd::declined); }
    void clearFriendPending() { declineFriend(); }

private:
    ShelfPeople(int64_t cardCount, OwnerProfileData owner);

    // Tells every living observer, in order; the list may grow meanwhile.
    template <typename... Params, typename... Args>
    void notify(void (Observer::*notice)(Params...), Args&&... args)
    {
        const auto observers = m_observers;
        for (const auto& weak : observers) {
            if (auto observer = weak.lock())
                ((*observer).*notice)(args...);
        }
    }
    std::vector<bool> aliveFlags() const;
    const AddedFriend* listed(int64_t index) const;

    const int64_t m_cardCount;
    std::vector<std::weak_ptr<Observer>> m_observers;

    std::vector<SlotRecord> m_slots;
    std::vector<core::Uuid> m_circleOrder;
    std::optional<std::set<int64_t>> m_presentSlots;
    std::map<int64_t, OwnerAppearance> m_friendAppearances;
    std::vector<AddedFriend> m_addedFriends;

    OwnerProfileData m_owner;
    std::optional<Mood> m_ownerMood;
    std::vector<std::string> m_recentActivityKeys { "working", "eating", "gaming", "around" };

    std::vector<RemoteRoom> m_remotePairs;
    bool m_serverAuthoritativeTogether { false };
    std::optional<PendingInvite> m_pendingInvite;
    std::optional<OwnerRoom> m_ownerRoom;
    std::set<std::string> m_unlockedKeys;
    bool m_serverAuthoritativeFriends { false };
    std::optional<std::string> m_pendingFriendHandle;
};

} // namespace vidar

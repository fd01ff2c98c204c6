#pragma once

#include "cards/ChipHosting.h"
#include "core/CallRecord.h"
#include "kit/View.h"
#include "model/OwnerAppearance.h"
#include "rig/HeadPuppet.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vidar {

// The card of a pair or room on the shelf: one head per member, the owner among them as the shelf
// size. Until its look is built it is the least version the shelf needs: it keeps its members and the
// heads its factory makes for them, takes the room or compact width, draws nothing and records what
// it is asked to do. Owned by the shelf scene, ticked weakly by the frame clock; main thread only.
class TogetherCardView final : public kit::View, public Tickable, public ChipHosting {
public:
    // Makes the head of a member (a slot, or the owner as the shelf size); none where no head is drawn.
    using RigFactory = std::function<std::shared_ptr<HeadPuppet>(int64_t index)>;

    static std::shared_ptr<TogetherCardView> create(int64_t cardCount, RigFactory makeRig);

    // Shows the members (friend indices, the owner as the shelf size); an empty list hides the card's
    // content.
    void show(std::vector<int64_t> members, bool compact);
    const std::vector<int64_t>& members() const { return m_members; }
    // One head per index 0 to the shelf size, present for the members shown.
    const std::vector<std::shared_ptr<HeadPuppet>>& rigs() const { return m_rigs; }
    std::vector<std::shared_ptr<HeadPuppet>> activeRigs() const;
    // The head of a member reacts, or plays a hand gesture; an index that is not a member does nothing.
    void react(int64_t index);
    void play(PingGesture, int64_t index);

    // 92 x 112 when compact, else the room width of the member count x 112; nothing without members
    // or when the form does not change.
    void setForm(bool compact);
    bool isCompact() const { return m_compact; }

    // A friend's look changed (none: back to the default look): the card's head of that index follows
    // it, made by `makeRig` where it has to be built anew. The stand-in only records the call.
    void refreshRig(int64_t index, const std::optional<OwnerAppearance>& appearance,
        const std::function<std::shared_ptr<HeadPuppet>()>& makeRig);

    // The hover target (0 or 1) and the slide target (-30, 0 or 30 points) the shelf's hover writes.
    double hoverTarget { 0 };
    double slideTarget { 0 };

    // The union of its chips and room-chat stack in its own coordinates; none while it shows neither.
    std::optional<kit::Rect> overlayRectInView() const { return std::nullopt; }

    void advance(double) override { }

    // ChipHosting: a member's chip above that member's head, under the member's key.
    void hostChip(std::shared_ptr<kit::Layer> chip, int key) override;
    void removeChip(int key) override;

    const core::CallRecord& calls() const { return m_calls; }

    std::function<void(int64_t memberIndex)> onTap;

private:
    TogetherCardView(int64_t cardCount, RigFactory makeRig);

    int64_t m_cardCount;
    RigFactory m_makeRig;
    std::vector<int64_t> m_members;
    std::vector<std::shared_ptr<HeadPuppet>> m_rigs;
    bool m_compact { false };
    core::CallRecord m_calls;
};

} // namespace vidar

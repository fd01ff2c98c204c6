#pragma once

#include "kit/Color.h"
#include "kit/Image.h"
#include "panels/PopoverStandIn.h"
#include "panels/ProfileBento.h"
#include "rig/HeadPuppet.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vidar {

// The profile popover of a friend or of the owner: plates arranged around the anchor card.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. The frame clock ticks it. Owned by the shelf
// scene; main thread only.
class ProfileView final : public PopoverStandIn, public Tickable {
public:
    // One line of the now plate.
    struct Facet {
        std::string emoji;
        std::string text;
        std::optional<kit::Color> dot;

        bool operator==(const Facet&) const = default;
    };
    // Horizontal limits (left, right) and vertical room (below, above) of the placement.
    using Band = std::pair<double, double>;
    using Room = std::pair<double, double>;

    static std::shared_ptr<ProfileView> create() { return std::shared_ptr<ProfileView>(new ProfileView); }

    // The dot of a present person (the open availability) and of do-not-disturb (the silent one).
    static const kit::Color& presenceDot();
    static const kit::Color& dndDot();

    void configure(int64_t friendIndex, const std::string& name, const std::string& handle,
        const std::optional<std::string>& tagline, const std::vector<Facet>& facets,
        const std::vector<std::string>& tags, const std::vector<int64_t>& mutuals,
        std::shared_ptr<HeadPuppet> rig, bool isBot, std::optional<bool> onShelf,
        std::function<std::optional<kit::Image>(int64_t)> headToken);
    // Places the plates around the anchor without a reveal.
    void place(const kit::Rect& anchor, kit::Size scene, std::optional<Band> band, std::optional<Room> room);
    // Places the plates, marks the profile shown and reveals it when it was hidden.
    void show(const kit::Rect& anchor, kit::Size scene, std::optional<Band> band, std::optional<Room> room);
    // When shown: marks it not shown, forgets the friend and the plan, fades out.
    void hide();
    // Whether a scene point falls on the ghost card or a plate.
    bool hits(kit::Point scenePoint) const;

    // The friend shown; none for the owner or when hidden.
    const std::optional<int64_t>& friendIndex() const { return m_friend; }
    bool isOwner() const { return m_isOwner; }
    const std::optional<ProfileBento::Plan>& plan() const { return m_plan; }
    // The head the profile draws itself when it is not anchored to a head on the shelf; none otherwise.
    const std::shared_ptr<HeadPuppet>& rig() const { return m_rig; }

    void advance(double) override { }

    std::function<void()> onPing;
    std::function<void()> onBubble;
    std::function<void()> onTogether;
    std::function<void(int64_t friendIndex)> onPickMutual;
    std::function<void()> onEditLook;
    std::function<void()> onEditProfile;
    std::function<void()> onOpenNowComposer;
    std::function<void(bool on)> onToggleDND;
    std::function<void()> onOpenSettings;
    std::function<void()> onClose;
    std::function<void()> onSetOnShelf;
    std::function<void()> onUnfriend;
    std::function<void()> onBlock;

private:
    ProfileView() = default;
    void record(const char* name, const kit::Rect& anchor, kit::Size scene);

    std::optional<int64_t> m_friend;
    bool m_isOwner { false };
    std::optional<ProfileBento::Plan> m_plan;
    std::shared_ptr<HeadPuppet> m_rig;
};

} // namespace vidar

#pragma once

#include "kit/Color.h"
#include "kit/Image.h"
#include "panels/PopoverStandIn.h"
#include "panels/ProfileBento.h"
#include "rig/HeadPuppet.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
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
    // The callback of this view a button of an actions row fires.
    enum class Action {
        ping,
        bubble,
        together,
        setOnShelf,
        unfriend,
        block,
        openSettings,
        editLook,
        editProfile,
    };
    // A button; in a shared row it takes its part of the row's width, elsewhere its own width.
    struct ActionButton {
        std::string title;
        Action action;
        std::optional<double> width {};

        bool operator==(const ActionButton&) const = default;
    };
    // The owner's do-not-disturb switch: a dot and a word, lit while active. Tapping it asks for the
    // opposite of the state it was built with.
    struct StatusChip {
        std::string text;
        bool active { false };
        // The chip is as wide as its word needs.
        double width { 0 };

        bool operator==(const StatusChip&) const = default;
    };
    // Buttons sharing a total width with a gap between them; a subdued row is drawn quieter.
    struct ActionRow {
        std::vector<ActionButton> buttons;
        double total { 0 };
        double gap { 0 };
        bool subdued { false };

        bool operator==(const ActionRow&) const = default;
    };
    // The heads of friends in common, drawn from the images the provider gives per friend index.
    struct MutualRow {
        std::vector<int64_t> indexes;
        std::function<std::optional<kit::Image>(int64_t)> headImage;

        // Rows are the same when they show the same friends; the provider is not compared.
        bool operator==(const MutualRow& other) const { return indexes == other.indexes; }
    };
    // Chips and buttons each of its own width, side by side with a gap.
    struct ControlRow {
        std::vector<std::variant<StatusChip, ActionButton>> controls;
        double gap { 0 };
        bool subdued { false };

        bool operator==(const ControlRow&) const = default;
    };
    using Row = std::variant<ActionRow, MutualRow, ControlRow>;

    // What each plate holds, as the shelf hands it over; the stand-in keeps it without drawing it.
    struct HeaderContent {
        std::string name;
        std::string handle;
        bool operator==(const HeaderContent&) const = default;
    };
    struct NowContent {
        std::vector<Facet> facets;
        bool operator==(const NowContent&) const = default;
    };
    // The owner's now plate: the owner's line, or none (the plate then invites to set one).
    struct OwnerNowContent {
        std::optional<std::string> line;
        bool operator==(const OwnerNowContent&) const = default;
    };
    struct StackContent {
        std::vector<Row> rows;
        double width { 0 };
        double rowGap { 0 };
        bool operator==(const StackContent&) const = default;
    };
    struct AboutContent {
        std::optional<std::string> tagline;
        std::vector<std::string> tags;
        bool operator==(const AboutContent&) const = default;
    };
    // A built plate: its content and its size.
    struct Built {
        std::variant<HeaderContent, NowContent, OwnerNowContent, StackContent, AboutContent> content;
        kit::Size size;
        bool operator==(const Built&) const = default;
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
    // Shows a friend's profile from now on (not the owner's).
    void setFriend(int64_t friendIndex);
    // Shows the owner's profile from now on: no friend.
    void setOwner();
    // Drops every plate and the centre head.
    void reset();
    // The head drawn in the middle when the profile is not anchored to a shelf head (none: no head).
    void setCenter(std::shared_ptr<HeadPuppet> rig, bool isBot);
    const std::shared_ptr<HeadPuppet>& rig() const { return m_rig; }
    bool centerIsBot() const { return m_centerIsBot; }

    // The plate builders; each gives none when it has nothing to show.
    std::optional<Built> headerPlate(const std::string& name, const std::string& handle) const;
    std::optional<Built> nowPlate(const std::vector<Facet>& facets) const;
    std::optional<Built> ownerNowPlate(const std::optional<std::string>& line) const;
    std::optional<Built> stackPlate(std::vector<Row> rows, double width, double rowGap) const;
    std::optional<Built> aboutPlate(
        const std::optional<std::string>& tagline, const std::vector<std::string>& tags) const;
    static Row share(std::vector<ActionButton> buttons, double total, double gap, bool subdued);
    // The do-not-disturb chip with its word measured.
    static StatusChip statusChip(std::string text, bool active);
    static Row controls(
        std::vector<std::variant<StatusChip, ActionButton>> controls, double gap, bool subdued);
    static Row mutualRow(
        std::vector<int64_t> indexes, std::function<std::optional<kit::Image>(int64_t)> headImage);
    // What a tap on a button or on the chip of a built plate does: the matching callback.
    void tap(Action action);
    void tap(const StatusChip& chip);

    // Places a plate; none removes it.
    void setPlate(ProfileBento::Plate plate, std::optional<Built> built);
    const std::map<ProfileBento::Plate, Built>& built() const { return m_built; }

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
    std::map<ProfileBento::Plate, Built> m_built;
    std::shared_ptr<HeadPuppet> m_rig;
    bool m_centerIsBot { false };
};

} // namespace vidar

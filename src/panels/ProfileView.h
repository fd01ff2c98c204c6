#pragma once

#include "kit/Color.h"
#include "kit/Image.h"
#include "kit/View.h"
#include "panels/ProfileBento.h"
#include "rig/HeadPuppet.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vidar {

class CardView;

// The profile of a friend or of the owner: a transparent overlay as large as the shelf's scene holding
// up to five rounded plates (header, now, actions, about, mutual friends) that the bento places around
// the profile's card. A friend without a visible card gets a copy of the card with a live head at the
// anchor. Every action leaves through a callback; the overlay keeps nothing and talks to nobody. Clicks
// beside the plates fall through to the views below. The shelf scene owns the one overlay for its
// whole life and fills, places and hides it; the frame clock ticks it weakly. Main thread only.
class ProfileView final : public kit::View, public Tickable {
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
    // The owner's do-not-disturb chip. Tapping it asks for the opposite of the state it was built with.
    struct StatusChip {
        std::string text;
        bool active { false };
        // The chip is as wide as its word and 18 points.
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
    // Chips and buttons each of its own width.
    struct ControlRow {
        std::vector<std::variant<StatusChip, ActionButton>> controls;
        double gap { 0 };
        bool subdued { false };

        bool operator==(const ControlRow&) const = default;
    };
    using Row = std::variant<ActionRow, MutualRow, ControlRow>;

    // What each plate shows.
    struct HeaderContent {
        std::string name;
        std::string handle;
        bool operator==(const HeaderContent&) const = default;
    };
    struct NowContent {
        std::vector<Facet> facets;
        bool operator==(const NowContent&) const = default;
    };
    // The owner's now plate: the owner's line, or none (the plate then says there is none).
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
    // A built plate: what it shows, its size and its view.
    struct Built {
        std::variant<HeaderContent, NowContent, OwnerNowContent, StackContent, AboutContent> content;
        kit::Size size;
        std::shared_ptr<kit::View> view;

        // Plates are the same when they show the same at the same size, whichever view draws them.
        bool operator==(const Built& other) const { return content == other.content && size == other.size; }
    };

    using Band = ProfileBento::Band;
    using Room = ProfileBento::Room;

    static std::shared_ptr<ProfileView> create();

    // The dot of a present person (the open availability) and of do-not-disturb (the silent one).
    static const kit::Color& presenceDot();
    static const kit::Color& dndDot();
    // Every plate's fill and border.
    static const kit::Color& plateFill();
    static const kit::Color& plateBorder();

    // Fills the overlay with a friend's profile; it does not show it. A rig is given only for a friend
    // without a visible card: the overlay then draws its own copy of the card around it.
    void configure(int64_t friendIndex, const std::string& name, const std::string& handle,
        const std::optional<std::string>& tagline, const std::vector<Facet>& facets,
        const std::vector<std::string>& tags, const std::vector<int64_t>& mutuals,
        std::shared_ptr<HeadPuppet> rig, bool isBot, std::optional<bool> onShelf,
        std::function<std::optional<kit::Image>(int64_t)> headToken);
    // Fills the overlay with the owner's profile. The facets are not shown; no card copy is drawn.
    void configureOwner(const std::string& name, const std::string& handle,
        const std::optional<std::string>& tagline, const std::vector<std::string>& tags,
        const std::vector<Facet>& facets, const std::optional<std::string>& currentNowLine, bool dnd,
        std::shared_ptr<HeadPuppet> rig);

    // Drops every plate, every control, the card copy and its head.
    void reset();
    // The copy of the card with a live head, for a friend without a visible card (none: no copy).
    void setCenter(std::shared_ptr<HeadPuppet> rig, bool isBot);
    const std::shared_ptr<HeadPuppet>& rig() const { return m_rig; }
    const std::shared_ptr<CardView>& ghost() const { return m_ghost; }
    bool centerIsBot() const { return m_centerIsBot; }

    // The plate builders. Each builds the plate's view and gives none when it has nothing to show; the
    // controls it makes join interactives() in the order they are made.
    std::optional<Built> headerPlate(const std::string& name, const std::string& handle);
    std::optional<Built> nowPlate(const std::vector<Facet>& facets);
    std::optional<Built> ownerNowPlate(const std::optional<std::string>& line);
    std::optional<Built> stackPlate(std::vector<Row> rows, double width, double rowGap);
    std::optional<Built> aboutPlate(
        const std::optional<std::string>& tagline, const std::vector<std::string>& tags);
    static Row share(std::vector<ActionButton> buttons, double total, double gap, bool subdued);
    // The do-not-disturb chip with its word measured.
    static StatusChip statusChip(std::string text, bool active);
    static Row controls(
        std::vector<std::variant<StatusChip, ActionButton>> controls, double gap, bool subdued);
    static Row mutualRow(
        std::vector<int64_t> indexes, std::function<std::optional<kit::Image>(int64_t)> headImage);
    // What a tap on a button or on the chip does: the matching callback.
    void tap(Action action);
    void tap(const StatusChip& chip);

    // Keeps a plate; none removes it. A replaced plate takes its controls with it.
    void setPlate(ProfileBento::Plate plate, std::optional<Built> built);
    const std::map<ProfileBento::Plate, Built>& built() const { return m_built; }
    // The clickable controls of the current content, in the order they were made.
    const std::vector<std::shared_ptr<kit::View>>& interactives() const { return m_interactives; }

    // Lays the plates out around the anchor (in the overlay's space) for the scene's size, without any
    // animation.
    void place(const kit::Rect& anchor, kit::Size scene, std::optional<Band> band, std::optional<Room> room);
    // Places the plates and shows the overlay; only when it was hidden the plates spring in one after
    // another.
    void show(const kit::Rect& anchor, kit::Size scene, std::optional<Band> band, std::optional<Room> room);
    // When shown: forgets the friend and the plan and fades out. The plates stay until the next fill.
    void hide();
    bool isShown() const { return m_isShown; }

    // Whether a point of the overlay's space falls on the card copy or on a plate (grown by 2 points).
    bool hits(kit::Point point) const;
    // The control under a point of the overlay's space, each grown by 3 points; none elsewhere.
    kit::View* interactiveView(kit::Point point) const;
    // Only the card copy and the plates take the pointer; beside them it falls through.
    kit::View* hitTest(kit::Point point) override;

    // The friend shown; none for the owner and after hiding.
    const std::optional<int64_t>& friendIndex() const { return m_friend; }
    bool isOwner() const { return m_isOwner; }
    // The layout in use while shown; none when hidden.
    const std::optional<ProfileBento::Plan>& plan() const { return m_plan; }

    // While shown: the card copy's head, then the card copy.
    void advance(double seconds) override;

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

protected:
    // A press on a plate stays on the plate: nothing behind the profile hears of it.
    void mouseDown(const kit::MouseEvent&) override { }
    void mouseUp(const kit::MouseEvent&) override { }

private:
    ProfileView();
    using ViewRows = std::vector<std::vector<std::shared_ptr<kit::View>>>;
    // Lays rows of views into one plate; none when every row is empty.
    std::optional<std::pair<std::shared_ptr<kit::View>, kit::Size>> stack(
        ViewRows rows, double width, double rowGap);
    std::vector<std::shared_ptr<kit::View>> rowViews(const Row& row);
    std::shared_ptr<kit::View> actionButton(
        const std::string& title, Action action, double width, bool subdued);
    void reveal();

    std::optional<int64_t> m_friend;
    bool m_isOwner { false };
    bool m_isShown { false };
    std::optional<ProfileBento::Plan> m_plan;
    std::map<ProfileBento::Plate, Built> m_built;
    std::vector<std::shared_ptr<kit::View>> m_interactives;
    std::shared_ptr<CardView> m_ghost;
    std::shared_ptr<HeadPuppet> m_rig;
    bool m_centerIsBot { false };
    // Counts showings, so that a fade that ends after the next showing leaves the overlay alone.
    uint64_t m_epoch { 0 };
};

} // namespace vidar

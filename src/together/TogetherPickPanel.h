#pragma once

#include "kit/Font.h"
#include "kit/View.h"
#include "model/TogetherActivity.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kit {
class Label;
class TextField;
} // namespace kit

namespace vidar {

class ActivityPickButton;
class AssembleButton;
class CloseGlyphButton;
class DoorToggle;
class GuestChip;

// The room assembly popover. For a new room ("собрать комнату") the owner picks an activity, may type a
// topic, picks up to four guests and sets the door; in the adding mode ("позвать ещё") only guests are
// picked, at most as many as there are free seats. It reports through its callbacks and talks to
// nothing else. Made once by the shelf scene and kept (alpha 0 while closed) for its whole life; every
// configure and every new set of unlocks lays it out anew. Main thread only.
class TogetherPickPanel final : public kit::View {
public:
    static constexpr double width = 280;
    static constexpr size_t topicLimit = 60;
    static constexpr int64_t maxGuests = 4;

    // One friend the panel offers as a guest.
    struct Guest {
        int64_t slot;
        std::string name;
        bool awake;

        bool operator==(const Guest&) const = default;
    };

    static std::shared_ptr<TogetherPickPanel> create();

    // A new room: the guests offered, the friend to preselect (ignored when not offered) and the
    // activity (none keeps the last one). The door closes and the topic empties.
    void configure(std::vector<Guest> guests, std::optional<int64_t> preselect,
        std::optional<TogetherActivity> activity);
    // More guests for the running room, at most `seats` of them (a negative count is none).
    void configureAdding(std::vector<Guest> guests, int64_t seats);

    // The unlock keys decide which activities are offered; a different set lays the panel out at once.
    const std::set<std::string>& unlocks() const { return m_unlocks; }
    void setUnlocks(const std::set<std::string>& keys);

    bool isShown() const { return m_isShown; }
    // Moves the panel there; when it was closed, it springs up from a squashed, lowered copy.
    void show(kit::Point origin);
    // Fades out in 0.12 s; nothing when closed.
    void hide();
    // The control that takes a click at a point of the panel's own coordinates, for the shelf's
    // click-through test.
    kit::View* interactiveView(kit::Point point);

    // The button's action (and the topic's Return): ends the editing, then assembles the room, or
    // invites the picked guests when there are any.
    void commit();
    // Picks or unpicks an offered guest; false when the pick was refused (the hint says why) or the
    // friend is not offered.
    bool toggle(int64_t guest);
    // Selects an activity and hides the hint.
    void selectActivity(TogetherActivity activity);

    // The topic trimmed, none when blank, else its first 60 characters.
    std::optional<std::string> topic() const;
    TogetherActivity activity() const { return m_activity; }
    const std::vector<int64_t>& invited() const { return m_invited; }
    bool doorOpen() const { return m_doorOpen; }
    const std::vector<Guest>& guests() const { return m_guests; }
    bool addMode() const { return m_addMode; }
    int64_t seatsLeft() const { return m_seatsLeft; }

    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<kit::View>& fieldBox() const { return m_fieldBox; }
    const std::shared_ptr<kit::TextField>& field() const { return m_field; }
    const std::shared_ptr<DoorToggle>& doorToggle() const { return m_doorToggle; }
    const std::shared_ptr<AssembleButton>& assembleButton() const { return m_assembleButton; }
    const std::shared_ptr<kit::Label>& hint() const { return m_hint; }
    const std::vector<std::shared_ptr<ActivityPickButton>>& presetButtons() const { return m_presetButtons; }
    const std::vector<std::shared_ptr<GuestChip>>& guestChips() const { return m_guestChips; }
    const std::vector<std::shared_ptr<kit::Label>>& rows() const { return m_rows; }

    std::function<void(TogetherActivity, const std::optional<std::string>& topic,
        const std::vector<int64_t>& invite, bool openDoor)>
        onAssemble;
    std::function<void(const std::vector<int64_t>& friends)> onInviteMore;
    std::function<void()> onClose;

private:
    TogetherPickPanel();
    void build();
    void rebuild();
    void clearRows();
    // The activity buttons and the topic's field below `y`; returns where the next row starts.
    double placeActivities(const std::vector<TogetherActivity>& activities, double y);
    // "кого зовём" and the guest chips below `y`, in rows as counted for the height; returns where the next
    // row starts.
    double placeGuests(const std::vector<double>& chipWidths, int64_t guestRows, double y);
    void refreshSelection();
    void showHint(const std::string& text);
    void topicEdited();
    std::shared_ptr<kit::Label> addRowLabel(const std::string& text, const kit::Font& font, double alpha);

    std::set<std::string> m_unlocks;
    bool m_isShown { false };
    TogetherActivity m_activity { TogetherActivity::idle };
    std::vector<int64_t> m_invited;
    bool m_doorOpen { false };
    std::vector<Guest> m_guests;
    bool m_addMode { false };
    int64_t m_seatsLeft { maxGuests };
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::shared_ptr<kit::View> m_fieldBox;
    std::shared_ptr<kit::TextField> m_field;
    std::shared_ptr<DoorToggle> m_doorToggle;
    std::shared_ptr<AssembleButton> m_assembleButton;
    std::shared_ptr<kit::Label> m_hint;
    std::vector<std::shared_ptr<ActivityPickButton>> m_presetButtons;
    std::vector<std::shared_ptr<GuestChip>> m_guestChips;
    std::vector<std::shared_ptr<kit::Label>> m_rows;
};

} // namespace vidar

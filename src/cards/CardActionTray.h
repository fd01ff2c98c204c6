#pragma once

#include "cards/CardPanel.h"
#include "cards/CardPanelPresence.h"
#include "kit/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vidar {

class TrayButton;
class TrayWordButton;

// What a tray button stands for. Every action but leave is a round glyph button; leave is the word.
enum class TrayAction {
    ping,
    message,
    together,
    invite,
    leave,
};

// The small dark tray of round glyph buttons that pops up under a hovered friend card (ping,
// message, together) or under the together card of the owner's room (ping, message, invite and the
// word "выйти"). It knows nothing of friends or rooms and reports the tapped action. The shelf scene
// owns two trays for its whole life, places them and finds their buttons under the pointer. Main
// thread only.
class CardActionTray final : public kit::View, public CardPanel {
public:
    using Action = TrayAction;

    static constexpr double height = 40;

    static std::shared_ptr<CardActionTray> create(std::vector<Action> actions);

    const std::vector<Action>& actions() const { return m_actions; }
    const std::vector<std::shared_ptr<TrayButton>>& buttons() const { return m_buttons; }
    const std::shared_ptr<TrayWordButton>& word() const { return m_word; }

    // A new title for the word button; the tray grows or shrinks with it. Nothing without a word
    // button or with the title already shown.
    void setWord(std::string title);
    // Offers only these of the tray's actions, in the tray's own order: the other buttons are hidden
    // and take no room, so the tray shrinks. Every action is offered at creation.
    void setOffered(const std::vector<Action>& offered);
    bool offers(Action action) const;

    // CardPanel: always moves the tray; pops it in only when it was hidden.
    bool isShown() const override { return m_presence.isShown(); }
    void show(kit::Point origin) override;
    // Fades the tray out when it is shown; its glyph buttons lose their hover.
    void hide();

    // The button under a point of the tray's own coordinates. Cells touch: a point on the boundary
    // between two belongs to the right-hand one.
    kit::View* button(kit::Point point) const;

    std::function<void(Action)> onAction;

private:
    explicit CardActionTray(std::vector<Action> actions);
    void build();
    void layoutCells();

    std::vector<std::shared_ptr<TrayButton>> m_buttons;
    std::shared_ptr<TrayWordButton> m_word;
    std::vector<Action> m_actions;
    std::vector<Action> m_offered;
    CardPanelPresence m_presence;
};

} // namespace vidar

/*
 * Lays out a row of action controls whose width follows what is currently offered. The actions
 * given at creation fix the set and its order, and build() makes their controls once. Later
 * changes only hide, show or retitle them, after which layoutCells() closes the gaps and resizes
 * the tray.
 */
#include "cards/CardActionTray.h"

#include "cards/CardPanelPresence.h"
#include "cards/TrayButton.h"
#include "cards/TrayWordButton.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"

#include <algorithm>

namespace vidar {

std::shared_ptr<CardActionTray> CardActionTray::create(std::vector<Action> actions)
{
    auto tray = std::shared_ptr<CardActionTray>(new CardActionTray(std::move(actions)));
    tray->build();
    return tray;
}

// The base is initialised before the members, so the count is read before the vector is moved
// from. Everything is offered at first.
CardActionTray::CardActionTray(std::vector<Action> actions)
    : kit::View({ 0, 0, static_cast<double>(actions.size()) * TrayButton::cellWidth, height })
    , m_actions(std::move(actions))
    , m_offered(m_actions)
{
    styleCardPanelSurface(*this);
    // The word's hover fill ends in the tray's rounded corner instead of poking out square.
    layer()->setMasksToBounds(true);
    setAlpha(0);
}

void CardActionTray::build()
{
    // The buttons report through the tray, which they must not keep alive.
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto report = [weak](Action action) {
        auto tray = std::static_pointer_cast<CardActionTray>(weak.lock());
        if (tray && tray->onAction)
            tray->onAction(action);
    };
    for (Action action : m_actions) {
        if (action == Action::leave) {
            m_word = TrayWordButton::create();
            m_word->onTap = [report] { report(Action::leave); };
            addSubview(m_word);
        } else {
            auto button = TrayButton::create(action);
            button->onTap = [report, action] { report(action); };
            addSubview(button);
            m_buttons.push_back(std::move(button));
        }
    }
    layoutCells();
}

void CardActionTray::layoutCells()
{
    double x = 0;
    // Advances for every action but leave, offered or not, because build() filled m_buttons in
    // that same order. Skipping a hidden one would pair later actions with the wrong buttons.
    size_t next = 0;
    for (Action action : m_actions) {
        const bool offered = offers(action);
        if (action == Action::leave) {
            if (m_word) {
                m_word->setHidden(!offered);
                m_word->setFrameOrigin({ x, 0 });
                if (offered)
                    x += m_word->frame().width();
            }
        } else {
            auto& button = *m_buttons[next++];
            button.setHidden(!offered);
            // A hidden button is placed too but takes no width: of three buttons with the middle
            // one hidden, the last two share the second cell and the tray is two cells wide.
            button.setFrame({ x, 0, TrayButton::cellWidth, height });
            if (offered)
                x += TrayButton::cellWidth;
        }
    }
    setFrameSize({ x, height });
}

// Walks the tray's own actions, not the request, so the order stays fixed and unknown or repeated
// entries drop out: a tray of a, b, c asked for c, x, a offers a, c.
void CardActionTray::setOffered(const std::vector<Action>& offered)
{
    std::vector<Action> kept;
    for (Action action : m_actions) {
        if (std::ranges::find(offered, action) != offered.end())
            kept.push_back(action);
    }
    if (kept == m_offered)
        return;
    m_offered = std::move(kept);
    layoutCells();
}

bool CardActionTray::offers(Action action) const
{
    return std::ranges::find(m_offered, action) != m_offered.end();
}

void CardActionTray::setWord(std::string title)
{
    if (!m_word || m_word->title() == title)
        return;
    m_word->setTitle(std::move(title));
    // Cells after the word start at its right edge, so its width has to be read again.
    layoutCells();
}

void CardActionTray::show(kit::Point origin)
{
    m_presence.show(*this, origin);
}

void CardActionTray::hide()
{
    if (!m_presence.isShown())
        return;
    for (const auto& button : m_buttons)
        button->loseHover();
    m_presence.hide(*this);
}

// The hidden check matters because a hidden control's frame can coincide with that of the visible
// one after it, and would otherwise take its taps.
kit::View* CardActionTray::button(kit::Point point) const
{
    if (m_word && !m_word->isHidden() && m_word->frame().contains(point))
        return m_word.get();
    for (const auto& button : m_buttons) {
        if (!button->isHidden() && button->frame().contains(point))
            return button.get();
    }
    return nullptr;
}

} // namespace vidar

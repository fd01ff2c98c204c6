#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "model/HistoryEntry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

// The row of an entry that waits for the owner's answer (a friend request, an invitation to do
// something together, a knock on the owner's room): the friend's head and a line on top, two pills
// below, the warm one accepting and the plain one declining. Shared by the history and the unread
// panels, which own it for one filling of their list. Main thread only.
class HistoryActionableRow final : public kit::View {
public:
    static constexpr double kHeight = 56;

    struct ButtonTitles {
        std::string accept;
        std::string decline;

        bool operator==(const ButtonTitles&) const = default;
    };

    static std::shared_ptr<HistoryActionableRow> create(
        HistoryEntry entry, double width, const std::optional<kit::Image>& token);

    // The row's line: the friend's name (or "друг") and what they ask for.
    static std::string text(const HistoryEntry& entry);

    const HistoryEntry& entry() const { return m_entry; }
    const ButtonTitles& buttonTitles() const { return m_buttonTitles; }
    kit::Rect acceptRect() const { return m_acceptRect; }
    kit::Rect declineRect() const { return m_declineRect; }

    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    // Its words and parts are drawing, not targets: the control takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void()> onAccept;
    std::function<void()> onDecline;

protected:
    void mouseDown(const kit::MouseEvent&) override { }
    void mouseUp(const kit::MouseEvent&) override;

private:
    HistoryActionableRow(HistoryEntry entry, double width, const std::optional<kit::Image>& token);
    void addPill(const kit::Rect& rect, const std::string& title, bool warm);

    HistoryEntry m_entry;
    ButtonTitles m_buttonTitles;
    kit::Rect m_acceptRect;
    kit::Rect m_declineRect;
};

} // namespace vidar

#pragma once

#include "core/MainQueue.h"
#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Path.h"
#include "kit/View.h"
#include "rig/InteractiveZone.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Layer;
class ShapeLayer;
} // namespace kit

namespace vidar {

// The narrow plate right of the owner's studio card: four glyph cells stacked top to bottom (status,
// history, friends, settings) that report a click through onSelect. It is also the shelf's inbox
// light: the history cell glows warm while history entries are unread and amber while some wait for
// an answer, the friends cell amber while friend requests wait, and every incoming event flashes the
// history cell. The shelf scene owns it, places it and marks the hovered and engaged cells. Main
// thread only.
class StudioConsoleView final : public kit::View, public InteractiveZone {
public:
    enum class Cell {
        status = 0,
        history = 1,
        friends = 2,
        settings = 3,
    };
    static constexpr std::array<Cell, 4> allCells { Cell::status, Cell::history, Cell::friends,
        Cell::settings };

    static std::shared_ptr<StudioConsoleView> create();

    std::optional<Cell> hovered() const { return m_hovered; }
    void setHovered(std::optional<Cell> cell);
    std::optional<Cell> engaged() const { return m_engaged; }
    void setEngaged(std::optional<Cell> cell);

    // The history counts behind the inbox light; the history and friends cells take their steady glow.
    void setInboxCounts(int unread, int actionable, int friendRequests);
    int unreadCount() const { return m_unreadCount; }
    int unreadActionable() const { return m_unreadActionable; }
    int friendRequests() const { return m_friendRequests; }

    // Flashes the history cell; a burst of flashes settles once, 0.55 s after the last.
    void receiveGlow();
    bool isSettlePending() const { return m_glowOutWork != nullptr; }

    // The cell under a point of the console's own coordinates: each cell's square grown by 2 points,
    // so neighbours meet and a point on a shared edge belongs to the upper cell.
    std::optional<Cell> cell(kit::Point point) const;
    // A point of the superview in the console's coordinates, measured from where the console is drawn
    // right now (it may be sliding aside).
    kit::Point localPoint(kit::Point scenePoint) const;

    // The cell's square in the console, and its glyph drawn in a box.
    static kit::Rect cellRect(Cell cell);
    static kit::Path glyphPath(Cell cell, const kit::Rect& box);

    // The layers of a cell, for the scene's unread flight and for tests.
    const std::shared_ptr<kit::Layer>& backing(Cell cell) const;
    const std::shared_ptr<kit::ShapeLayer>& glyph(Cell cell) const;

    bool isInteractiveNow() const override { return true; }
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    std::function<void(Cell)> onSelect;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    struct CellLayers {
        std::shared_ptr<kit::Layer> backing;
        std::shared_ptr<kit::ShapeLayer> glyph;
    };

    StudioConsoleView();
    std::optional<kit::Color> inboxColor(Cell cell) const;
    bool isLit(Cell cell) const;
    void applySteadyGlow(Cell cell);
    void applyFills();
    void press(Cell cell, bool down);
    kit::Point eventPoint(const kit::MouseEvent&) const;

    std::shared_ptr<kit::Layer> m_container;
    std::shared_ptr<kit::Layer> m_plate;
    std::array<CellLayers, 4> m_cells;
    std::optional<Cell> m_hovered;
    std::optional<Cell> m_engaged;
    std::shared_ptr<core::WorkItem> m_glowOutWork;
    int m_unreadCount { 0 };
    int m_unreadActionable { 0 };
    int m_friendRequests { 0 };
};

} // namespace vidar

#pragma once

#include "kit/View.h"
#include "kit/services/Screens.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Panel;
class Window;
} // namespace kit

namespace vidar {

class ShelfPanel;

// The shelf window's content view. A click that reaches the window goes to the view the shelf scene
// names through cardHitResolver, or to a view inside an interactive zone that takes the pointer right
// now, or to nobody. With Command held it takes every click itself, and a Command-drag moves the
// window within the frame clamp. Owned by its window; main thread only.
class ShelfContentView final : public kit::View {
public:
    static std::shared_ptr<ShelfContentView> create(const kit::Rect& frame);

    // From a point in this view's coordinates to the view that takes a click there; set by the
    // application once the scene is inside.
    std::function<kit::View*(kit::Point)> cardHitResolver;
    // The shelf window this view is the content of; none once the window is gone.
    ShelfPanel* shelfPanel() const { return m_shelfPanel; }

    kit::View* hitTest(kit::Point point) override;
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

protected:
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDragged(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

private:
    friend class ShelfPanel;
    explicit ShelfContentView(const kit::Rect& frame);

    // Where the pointer and the window's origin were, in screen points, when a Command-drag began.
    struct Drag {
        kit::Point pointer;
        kit::Point windowOrigin;
    };

    ShelfPanel* m_shelfPanel { nullptr };
    std::optional<Drag> m_drag;
};

// The shelf's one window: a borderless, non-activating floating panel on every workspace whose
// content is a ShelfContentView. Its content keeps transparent margins (left, right, a band under the
// card row and everything above it), and only those may leave the screen: every frame the shelf
// proposes goes through the frame clamp. Made once by the application shell and kept for the life of
// the process; main thread only.
class ShelfPanel {
public:
    // The window of a shelf of `cardCount` slots, made by `makePanel` for its content rectangle
    // (the content budget with 78 points on either side, 420 tall). `screens` answers which screen
    // lies under the pointer during a Command-drag and which is the main one; it must outlive the panel.
    static std::unique_ptr<ShelfPanel> create(int64_t cardCount,
        const std::function<std::unique_ptr<kit::Panel>(const kit::Rect&)>& makePanel,
        const kit::ScreenService* screens);
    ~ShelfPanel();
    ShelfPanel(const ShelfPanel&) = delete;
    ShelfPanel& operator=(const ShelfPanel&) = delete;

    kit::Window& window() const { return *m_window; }
    kit::Panel& panel() const;
    ShelfContentView& contentView() const { return *m_contentView; }

    // Transparent margins of the content, in points: left and right, and the extra depth under the
    // standard band below the card row (the downward overlay growth).
    double contentLeftInset() const { return m_contentLeftInset; }
    double contentRightInset() const { return m_contentRightInset; }
    double contentBottomInset() const { return m_contentBottomInset; }
    void setContentLeftInset(double inset) { m_contentLeftInset = inset; }
    void setContentRightInset(double inset) { m_contentRightInset = inset; }
    void setContentBottomInset(double inset) { m_contentBottomInset = inset; }

    // The frame clamp against a screen's full frame: the window may rise above the top by its slack
    // above the card row and sink below the bottom by the band under the row (never more than 35% of
    // its height), and leave the sides by its side insets; the size never changes.
    static kit::Rect clamp(const kit::Rect& proposed, const kit::Rect& screenFrame, double leftInset,
        double rightInset, double bottomInset);
    // The clamp against `screen`; without one the frame comes back unchanged.
    static kit::Rect clampFrame(const kit::Rect& frame, const std::optional<kit::Screen>& screen,
        double leftInset, double rightInset, double bottomInset);
    // The clamp of a dragged window against the screen under `pointer`, else the main screen.
    static kit::Point clampDrag(kit::Point origin, kit::Size size, double leftInset, double rightInset,
        double bottomInset, const kit::ScreenService* screens, kit::Point pointer);
    // A proposed frame clamped with this panel's insets against `screen`, else the panel's screen,
    // else the main screen.
    kit::Rect constrainFrameRect(const kit::Rect& frame, const std::optional<kit::Screen>& screen) const;

    const kit::ScreenService* screens() const { return m_screens; }

private:
    // The screen that would show the largest part of a frame; none when it is on no screen.
    std::optional<kit::Screen> screenShowing(const kit::Rect& frame) const;

    ShelfPanel(std::shared_ptr<kit::Window> window, const kit::ScreenService* screens);

    std::shared_ptr<kit::Window> m_window;
    std::shared_ptr<ShelfContentView> m_contentView;
    const kit::ScreenService* m_screens;
    double m_contentLeftInset { 78 };
    double m_contentRightInset { 78 };
    double m_contentBottomInset { 0 };
};

} // namespace vidar

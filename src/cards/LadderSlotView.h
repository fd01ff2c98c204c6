#pragma once

#include "kit/Color.h"
#include "kit/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
class ShapeLayer;
class SymbolImageView;
} // namespace kit

namespace vidar {

// An empty place on the shelf that invites the owner to grow the circle: a card-sized dashed outline
// with a person-with-plus symbol and "добавить друга", or, while an invitation waits for an answer, a
// warm silhouette with "ждём друга" or the invitee's name. An empty slot brightens under the pointer;
// any release on the slot is a tap. The shelf scene makes three at construction and drives their kind,
// place and hover. Main thread only.
class LadderSlotView final : public kit::View {
public:
    class Kind {
    public:
        static Kind empty() { return Kind(false, std::nullopt); }
        static Kind waiting(std::optional<std::string> name) { return Kind(true, std::move(name)); }

        bool isWaiting() const { return m_waiting; }
        const std::optional<std::string>& name() const { return m_name; }
        bool operator==(const Kind&) const = default;

    private:
        Kind(bool waiting, std::optional<std::string> name)
            : m_waiting(waiting)
            , m_name(waiting ? std::move(name) : std::nullopt)
        {
        }
        bool m_waiting;
        std::optional<std::string> m_name;
    };

    static constexpr kit::Size size { 92, 112 };
    static const kit::Color& restFill();
    static const kit::Color& hoverFill();
    // The warm colour of a waiting slot and of the plus symbol.
    static const kit::Color& warm();

    static std::shared_ptr<LadderSlotView> create();

    const Kind& kind() const { return m_kind; }
    // Restyles for a different kind; the kind already held changes nothing.
    void configure(Kind kind);
    bool isHovered() const { return m_hovered; }
    // Only an empty slot shows the hover look, but a waiting slot keeps the flag for when it empties.
    void setHovered(bool hovered);

    // What the slot shows, for the scene's tests and the sheet.
    std::string caption() const;
    bool showsPlus() const;
    bool showsSilhouette() const;
    const kit::Color& appliedFill() const { return m_appliedFill; }
    const std::shared_ptr<kit::ShapeLayer>& border() const { return m_border; }

    // The shelf never takes the keyboard focus, so every click on it is a first click.
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    // The slot is one target: its caption and symbol never take the pointer from it.
    kit::View* hitTest(kit::Point point) override;

    std::function<void()> onTap;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    LadderSlotView();
    void configureAppearance();
    void applyHover();

    std::shared_ptr<kit::ShapeLayer> m_border;
    std::shared_ptr<kit::ShapeLayer> m_silhouette;
    std::shared_ptr<kit::SymbolImageView> m_plus;
    std::shared_ptr<kit::Label> m_label;
    Kind m_kind { Kind::empty() };
    bool m_hovered { false };
    kit::Color m_appliedFill;
};

} // namespace vidar

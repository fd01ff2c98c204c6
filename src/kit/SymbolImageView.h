#pragma once

#include "kit/Color.h"
#include "kit/Symbol.h"
#include "kit/View.h"

#include <optional>
#include <string_view>

namespace kit {

class ShapeLayer;

// An image view that shows one Symbol at its natural size, centred in its bounds and never scaled,
// stroked in its tint colour (black unless set). A name the kit does not draw shows nothing. Main
// thread only.
class SymbolImageView : public View {
public:
    static std::shared_ptr<SymbolImageView> create(
        std::string_view name, double pointSize, FontWeight weight = FontWeight::regular);

    bool hasSymbol() const { return m_symbol.has_value(); }
    const std::optional<Symbol>& symbol() const { return m_symbol; }
    void setSymbol(std::string_view name, double pointSize, FontWeight weight = FontWeight::regular);
    const Color& tintColor() const { return m_tintColor; }
    void setTintColor(const Color& color);
    // Sets the frame size to the symbol's size (nothing without a symbol).
    void sizeToFit();

protected:
    SymbolImageView();
    void resizeSubviews(Size oldSize) override;

private:
    void update();

    std::optional<Symbol> m_symbol;
    Color m_tintColor { Color::black() };
    std::shared_ptr<ShapeLayer> m_shape;
};

} // namespace kit

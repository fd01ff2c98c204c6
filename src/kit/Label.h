#pragma once

#include "kit/AttributedText.h"
#include "kit/Color.h"
#include "kit/Font.h"
#include "kit/LineBreakMode.h"
#include "kit/TextStyle.h"
#include "kit/View.h"

#include <optional>
#include <string>

namespace kit {

class TextLayer;

// A blurred copy of the text beneath it.
struct TextShadow {
    Color color { Color::black(0.33) };
    Size offset { 0, -1 };
    double blurRadius { 2 };

    bool operator==(const TextShadow&) const = default;
};

// A view that shows text that is not edited: plain or in runs of several fonts and colours, drawn from
// the top of its bounds, never as markup. A new label shows one line in the 13-point system font in
// black, cut off at its right edge. Main thread only.
//
// A text in one font and colour is drawn by a text layer (sharp at any scale and animatable); runs that
// differ are drawn into an image at the window's scale factor (2 while the label has no window).
class Label : public View {
public:
    static std::shared_ptr<Label> create(std::string text = {});

    // The text of every run, joined.
    const std::string& text() const { return m_string; }
    // One run in the label's font and colour.
    void setText(std::string text);
    const AttributedText& attributedText() const { return m_text; }
    void setAttributedText(AttributedText text);

    // The font and colour of runs that name none.
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);

    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    // At most this many lines; 0 allows as many as fit the height. New labels show 1.
    int maximumNumberOfLines() const { return m_maximumNumberOfLines; }
    void setMaximumNumberOfLines(int lines);

    const std::optional<TextOutline>& outline() const { return m_outline; }
    void setOutline(std::optional<TextOutline> outline);
    const std::optional<TextShadow>& shadow() const { return m_shadow; }
    void setShadow(std::optional<TextShadow> shadow);

    // The paragraph style the text is laid out with (its font is the label's font).
    TextStyle style() const;
    // The size the text needs with no limit on the width: each paragraph on one line, at most the
    // line limit.
    Size fittingSize() const;
    // The size the text needs inside `box`: no wider than it, and no taller than the whole lines that
    // fit its height (at least one line).
    Size sizeThatFits(Size box) const;
    // Sets the frame size to fittingSize().
    void sizeToFit();

protected:
    Label();
    void resizeSubviews(Size oldSize) override;
    void viewDidMoveToWindow() override;

private:
    void update();
    double scale() const;

    AttributedText m_text;
    std::string m_string;
    Font m_font;
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::natural };
    LineBreakMode m_lineBreakMode { LineBreakMode::clipping };
    int m_maximumNumberOfLines { 1 };
    std::optional<TextOutline> m_outline;
    std::optional<TextShadow> m_shadow;
    std::shared_ptr<TextLayer> m_textLayer;
    double m_renderedScale { 0 };
};

} // namespace kit

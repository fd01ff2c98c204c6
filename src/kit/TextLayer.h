#pragma once

#include "kit/Layer.h"
#include "kit/TextStyle.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {

namespace detail {
struct TextLayoutCache;
struct TextLayoutCacheRelease {
    void operator()(TextLayoutCache* cache) const;
};
} // namespace detail

// A layer that draws a plain text (never markup) from the top of its bounds. A new text layer draws
// 36-point white text without an outline. The laid-out text is kept with the layer between frames
// until its string, style, font size or bounds change.
class TextLayer : public Layer {
public:
    static std::shared_ptr<TextLayer> create();
    Kind kind() const override { return Kind::text; }

    // UTF-8; invalid byte sequences are drawn as U+FFFD.
    const std::string& string() const { return m_string; }
    void setString(std::string);

    const TextStyle& style() const { return m_style; }
    void setStyle(const TextStyle&);
    const Font& font() const { return m_style.font; }
    void setFont(const Font&);
    double fontSize() const { return m_style.font.size; }
    void setFontSize(double);
    TextAlignment alignment() const { return m_style.alignment; }
    void setAlignment(TextAlignment);
    bool isWrapped() const { return m_style.wrapped; }
    void setWrapped(bool);
    TruncationMode truncationMode() const { return m_style.truncation; }
    void setTruncationMode(TruncationMode);
    int maximumLines() const { return m_style.maximumLines; }
    void setMaximumLines(int);

    // The fill of the glyphs; none draws no fill (an outline only, when a stroke is set).
    const std::optional<Color>& foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(std::optional<Color>);
    // An outline along the glyph edges, `strokeWidth` points wide and centred on them, drawn beneath
    // the fill.
    const std::optional<Color>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<Color>);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double);

    std::optional<Color> presentedForegroundColor() const
    {
        return presentedOptional(LayerKey::foregroundColor, m_foregroundColor);
    }
    double presentedFontSize() const { return presented(LayerKey::fontSize, m_style.font.size); }

    // The size the text needs when laid out with this layer's style no wider than `maxWidth` (none: no
    // limit; only wrapped or truncated text uses it).
    Size preferredSize(std::optional<double> maxWidth = std::nullopt) const;

    std::optional<AnimatableValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, const AnimatableValue& value) override;

protected:
    TextLayer();

private:
    std::string m_string;
    TextStyle m_style;
    std::optional<Color> m_foregroundColor { Color::white() };
    std::optional<Color> m_strokeColor;
    double m_strokeWidth { 0 };

    friend struct detail::TextLayoutCache;
    mutable std::unique_ptr<detail::TextLayoutCache, detail::TextLayoutCacheRelease> m_layoutCache;
};

} // namespace kit

/*
 * Holds the text, style, fill and outline that paintText() reads when it draws the layer. Every
 * setter passes its new value through setField(), and the style setters each change one part of
 * the same TextStyle. Fill colour and font size can also be read and set by key, and setValue()
 * ends in the same setters as direct calls.
 */
#include "kit/TextLayer.h"

#include "kit/TextLayout.h"

namespace kit {

std::shared_ptr<TextLayer> TextLayer::create()
{
    return std::shared_ptr<TextLayer>(new TextLayer);
}

TextLayer::TextLayer()
{
    m_style.font.size = 36;
}

void TextLayer::setString(std::string string)
{
    setField(m_string, string);
}

void TextLayer::setStyle(const TextStyle& style)
{
    setField(m_style, style);
}

// The font carries its own size, so this also replaces a size given earlier to setFontSize().
void TextLayer::setFont(const Font& font)
{
    setField(m_style.font, font);
}

void TextLayer::setFontSize(double size)
{
    setField(m_style.font.size, size);
}

void TextLayer::setAlignment(TextAlignment alignment)
{
    setField(m_style.alignment, alignment);
}

void TextLayer::setWrapped(bool wrapped)
{
    setField(m_style.wrapped, wrapped);
}

void TextLayer::setTruncationMode(TruncationMode mode)
{
    setField(m_style.truncation, mode);
}

void TextLayer::setMaximumLines(int lines)
{
    setField(m_style.maximumLines, lines);
}

void TextLayer::setForegroundColor(std::optional<Color> color)
{
    setField(m_foregroundColor, color);
}

void TextLayer::setStrokeColor(std::optional<Color> color)
{
    setField(m_strokeColor, color);
}

void TextLayer::setStrokeWidth(double width)
{
    setField(m_strokeWidth, width);
}

// Measures with the size set on the layer, while paintText() draws with presentedFontSize().
Size TextLayer::preferredSize(std::optional<double> maxWidth) const
{
    return measureText(m_string, m_style, maxWidth);
}

std::optional<AnimatableValue> TextLayer::value(std::string_view key) const
{
    if (key == LayerKey::foregroundColor)
        return m_foregroundColor ? std::optional<AnimatableValue>(*m_foregroundColor) : std::nullopt;
    if (key == LayerKey::fontSize)
        return m_style.font.size;
    return Layer::value(key);
}

bool TextLayer::setValue(std::string_view key, const AnimatableValue& value)
{
    // A value of another type changes nothing and returns false without asking Layer. The key
    // can't remove the fill; only setForegroundColor() with none does.
    if (key == LayerKey::foregroundColor) {
        const auto* color = std::get_if<Color>(&value);
        if (color)
            setForegroundColor(*color);
        return color != nullptr;
    }
    if (key == LayerKey::fontSize) {
        const auto* size = std::get_if<double>(&value);
        if (size)
            setFontSize(*size);
        return size != nullptr;
    }
    return Layer::setValue(key, value);
}

} // namespace kit

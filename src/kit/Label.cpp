/*
 * Shows text through one backing TextLayer laid over the view's bounds. A setter returns early
 * when its value is unchanged; otherwise it stores the value and calls update(), which rewrites
 * the layer from the stored fields. Text in one font and colour reaches the layer as a string,
 * while mixed runs reach it as an image drawn at the window's scale. Measuring and drawing share
 * the paragraph style from style(), so the two agree on wrapping and truncation.
 */
#include "kit/Label.h"

#include "kit/TextLayer.h"
#include "kit/Window.h"

#include <memory>

namespace kit {

std::shared_ptr<Label> Label::create(std::string text)
{
    std::shared_ptr<Label> label(new Label);
    label->setText(std::move(text));
    return label;
}

Label::Label()
    : View({})
    , m_textLayer(TextLayer::create())
{
    m_textLayer->setName("label.text");
    // Part of the view: it changes with the view, animating only inside a view animation group.
    m_textLayer->setIsViewBacking(true);
    // With the anchor in the corner, the layer's position is that corner, so update() can use the
    // bounds origin as it is.
    m_textLayer->setAnchorPoint({ 0, 0 });
    layer()->addSublayer(m_textLayer);
    // Setters skip unchanged values, so this call is what brings the defaults to the layer.
    update();
}

void Label::setText(std::string text)
{
    setAttributedText(AttributedText::plain(std::move(text)));
}

void Label::setAttributedText(AttributedText text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    // update() gives the layer m_string, so it has to be renewed together with m_text and before
    // the call.
    m_string = m_text.string();
    update();
}

void Label::setFont(const Font& font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void Label::setTextColor(const Color& color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    update();
}

void Label::setAlignment(TextAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    if (mode == m_lineBreakMode)
        return;
    m_lineBreakMode = mode;
    update();
}

void Label::setMaximumNumberOfLines(int lines)
{
    // Clamped before the comparison, so -3 counts as 0 and does no work if the limit is already 0.
    lines = std::max(lines, 0);
    if (lines == m_maximumNumberOfLines)
        return;
    m_maximumNumberOfLines = lines;
    update();
}

void Label::setOutline(std::optional<TextOutline> outline)
{
    if (outline == m_outline)
        return;
    m_outline = outline;
    update();
}

void Label::setShadow(std::optional<TextShadow> shadow)
{
    if (shadow == m_shadow)
        return;
    m_shadow = shadow;
    update();
}

TextStyle Label::style() const
{
    TextStyle style;
    style.font = m_font;
    style.alignment = m_alignment;
    // Word wrapping wraps even under a limit of one line. The other modes wrap under any limit but
    // 1, including 0, which sets no fixed limit.
    const bool oneLine = m_maximumNumberOfLines == 1;
    switch (m_lineBreakMode) {
    case LineBreakMode::wordWrapping:
        style.wrapped = true;
        break;
    case LineBreakMode::clipping:
        style.wrapped = !oneLine;
        break;
    case LineBreakMode::truncatingHead:
        style.wrapped = !oneLine;
        style.truncation = TruncationMode::start;
        break;
    case LineBreakMode::truncatingTail:
        style.wrapped = !oneLine;
        style.truncation = TruncationMode::end;
        break;
    case LineBreakMode::truncatingMiddle:
        style.wrapped = !oneLine;
        style.truncation = TruncationMode::middle;
        break;
    }
    style.maximumLines = m_maximumNumberOfLines;
    return style;
}

Size Label::fittingSize() const
{
    return measureAttributedText(m_text, style());
}

Size Label::sizeThatFits(Size box) const
{
    return measureAttributedText(m_text, style(), box);
}

void Label::sizeToFit()
{
    setFrameSize(fittingSize());
}

void Label::resizeSubviews(Size)
{
    // The layer's bounds follow the view's, and an image of mixed runs is drawn for one particular
    // size.
    update();
}

void Label::viewDidMoveToWindow()
{
    // Only mixed runs depend on the scale, and they are redrawn only if it differs from the one
    // their image was made at.
    if (!m_text.isUniform(m_font, m_textColor) && scale() != m_renderedScale)
        update();
}

double Label::scale() const
{
    return window() ? window()->backingScaleFactor() : 2.0;
}

void Label::update()
{
    const Rect bounds = layer()->bounds();
    m_textLayer->setBounds({ 0, 0, bounds.size.width, bounds.size.height });
    m_textLayer->setPosition(bounds.origin);
    const TextStyle paragraph = style();
    const bool stroked = m_outline && m_outline->width > 0;
    const bool filled = !m_outline || m_outline->filled;
    // Each branch clears what the other leaves behind, so a label that changes between uniform and
    // mixed text does not keep its old image or string.
    if (m_text.isUniform(m_font, m_textColor)) {
        // 0 marks that no image is held.
        m_renderedScale = 0;
        m_textLayer->setContents(nullptr);
        m_textLayer->setString(m_string);
        m_textLayer->setStyle(paragraph);
        // An outline that is not filled passes no foreground colour, leaving the stroke alone to
        // draw the glyphs.
        m_textLayer->setForegroundColor(filled ? std::optional<Color>(m_textColor) : std::nullopt);
        m_textLayer->setStrokeColor(stroked ? std::optional<Color>(m_outline->color) : std::nullopt);
        m_textLayer->setStrokeWidth(stroked ? m_outline->width : 0);
    } else {
        m_renderedScale = scale();
        m_textLayer->setString({});
        m_textLayer->setStrokeColor(std::nullopt);
        m_textLayer->setStrokeWidth(0);
        auto image = std::make_shared<Image>(
            drawAttributedText(m_text, paragraph, m_textColor, m_outline, bounds.size, m_renderedScale));
        m_textLayer->setContents(std::move(image));
        // This must be the scale the image was drawn at, or its pixels would not match the layer's
        // points.
        m_textLayer->setContentsScale(m_renderedScale);
        m_textLayer->setContentsGravity(ContentsGravity::resize);
    }
    if (m_shadow) {
        // The shadow's alpha travels as the layer's opacity and the colour is made opaque, so that
        // alpha is not applied twice: black at 0.33 becomes opaque black at opacity 0.33.
        m_textLayer->setShadowColor(m_shadow->color.withAlpha(1));
        m_textLayer->setShadowOpacity(m_shadow->color.alpha);
        m_textLayer->setShadowOffset(m_shadow->offset);
        m_textLayer->setShadowRadius(m_shadow->blurRadius);
    } else {
        // Opacity 0 is enough to hide the shadow; its colour, offset and radius are set again when
        // one returns.
        m_textLayer->setShadowOpacity(0);
    }
}

} // namespace kit

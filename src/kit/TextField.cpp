/*
 * A single-line text field, plain or secure, built from a clip layer that holds selection,
 * placeholder, text and caret layers. Its state is the UTF-8 text, a selection of two byte offsets
 * (anchor and caret), the horizontal scroll and whether it is being edited. Keys, mouse and
 * pasteboard change that state, and refresh() then lays out the layers from it. Insertions,
 * deletions and cuts pass through replaceSelection(), which also reports a changed text to
 * onTextChange. In a secure field the layers get bullets, so offsets are converted between the
 * real and the displayed text.
 */
#include "kit/TextField.h"

#include "core/TextBoundaries.h"
#include "core/Unicode.h"
#include "kit/GeneralPasteboard.h"
#include "kit/KeyCode.h"
#include "kit/Layer.h"
#include "kit/TextLayer.h"
#include "kit/TextLayout.h"
#include "kit/Window.h"
#include "kit/services/Pasteboard.h"

#include <algorithm>

namespace kit {

namespace {

// One bullet takes three bytes in UTF-8, which is why offsets into the displayed text are
// multiplied by its size.
constexpr std::string_view kBullet = "\xE2\x80\xA2";
// The highlight behind selected text.
const Color kSelectionColor = Color::fromRGB255(64, 128, 255, 0.45);

// Text for a single line: line breaks and tabs become spaces, other control characters go.
std::string singleLine(std::string_view text)
{
    // Cleaning the encoding first lets the byte tests below work: in valid UTF-8 the bytes 0xC2
    // and 0xE2 only ever begin a character. "a", CR, LF, "b", tab, "c" comes out as "a b c".
    const std::string valid = core::sanitizedUtf8(text);
    std::string result;
    result.reserve(valid.size());
    for (size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        if (byte == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n')
            continue; // CR LF is one break
        if (byte == '\n' || byte == '\r' || byte == '\t' || byte == 0x0B || byte == 0x0C) {
            result += ' ';
            continue;
        }
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // NEL (U+0085) and the line and paragraph separators (U+2028, U+2029).
        if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x85) {
            result += ' ';
            ++i;
            continue;
        }
        if (byte == 0xE2 && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x80
            && (static_cast<unsigned char>(valid[i + 2]) == 0xA8
                || static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
            result += ' ';
            i += 2;
            continue;
        }
        // Other C1 controls (U+0080...U+009F).
        if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
            // NEL has the same first byte and was already turned into a space above, so this test
            // has to come after that one.
            ++i;
            continue;
        }
        result += valid[i];
    }
    return result;
}

// The Latin letter of a shortcut: by key position first, so any layout works, then by the text.
char shortcutLetter(const KeyEvent& event)
{
    switch (event.keyCode) {
    case KeyCode::a:
        return 'a';
    case KeyCode::c:
        return 'c';
    case KeyCode::v:
        return 'v';
    case KeyCode::x:
        return 'x';
    default:
        break;
    }
    // Only a single byte counts here, so text outside ASCII gives no letter, and the zero returned
    // below matches no shortcut.
    if (event.characters.size() == 1) {
        const char letter = event.characters[0];
        return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    return 0;
}

} // namespace

std::shared_ptr<TextField> TextField::create(const Rect& frame)
{
    return std::shared_ptr<TextField>(new TextField(frame, false));
}

std::shared_ptr<TextField> TextField::createSecure(const Rect& frame)
{
    return std::shared_ptr<TextField>(new TextField(frame, true));
}

TextField::TextField(const Rect& frame, bool secure)
    : View(frame)
    , m_secure(secure)
    , m_clip(Layer::create())
    , m_selectionLayer(Layer::create())
    , m_textLayer(TextLayer::create())
    , m_placeholderLayer(TextLayer::create())
    , m_caretLayer(Layer::create())
{
    m_clip->setName("field.clip");
    // While editing, the text layer can be wider than the field and shifted to the left; the mask
    // cuts off what sticks out.
    m_clip->setMasksToBounds(true);
    m_selectionLayer->setName("field.selection");
    m_selectionLayer->setBackgroundColor(kSelectionColor);
    m_textLayer->setName("field.text");
    m_placeholderLayer->setName("field.placeholder");
    m_caretLayer->setName("field.caret");
    // The field's layers are part of the view: the caret and the text move at once as the owner types.
    for (Layer* sublayer : { m_clip.get(), m_selectionLayer.get(), m_caretLayer.get(),
             static_cast<Layer*>(m_textLayer.get()), static_cast<Layer*>(m_placeholderLayer.get()) }) {
        sublayer->setAnchorPoint({ 0, 0 });
        sublayer->setIsViewBacking(true);
    }
    // The order sets the stacking: the selection lies behind the text and the caret in front of
    // it.
    layer()->addSublayer(m_clip);
    m_clip->addSublayer(m_selectionLayer);
    m_clip->addSublayer(m_placeholderLayer);
    m_clip->addSublayer(m_textLayer);
    m_clip->addSublayer(m_caretLayer);
    refresh();
}

void TextField::setText(std::string text)
{
    m_text = singleLine(text);
    // The old offsets mean nothing in the new text, so the caret goes to its end. onTextChange is
    // not called for text set from code.
    m_selection = { m_text.size(), m_text.size() };
    m_scroll = 0;
    refresh();
}

void TextField::setPlaceholder(std::string placeholder)
{
    m_placeholder = singleLine(placeholder);
    refresh();
}

void TextField::setFont(const Font& font)
{
    m_font = font;
    refresh();
}

void TextField::setTextColor(const Color& color)
{
    m_textColor = color;
    refresh();
}

void TextField::setPlaceholderColor(std::optional<Color> color)
{
    // Without a colour, refresh() derives one from the text colour at 0.4 of its alpha.
    m_placeholderColor = color;
    refresh();
}

void TextField::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    refresh();
}

void TextField::setSelection(Selection selection)
{
    // Offsets are moved back to the start of the character they fall in, so that no edit splits
    // one. In an "e" followed by a combining accent, three bytes in all, offsets 1 and 2 both
    // become 0. The anchor may lie after the caret.
    m_selection = { core::graphemeBoundaryAtOrBefore(m_text, selection.anchor),
        core::graphemeBoundaryAtOrBefore(m_text, selection.caret) };
    refresh();
}

std::string TextField::selectedText() const
{
    return m_text.substr(m_selection.start(), m_selection.end() - m_selection.start());
}

void TextField::insertText(std::string_view text)
{
    const std::string clean = singleLine(text);
    // Text that cleans down to nothing still deletes a selection; without one there is nothing to
    // do.
    if (clean.empty() && m_selection.isEmpty())
        return;
    replaceSelection(clean);
}

void TextField::replaceSelection(std::string_view replacement)
{
    const std::string before = m_text;
    const size_t start = m_selection.start();
    // With "hello" and bytes 1 to 3 selected, inserting "XY!" gives "hXY!lo" and puts the caret at
    // 1 + 3 = 4.
    m_text.replace(start, m_selection.end() - start, replacement);
    const size_t caret = start + replacement.size();
    m_selection = { caret, caret };
    changed(before);
}

void TextField::changed(const std::string& before)
{
    // The layers are updated before the handler runs, so it finds the field up to date. Replacing
    // text with the same text refreshes but reports no change.
    refresh();
    if (m_text == before || !onTextChange)
        return;
    // The handler may release the field.
    auto self = shared_from_this();
    onTextChange();
}

void TextField::deleteBackward()
{
    if (m_selection.isEmpty()) {
        if (m_selection.caret == 0)
            return;
        // The selection is stretched over the previous character and then removed like any other,
        // so a character made of several code points goes as a whole.
        m_selection.anchor = core::previousGraphemeBoundary(m_text, m_selection.caret);
    }
    replaceSelection({});
}

void TextField::deleteForward()
{
    if (m_selection.isEmpty()) {
        if (m_selection.caret >= m_text.size())
            return;
        m_selection.anchor = core::nextGraphemeBoundary(m_text, m_selection.caret);
    }
    replaceSelection({});
}

void TextField::selectAll()
{
    m_selection = { 0, m_text.size() };
    refresh();
}

bool TextField::copy()
{
    // A password never leaves the field.
    if (m_secure || m_selection.isEmpty())
        return false;
    Pasteboard* pasteboard = GeneralPasteboard::get();
    if (!pasteboard)
        return false;
    pasteboard->clearContents();
    pasteboard->setString(selectedText());
    return true;
}

bool TextField::cut()
{
    // Nothing is deleted unless it was copied first, so cutting in a secure field or without a
    // pasteboard leaves the text as it is.
    if (!copy())
        return false;
    replaceSelection({});
    return true;
}

bool TextField::paste()
{
    Pasteboard* pasteboard = GeneralPasteboard::get();
    if (!pasteboard)
        return false;
    auto text = pasteboard->string();
    if (!text)
        return false;
    // The pasted text goes through the same clean-up as typed text, so a copied paragraph arrives
    // on one line.
    insertText(*text);
    return true;
}

void TextField::moveCaret(size_t offset, bool extend)
{
    // The offset is stored as given, so callers must pass a character boundary inside the text.
    // Keeping the anchor in place is what extends the selection.
    m_selection.caret = offset;
    if (!extend)
        m_selection.anchor = offset;
    refresh();
}

bool TextField::acceptsFirstMouse(const MouseEvent&) const
{
    return true;
}

bool TextField::acceptsFirstResponder() const
{
    return true;
}

void TextField::mouseDown(const MouseEvent& event)
{
    // Until the field is being edited, a press does not move the caret.
    if (!m_editing)
        return;
    const Point local = convertPointFromView(event.locationInWindow, nullptr);
    const size_t offset = offsetAt(local.x);
    const bool extend = event.modifiers.contains(Modifier::shift);
    moveCaret(offset, extend);
}

void TextField::mouseDragged(const MouseEvent& event)
{
    if (!m_editing)
        return;
    const Point local = convertPointFromView(event.locationInWindow, nullptr);
    // The anchor stays where the press put it, so a drag selects from there in either direction.
    moveCaret(offsetAt(local.x), true);
}

void TextField::keyDown(const KeyEvent& event)
{
    if (event.type != KeyEvent::Type::keyDown)
        return;
    // The action, cancel and text handlers may drop the last outside reference to the field; this
    // one keeps it alive until the key is handled.
    auto self = shared_from_this();
    const bool extend = event.modifiers.contains(Modifier::shift);
    const bool command = event.modifiers.contains(Modifier::command);
    // Control works like command for the letter shortcuts, but only command sends the left and
    // right arrows to the ends of the text.
    const bool shortcut = command || event.modifiers.contains(Modifier::control);
    switch (event.key) {
    case Key::enter:
        if (onAction)
            onAction();
        return;
    case Key::escape:
        if (onCancel)
            onCancel();
        return;
    case Key::backspace:
        deleteBackward();
        return;
    case Key::deleteForward:
        deleteForward();
        return;
    case Key::left:
        // Without shift, an arrow first collapses a selection to its edge instead of stepping:
        // from a selection of 2 to 5, left goes to 2 and right to 5.
        if (command)
            moveCaret(0, extend);
        else if (!extend && !m_selection.isEmpty())
            moveCaret(m_selection.start(), false);
        else
            moveCaret(core::previousGraphemeBoundary(m_text, m_selection.caret), extend);
        return;
    case Key::right:
        if (command)
            moveCaret(m_text.size(), extend);
        else if (!extend && !m_selection.isEmpty())
            moveCaret(m_selection.end(), false);
        else
            moveCaret(core::nextGraphemeBoundary(m_text, m_selection.caret), extend);
        return;
    // On a single line there is nowhere to go up or down, so these keys go to the start or the end
    // of the text.
    case Key::up:
    case Key::home:
    case Key::pageUp:
        moveCaret(0, extend);
        return;
    case Key::down:
    case Key::end:
    case Key::pageDown:
        moveCaret(m_text.size(), extend);
        return;
    case Key::tab:
        // Tab is left to the base view and puts nothing into the text.
        View::keyDown(event);
        return;
    case Key::none:
    case Key::other:
        break;
    }
    if (shortcut) {
        switch (shortcutLetter(event)) {
        case 'a':
            selectAll();
            return;
        case 'c':
            copy();
            return;
        case 'x':
            cut();
            return;
        case 'v':
            paste();
            return;
        default:
            // An unknown shortcut goes to the base view and is not typed as a letter.
            View::keyDown(event);
            return;
        }
    }
    if (!event.characters.empty())
        insertText(event.characters);
}

// The override is empty, so key releases do not reach the base view's handler.
void TextField::keyUp(const KeyEvent&)
{
}

bool TextField::becomeFirstResponder()
{
    m_editing = true;
    // Gaining focus selects the whole text, so the first key typed replaces it.
    m_selection = { 0, m_text.size() };
    refresh();
    return true;
}

bool TextField::resignFirstResponder()
{
    m_editing = false;
    m_selection = { m_text.size(), m_text.size() };
    m_scroll = 0;
    refresh();
    return true;
}

void TextField::windowKeyStatusDidChange()
{
    // The caret is shown only in the key window, so its visibility must be worked out again.
    refresh();
}

void TextField::resizeSubviews(Size)
{
    refresh();
}

std::string TextField::displayText() const
{
    if (!m_secure)
        return m_text;
    // One bullet stands for one visible character, not for a byte or code point, so the caret
    // moves one bullet at a time.
    std::string bullets;
    const size_t count = core::graphemeCount(m_text);
    bullets.reserve(count * kBullet.size());
    for (size_t i = 0; i < count; ++i)
        bullets += kBullet;
    return bullets;
}

size_t TextField::displayOffset(size_t offset) const
{
    if (!m_secure)
        return offset;
    // In "aé", three bytes long, the end offset 3 covers two characters and becomes byte 6 of the
    // bullets.
    return core::graphemeCount(std::string_view(m_text).substr(0, offset)) * kBullet.size();
}

TextStyle TextField::lineStyle() const
{
    TextStyle style;
    style.font = m_font;
    style.alignment = TextAlignment::left;
    return style;
}

double TextField::widthOf(std::string_view text) const
{
    return text.empty() ? 0 : measureText(text, lineStyle()).width;
}

size_t TextField::offsetAt(double x) const
{
    // The search below needs at least one boundary, even for an empty text, because it starts from
    // the last index.
    const auto boundaries = core::graphemeBoundaries(m_text);
    const std::string display = displayText();
    // The point is in the field's coordinates while widths are measured from the start of the
    // text, so the scroll is added.
    const double target = x + m_scroll;
    auto widthAt = [&](size_t index) {
        return widthOf(std::string_view(display).substr(0, displayOffset(boundaries[index])));
    };
    // The last boundary at or left of the target, then whichever neighbour is nearer.
    size_t low = 0;
    size_t high = boundaries.size() - 1;
    while (low < high) {
        // Rounding the middle up is needed because low may be set to it: with low and high next to
        // each other, rounding down would repeat the same step without end.
        const size_t middle = (low + high + 1) / 2;
        if (widthAt(middle) <= target)
            low = middle;
        else
            high = middle - 1;
    }
    // With boundaries at 0, 10, 20 and 30 and a target of 16, the search stops at 10; 20 is nearer
    // (4 against 6), so the caret goes there. A tie stays on the left.
    if (low + 1 < boundaries.size()) {
        const double left = widthAt(low);
        const double right = widthAt(low + 1);
        if (target - left > right - target)
            ++low;
    }
    return boundaries[low];
}

void TextField::refresh()
{
    const Rect bounds = layer()->bounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    m_clip->setBounds({ 0, 0, width, height });
    m_clip->setPosition(bounds.origin);

    const TextStyle line = lineStyle();
    // The height comes from a fixed sample, so the line keeps its place whatever the text is, even
    // when it is empty.
    const double lineHeight = measureText("Ag", line).height;
    // Centres the line, rounded to half a point: a height of 22 and a line of 15.3 leave 6.7,
    // which rounds to 7 and gives 3.5.
    const double y = std::round((height - lineHeight) / 2 * 2) / 2;
    const std::string display = displayText();
    // The text may have become shorter than the stored offsets, so they are brought back into
    // range before the measuring below uses them.
    m_selection = { std::min(m_selection.anchor, m_text.size()), std::min(m_selection.caret, m_text.size()) };

    const Color placeholderColor
        = m_placeholderColor.value_or(m_textColor.withAlpha(m_textColor.alpha * 0.4));
    m_placeholderLayer->setHidden(!m_text.empty());
    m_placeholderLayer->setString(m_placeholder);
    TextStyle placeholderStyle = line;
    placeholderStyle.truncation = TruncationMode::end;
    m_placeholderLayer->setStyle(placeholderStyle);
    m_placeholderLayer->setForegroundColor(placeholderColor);
    m_placeholderLayer->setBounds({ 0, 0, width, lineHeight });
    m_placeholderLayer->setPosition({ 0, y });

    m_textLayer->setString(display);
    m_textLayer->setForegroundColor(m_textColor);
    // At rest the line is fitted to the field's width and may be truncated. The offsets measured
    // further down belong to the untruncated text, so this branch returns before them.
    if (!m_editing) {
        m_scroll = 0;
        TextStyle resting = line;
        switch (m_lineBreakMode) {
        case LineBreakMode::truncatingHead:
            resting.truncation = TruncationMode::start;
            break;
        case LineBreakMode::truncatingMiddle:
            resting.truncation = TruncationMode::middle;
            break;
        case LineBreakMode::truncatingTail:
            resting.truncation = TruncationMode::end;
            break;
        // These modes set no truncation; the clip layer cuts what does not fit.
        case LineBreakMode::wordWrapping:
        case LineBreakMode::clipping:
            break;
        }
        m_textLayer->setStyle(resting);
        m_textLayer->setBounds({ 0, 0, width, lineHeight });
        m_textLayer->setPosition({ 0, y });
        m_selectionLayer->setHidden(true);
        m_caretLayer->setHidden(true);
        return;
    }

    // Editing: the whole line, scrolled so that the caret stays inside the field.
    const double textWidth = widthOf(display);
    const double caretX = widthOf(std::string_view(display).substr(0, displayOffset(m_selection.caret)));
    // One point is kept free so that the caret, one point wide, still fits at the right edge.
    const double room = std::max(0.0, width - 1);
    // The scroll moves only as far as the caret needs. In a field 100 wide with the caret at the
    // end of 250 points of text, it becomes 250 - 99 = 151. If the text then shrinks to 200, the
    // clamp below lowers it to 101, which keeps the end of the text at the right edge.
    if (caretX - m_scroll > room)
        m_scroll = caretX - room;
    if (caretX < m_scroll)
        m_scroll = caretX;
    // No empty space is left at the end while text hides at the start.
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, std::max(textWidth, caretX) - room));
    m_textLayer->setStyle(line);
    // The layer is wider than the measured text, so the whole line is laid out and the clip layer
    // decides what shows.
    m_textLayer->setBounds({ 0, 0, std::max(width, textWidth + 2), lineHeight });
    m_textLayer->setPosition({ -m_scroll, y });

    if (m_selection.isEmpty()) {
        m_selectionLayer->setHidden(true);
    } else {
        // Both edges are measured as widths of leading parts of the displayed text, the same way
        // the caret is placed, so the highlight and the caret line up.
        const double startX
            = widthOf(std::string_view(display).substr(0, displayOffset(m_selection.start())));
        const double endX = widthOf(std::string_view(display).substr(0, displayOffset(m_selection.end())));
        m_selectionLayer->setHidden(false);
        m_selectionLayer->setBounds({ 0, 0, endX - startX, lineHeight });
        m_selectionLayer->setPosition({ startX - m_scroll, y });
    }
    const bool focused = window() && window()->isKey();
    // The caret needs both a key window and an empty selection; otherwise the highlight alone
    // marks the place.
    m_caretLayer->setHidden(!focused || !m_selection.isEmpty());
    // The caret is drawn opaque even when the text colour is translucent.
    m_caretLayer->setBackgroundColor(m_textColor.withAlpha(1));
    m_caretLayer->setBounds({ 0, 0, 1, lineHeight });
    m_caretLayer->setPosition({ std::min(caretX - m_scroll, room), y });
}

} // namespace kit

#pragma once

#include "kit/Color.h"
#include "kit/Font.h"
#include "kit/LineBreakMode.h"
#include "kit/TextStyle.h"
#include "kit/View.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

class Layer;
class TextLayer;

// A single-line editable text field with no border and no background: the text (or, empty, the
// placeholder) on one line, vertically centred, with a caret and a selection while it edits. Main
// thread only.
//
// It takes the keyboard focus only when clicked (it accepts the first mouse, so a click in a window
// without the focus acts at once) and keeps it until the window's first responder is released. While
// editing it takes the text the input method commits (so any layout types: Russian, compose sequences),
// deletes and moves by user-perceived characters (an emoji with its skin tone is one step), selects
// with Shift, goes to the ends with Home, End, Up, Down and Command-arrows, selects all, copies, cuts
// and pastes through the general pasteboard with Control or Command and A, C, X, V (by key position,
// whatever the layout), reports Return as its action and Escape to its cancel hook. Line breaks in
// typed or pasted text become spaces; other control characters are dropped.
//
// A secure field shows one bullet per character, refuses to copy or cut and keeps no copy of its text
// beyond the text itself.
class TextField : public View {
public:
    static std::shared_ptr<TextField> create(const Rect& frame = {});
    static std::shared_ptr<TextField> createSecure(const Rect& frame = {});

    bool isSecure() const { return m_secure; }

    const std::string& text() const { return m_text; }
    // Replaces the text without reporting a change; the caret goes to the end.
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);

    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    // None: the text colour at 40 % of its alpha.
    const std::optional<Color>& placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(std::optional<Color> color);
    // How the text ends when it does not fit while the field is not editing (truncatingTail puts an
    // ellipsis at the end); while editing the text scrolls to keep the caret in view.
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    // A number the owner gives the field to tell it apart from others.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Whether the field is its window's first responder.
    bool isEditing() const { return m_editing; }

    // The selection as UTF-8 byte offsets into text() on character boundaries: `anchor` stays where the
    // selection began, `caret` moves; equal offsets are a caret without a selection.
    struct Selection {
        size_t anchor { 0 };
        size_t caret { 0 };

        bool operator==(const Selection&) const = default;
        size_t start() const { return std::min(anchor, caret); }
        size_t end() const { return std::max(anchor, caret); }
        bool isEmpty() const { return anchor == caret; }
    };
    Selection selection() const { return m_selection; }
    // Offsets are clamped to the text and moved back to the start of the character they fall in.
    void setSelection(Selection selection);
    std::string selectedText() const;

    // Editing commands, as the keys give them; each that changes the text reports onTextChange.
    void insertText(std::string_view text);
    void deleteBackward();
    void deleteForward();
    void selectAll();
    // False when nothing was put on the pasteboard: no selection, a secure field, or no pasteboard.
    bool copy();
    bool cut();
    // False when the pasteboard holds no text.
    bool paste();

    // The user changed the text (typing, deleting, cutting, pasting); not sent for setText().
    std::function<void()> onTextChange;
    // Return (or Enter) was pressed.
    std::function<void()> onAction;
    // Escape was pressed.
    std::function<void()> onCancel;

    bool acceptsFirstMouse(const MouseEvent& event) const override;
    bool acceptsFirstResponder() const override;

protected:
    TextField(const Rect& frame, bool secure);

    void mouseDown(const MouseEvent& event) override;
    void mouseDragged(const MouseEvent& event) override;
    void keyDown(const KeyEvent& event) override;
    void keyUp(const KeyEvent& event) override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void windowKeyStatusDidChange() override;
    void resizeSubviews(Size oldSize) override;

private:
    // Replaces the selection with `replacement` (already cleaned), puts the caret after it and reports
    // a change when the text changed.
    void replaceSelection(std::string_view replacement);
    void changed(const std::string& before);
    void moveCaret(size_t offset, bool extend);
    size_t offsetAt(double x) const;
    std::string displayText() const;
    size_t displayOffset(size_t offset) const;
    double widthOf(std::string_view text) const;
    TextStyle lineStyle() const;
    void refresh();

    bool m_secure { false };
    std::string m_text;
    std::string m_placeholder;
    Font m_font;
    Color m_textColor { Color::black() };
    std::optional<Color> m_placeholderColor;
    LineBreakMode m_lineBreakMode { LineBreakMode::clipping };
    int m_tag { 0 };
    Selection m_selection;
    bool m_editing { false };
    double m_scroll { 0 };

    std::shared_ptr<Layer> m_clip;
    std::shared_ptr<Layer> m_selectionLayer;
    std::shared_ptr<TextLayer> m_textLayer;
    std::shared_ptr<TextLayer> m_placeholderLayer;
    std::shared_ptr<Layer> m_caretLayer;
};

} // namespace kit

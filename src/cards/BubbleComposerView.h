#pragma once

#include "kit/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Label;
class TextField;
} // namespace kit

namespace vidar {

class CloseGlyphButton;

// The small dark popup titled "сообщение" in which the owner writes a speech bubble for a friend or
// the room: quick phrases to tap and one free text field, "своя реплика…". It does not know who
// receives the text: it hands the trimmed text, at most 120 Unicode scalars of whole characters, to
// onSend and reports every closing through onHidden. The shelf scene owns one. Main thread only.
class BubbleComposerView final : public kit::View {
public:
    static constexpr kit::Size size { 252, 142 };

    // With the first six opening phrases of the phrase library.
    static std::shared_ptr<BubbleComposerView> create();
    // With these quick phrases: three to a row in two rows, each only where it fits.
    static std::shared_ptr<BubbleComposerView> create(std::vector<std::string> phrases);

    bool isShown() const { return m_isShown; }
    // Always moves the composer and empties the field; pops it in only when it was hidden.
    void show(kit::Point origin);
    // Closes it when shown: the field gives up the keyboard, the composer fades out and onHidden is
    // called at once.
    void hide();

    // The control under a point of the composer's own coordinates: the close glyph within 4 points,
    // the field within 4 points left and right and 6 above and below its box, a phrase within 2.
    kit::View* interactiveView(kit::Point point) const;

    const std::vector<std::shared_ptr<kit::View>>& phraseButtons() const { return m_phraseButtons; }
    const std::shared_ptr<kit::View>& fieldBox() const { return m_fieldBox; }
    const std::shared_ptr<kit::TextField>& field() const { return m_field; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }
    // The phrase a quick-phrase button sends.
    static std::string phrase(const kit::View& phraseButton);

    std::function<void(const std::string& text)> onSend;
    std::function<void()> onHidden;

private:
    BubbleComposerView();
    void build(const std::vector<std::string>& phrases);
    void send(const std::string& text);
    void commitField();

    bool m_isShown { false };
    std::vector<std::shared_ptr<kit::View>> m_phraseButtons;
    std::shared_ptr<kit::View> m_fieldBox;
    std::shared_ptr<kit::TextField> m_field;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::shared_ptr<kit::Label> m_title;
};

} // namespace vidar

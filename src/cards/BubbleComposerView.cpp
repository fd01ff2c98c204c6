/*
 * Builds a fixed-size popup of quick phrases and a text field, and brings both ways of writing
 * into one sending path. A tapped phrase or the field's action ends in send(), which clamps the
 * text, passes on what is left and closes the popup. The controls belong to the composer, so their
 * handlers hold it only weakly. That is why create() builds in a second step: weak_from_this()
 * yields nothing until a shared_ptr owns the object. m_isShown keeps a repeated show() or hide()
 * from animating or reporting again.
 */
#include "cards/BubbleComposerView.h"

#include "cards/PopupMotion.h"
#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "model/PhraseLibrary.h"
#include "rig/CloseGlyphButton.h"
#include "rig/PressableView.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr size_t kQuickPhrases = 6;
constexpr size_t kPhrasesPerRow = 3;
constexpr double kSideInset = 10;
constexpr double kPhraseGap = 6;
constexpr FieldBoxLook kFieldLook {
    .cornerRadius = 8, .sideInset = 8, .bottomInset = 4.5, .fieldHeight = 17, .fontSize = 12
};

// A quick phrase: its words on a faint rounded pill that shrinks a little while pressed.
class PhraseButton final : public PressableView {
public:
    static std::shared_ptr<PhraseButton> create(std::string phrase)
    {
        return std::shared_ptr<PhraseButton>(new PhraseButton(std::move(phrase)));
    }

    const std::string& phrase() const { return m_phrase; }

    std::function<void()> onTap;

protected:
    void tapped() override
    {
        if (onTap)
            onTap();
    }

private:
    explicit PhraseButton(std::string phrase)
        : PressableView({ 0, 0, 16, 20 }, 0.94, 4)
        , m_phrase(std::move(phrase))
    {
        m_label = kit::Label::create(m_phrase);
        m_label->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
        m_label->setTextColor(kit::Color::white(0.9));
        m_label->sizeToFit();
        const kit::Size label = m_label->frame().size;
        // Eight points on either side of the words: a label 40 wide gives a pill 56 wide. The
        // height of 20 is twice the corner radius, so the ends are fully round.
        setFrameSize({ label.width + 16, 20 });
        m_label->setFrameOrigin({ 8, (20 - label.height) / 2 });
        addSubview(m_label);
        layer()->setBackgroundColor(kit::Color::white(0.1));
        layer()->setCornerRadius(10);
        layer()->setCornerCurve(kit::CornerCurve::continuous);
    }

    std::string m_phrase;
    std::shared_ptr<kit::Label> m_label;
};

} // namespace

std::shared_ptr<BubbleComposerView> BubbleComposerView::create()
{
    const auto& starters = PhraseLibrary::starters();
    // The smaller count keeps the range inside the library: with four starters it ends after the
    // fourth.
    return create({ starters.begin(),
        starters.begin() + static_cast<std::ptrdiff_t>(std::min(kQuickPhrases, starters.size())) });
}

std::shared_ptr<BubbleComposerView> BubbleComposerView::create(std::vector<std::string> phrases)
{
    auto composer = std::shared_ptr<BubbleComposerView>(new BubbleComposerView);
    composer->build(phrases);
    return composer;
}

BubbleComposerView::BubbleComposerView()
    : kit::View({ { 0, 0 }, size })
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 25));
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));
    layer()->setCornerRadius(17);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    setAlpha(0);
}

void BubbleComposerView::build(const std::vector<std::string>& phrases)
{
    const double width = size.width;
    const double height = size.height;
    std::weak_ptr<kit::View> weak = weak_from_this();
    // Gives the handlers a strong reference for the length of one call, or null once the composer
    // is gone. The cast holds because the weak pointer was taken from this very object.
    auto composer = [weak] { return std::static_pointer_cast<BubbleComposerView>(weak.lock()); };

    m_title = kit::Label::create("сообщение");
    m_title->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_title->setTextColor(kit::Color::white(0.92));
    m_title->sizeToFit();
    m_title->setFrameOrigin({ 13, height - 24 });
    addSubview(m_title);

    m_closeButton = CloseGlyphButton::create();
    m_closeButton->setFrameOrigin({ width - 26 - 8, height - 26 - 4 });
    m_closeButton->onTap = [composer] {
        if (auto self = composer())
            self->hide();
    };
    addSubview(m_closeButton);

    // Three phrases to a row; one that would run past the right inset is left out and the next one
    // of the row tries the same place.
    double x = kSideInset;
    double y = 82;
    // The cap also applies to a caller's own list: a seventh phrase gets no button. The index
    // counts phrases, not placed buttons, so one that is left out still uses up its turn in the
    // row.
    for (size_t i = 0; i < phrases.size() && i < kQuickPhrases; ++i) {
        if (i == kPhrasesPerRow) {
            x = kSideInset;
            y -= 26;
        }
        auto button = PhraseButton::create(phrases[i]);
        const double buttonWidth = button->frame().width();
        // The right limit is 252 - 10 = 242. With widths 100, 140 and 80, the first takes 10 to
        // 110, the second would run from 116 to 256 and is skipped, and the third takes 116 to
        // 196.
        if (x + buttonWidth > width - kSideInset)
            continue;
        button->setFrameOrigin({ x, y });
        button->onTap = [composer, phrase = phrases[i]] {
            if (auto self = composer())
                self->send(phrase);
        };
        addSubview(button);
        m_phraseButtons.push_back(std::move(button));
        x += buttonWidth + kPhraseGap;
    }

    auto fieldBox = makeFieldBox({ kSideInset, 14, width - 2 * kSideInset, 26 }, "своя реплика…", kFieldLook);
    m_fieldBox = std::move(fieldBox.box);
    m_field = std::move(fieldBox.field);
    addSubview(m_fieldBox);
    m_field->onAction = [composer] {
        if (auto self = composer())
            self->commitField();
    };
    m_field->onCancel = [composer] {
        if (auto self = composer())
            self->hide();
    };
}

std::string BubbleComposerView::phrase(const kit::View& phraseButton)
{
    if (auto* button = dynamic_cast<const PhraseButton*>(&phraseButton))
        return button->phrase();
    return {};
}

void BubbleComposerView::commitField()
{
    send(m_field->text());
}

void BubbleComposerView::send(const std::string& text)
{
    // The composer may be released by a handler below.
    auto self = shared_from_this();
    const std::string bubble = PhraseLibrary::clamp(text);
    // Text that clamps to nothing is not sent, yet the composer still closes.
    if (!bubble.empty() && onSend)
        onSend(bubble);
    hide();
}

void BubbleComposerView::show(kit::Point origin)
{
    setFrameOrigin(origin);
    m_field->setText({});
    if (m_isShown)
        return;
    m_isShown = true;
    setAlpha(1);
    revealPopup(*this);
}

void BubbleComposerView::hide()
{
    if (!m_isShown)
        return;
    auto self = shared_from_this();
    // Cleared before any handler runs, so a hide() called from within onHidden returns at the
    // guard above and each showing is reported once. The reference taken just before keeps the
    // members valid if a handler releases the composer.
    m_isShown = false;
    if (window())
        window()->makeFirstResponder(nullptr);
    fadeOut(*this, 0.12);
    if (onHidden)
        onHidden();
}

// The first match wins: the close glyph, then the field, then the phrases in the order they were
// placed. Phrases stand 6 points apart and grow by 2 on each side, so 2 points between neighbours
// answer to neither. Null means that no control is there.
kit::View* BubbleComposerView::interactiveView(kit::Point point) const
{
    if (m_closeButton->frame().insetBy(-4, -4).contains(point))
        return m_closeButton.get();
    const kit::Rect box = m_fieldBox->frame();
    if (kit::Rect { box.minX() - 4, box.minY() - 6, box.width() + 8, box.height() + 12 }.contains(point))
        return m_field.get();
    for (const auto& button : m_phraseButtons) {
        if (button->frame().insetBy(-2, -2).contains(point))
            return button.get();
    }
    return nullptr;
}

} // namespace vidar

/*
 * Keeps a text button exactly as wide as its word: the constructor and setTitle both end in
 * sizeToTitle, which measures the label and derives the frame from it. Hover changes colours
 * alone, so it never needs a new layout. The tap fires on release, not on press.
 */
#include "cards/TrayWordButton.h"

#include "cards/CardActionTray.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"

namespace vidar {

namespace {

constexpr double kPadding = 11;
constexpr double kSlop = 3;

} // namespace

std::shared_ptr<TrayWordButton> TrayWordButton::create()
{
    return std::shared_ptr<TrayWordButton>(new TrayWordButton);
}

TrayWordButton::TrayWordButton()
    : PopupButton({ 0, 0, 2 * kPadding, CardActionTray::height }, kSlop)
{
    m_label = kit::Label::create();
    m_label->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_label->setTextColor(kit::Color::white(0.88));
    m_label->setAlignment(kit::TextAlignment::center);
    addSubview(m_label);

    // Sets the word off from the glyph buttons on its left.
    m_divider = kit::Layer::create();
    m_divider->setName("tray.divider");
    m_divider->setAnchorPoint({ 0, 0 });
    m_divider->setBackgroundColor(kit::Color::white(0.1));
    layer()->addSublayer(m_divider);
    sizeToTitle();
}

void TrayWordButton::setTitle(std::string title)
{
    m_title = std::move(title);
    sizeToTitle();
}

void TrayWordButton::sizeToTitle()
{
    // Without this the divider could glide to its new place, while the word changes at once.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const double height = CardActionTray::height;
    m_label->setText(m_title);
    m_label->sizeToFit();
    const kit::Size label = m_label->frame().size;
    // The label has to be fitted first, as its width decides the frame: a word 34 points wide
    // gives a button of 34 + 2 * 11 = 56.
    setFrameSize({ label.width + 2 * kPadding, height });
    m_label->setFrameOrigin({ kPadding, (height - label.height) / 2 });
    m_divider->setFrame({ 0, (height - 18) / 2, 1, 18 });
}

void TrayWordButton::applyHover()
{
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(0.12);
    m_label->setTextColor(kit::Color::white(isHovered() ? 1.0 : 0.88));
    // No colour at all at rest, so whatever lies behind the button shows unchanged.
    layer()->setBackgroundColor(isHovered() ? std::optional(kit::Color::white(0.06)) : std::nullopt);
}

void TrayWordButton::entered()
{
    applyHover();
}

void TrayWordButton::exited()
{
    applyHover();
}

void TrayWordButton::released(bool inside)
{
    if (inside && onTap)
        onTap();
}

} // namespace vidar

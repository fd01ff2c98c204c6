/*
 * Builds a fixed-size popover once, in build(), and from then on changes only its texts,
 * visibility, alpha and position. The upper half is in one of two states, the create button or an
 * invitation, and setInviteShown() switches between them. m_invite is what the copy and share
 * buttons read: showInvite() fills it, hide() empties it, and without it nothing is copied. Taps
 * arrive through closures that hold the panel weakly, and leave as the owner's callbacks. What is
 * typed into the field passes InviteLinkText::codeFromTyped() before onJoin sees it.
 */
#include "panels/InvitePanelView.h"

#include "core/MainQueue.h"
#include "kit/GeneralPasteboard.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/services/Pasteboard.h"
#include "panels/InviteLinkText.h"
#include "panels/OnboardingButton.h"
#include "rig/CloseGlyphButton.h"

namespace vidar {

namespace {

constexpr double W = InvitePanelView::size.width;
constexpr double H = InvitePanelView::size.height;
constexpr double kFadeIn = 0.14;
constexpr double kButtonSlop = 4;
// The two slops must not meet between the field and the join button. The box ends at 16 + 176 =
// 192 and the button starts at 202, so 3 points from the box and 4 from the button leave 3 of the
// 10 points between them free.
constexpr double kFieldSlop = 3;
constexpr std::string_view kCopyTitle = "Скопировать";
constexpr std::string_view kCopiedTitle = "Скопировано";
constexpr std::string_view kBadCode = "Код из 6 символов — проверь, что скопировался целиком";

// Sets text and style but no frame. The caller sizes the label, by sizeToFit() for a fixed title
// or by setFrame() for a line whose text changes later.
std::shared_ptr<kit::Label> label(const std::string& text, const kit::Font& font, const kit::Color& colour)
{
    auto label = kit::Label::create(text);
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

// A centred label that wraps by words over at most two lines, in a fixed frame.
std::shared_ptr<kit::Label> wrapped(const kit::Rect& frame, const kit::Font& font, const kit::Color& colour)
{
    auto line = label({}, font, colour);
    line->setFrame(frame);
    line->setAlignment(kit::TextAlignment::center);
    line->setLineBreakMode(kit::LineBreakMode::wordWrapping);
    line->setMaximumNumberOfLines(2);
    line->setHidden(true);
    return line;
}

// A hidden view is never near, so a button of the state not on display takes no click. The
// negative inset grows the frame on all sides. The point must be in the coordinates of the view's
// superview, so this suits direct subviews of the panel.
bool near(const kit::View& view, kit::Point point, double slop)
{
    return !view.isHidden() && view.frame().insetBy(-slop, -slop).contains(point);
}

} // namespace

std::shared_ptr<InvitePanelView> InvitePanelView::create()
{
    // Two steps, because weak_from_this() is still empty inside the constructor: the closures made
    // in build() need a shared_ptr that already owns the panel.
    auto panel = std::shared_ptr<InvitePanelView>(new InvitePanelView);
    panel->build();
    return panel;
}

InvitePanelView::InvitePanelView()
    : kit::View({ { 0, 0 }, size })
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 26, 0.98));
    layer()->setCornerRadius(18);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));
    setHidden(true);
}

void InvitePanelView::build()
{
    // The panel owns its controls and they own these closures, so a strong pointer here would be a
    // cycle that keeps the panel alive for good.
    std::weak_ptr<kit::View> weak = weak_from_this();
    // Each control's action reaches the panel only while it lives.
    auto action = [weak](void (InvitePanelView::*method)()) {
        return [weak, method] {
            if (auto self = std::static_pointer_cast<InvitePanelView>(weak.lock()))
                ((*self).*method)();
        };
    };

    // The y axis points up: H - 34 puts the title near the top edge, and small values such as the
    // join hint's 14 lie near the bottom.
    m_title = label("Позвать друга", kit::Font::rounded(15, kit::FontWeight::semibold), kit::Color::white());
    m_title->sizeToFit();
    m_title->setFrameOrigin({ 16, H - 34 });
    addSubview(m_title);

    m_closeButton = CloseGlyphButton::create();
    m_closeButton->setFrameOrigin({ W - 30, H - 30 });
    m_closeButton->onTap = [weak] {
        // The callback is looked up at the tap, so the owner may set it after create(). It is
        // tested first because calling an empty std::function throws.
        auto self = std::static_pointer_cast<InvitePanelView>(weak.lock());
        if (self && self->onClose)
            self->onClose();
    };
    addSubview(m_closeButton);

    m_createButton = OnboardingButton::create("Создать ссылку", OnboardingButton::Kind::filled, 272);
    m_createButton->setFrameOrigin({ 24, H - 86 });
    m_createButton->onTap = [weak] {
        auto self = std::static_pointer_cast<InvitePanelView>(weak.lock());
        if (self && self->onCreate)
            self->onCreate();
    };
    addSubview(m_createButton);

    // The code line covers y 216 to 242, the same place as the create button at H - 86 = 214, so
    // the two are never shown together. The scope hint ends at 166 + 26 = 192, below the button,
    // which lets showCreateNotice() use it while the button is visible.
    m_codeLabel = wrapped(
        { 12, 216, W - 24, 26 }, kit::Font::rounded(20, kit::FontWeight::bold), kit::Color::white(0.95));
    addSubview(m_codeLabel);
    m_linkLabel = wrapped(
        { 12, 196, W - 24, 16 }, kit::Font::rounded(11, kit::FontWeight::medium), kit::Color::white(0.55));
    addSubview(m_linkLabel);
    m_scopeHint = wrapped(
        { 12, 166, W - 24, 26 }, kit::Font::rounded(10, kit::FontWeight::medium), kit::Color::white(0.45));
    addSubview(m_scopeHint);

    m_copyButton = OnboardingButton::create(std::string(kCopyTitle), OnboardingButton::Kind::outlined, 132);
    m_copyButton->setFrameOrigin({ 24, 106 });
    m_copyButton->setHidden(true);
    m_copyButton->onTap = action(&InvitePanelView::copy);
    addSubview(m_copyButton);

    m_shareButton = OnboardingButton::create("Поделиться", OnboardingButton::Kind::outlined, 132);
    m_shareButton->setFrameOrigin({ 164, 106 });
    m_shareButton->setHidden(true);
    m_shareButton->onTap = action(&InvitePanelView::share);
    addSubview(m_shareButton);

    m_separator = kit::View::create({ 16, 96, W - 32, 1 });
    m_separator->layer()->setBackgroundColor(kit::Color::white(0.08));
    addSubview(m_separator);

    m_receivedTitle = label(
        "Тебе прислали код?", kit::Font::rounded(11, kit::FontWeight::semibold), kit::Color::white(0.6));
    m_receivedTitle->sizeToFit();
    m_receivedTitle->setFrameOrigin({ 16, 74 });
    addSubview(m_receivedTitle);

    m_fieldBox = kit::View::create({ 16, 34, 176, 32 });
    m_fieldBox->layer()->setBackgroundColor(kit::Color::white(0.06));
    m_fieldBox->layer()->setCornerRadius(10);
    m_fieldBox->layer()->setCornerCurve(kit::CornerCurve::continuous);
    addSubview(m_fieldBox);

    m_codeField = kit::TextField::create({ 10, 7, 156, 18 });
    m_codeField->setFont(kit::Font::rounded(12, kit::FontWeight::medium));
    m_codeField->setTextColor(kit::Color::white());
    m_codeField->setPlaceholder("код или ссылка");
    // An error speaks of the text that was submitted, so the first edit after it takes it away.
    m_codeField->onTextChange = [weak] {
        if (auto self = std::static_pointer_cast<InvitePanelView>(weak.lock()))
            self->m_joinHint->setHidden(true);
    };
    m_fieldBox->addSubview(m_codeField);

    m_joinButton = OnboardingButton::create("Войти", OnboardingButton::Kind::outlined, 92);
    m_joinButton->setFrameOrigin({ 202, 34 });
    m_joinButton->onTap = action(&InvitePanelView::submit);
    addSubview(m_joinButton);

    m_joinHint
        = label({}, kit::Font::rounded(10, kit::FontWeight::medium), kit::Color::fromRGB255(232, 101, 79));
    m_joinHint->setFrame({ 16, 14, W - 32, 14 });
    m_joinHint->setHidden(true);
    addSubview(m_joinHint);
}

void InvitePanelView::show(kit::Point origin)
{
    setFrameOrigin(origin);
    setHidden(false);
    m_isShown = true;
    // Alpha drops to 0 outside the animation group, so the fade starts from nothing even if the
    // panel was already visible.
    setAlpha(0);
    kit::ViewAnimationGroup::run(kFadeIn, [this] { setAlpha(1); });
}

void InvitePanelView::hide()
{
    if (!m_isShown)
        return;
    m_isShown = false;
    setHidden(true);
    m_invite.reset();
    // Without a token, a title reset still pending from copy() finds no match and does nothing.
    // The title is put back here at once instead.
    m_copyToken.reset();
    m_copyButton->setTitle(std::string(kCopyTitle));
    // This also hides a notice left by showCreateNotice(), since that text stands in the scope
    // hint.
    setInviteShown(false);
    m_codeField->setText({});
    m_joinHint->setHidden(true);
}

void InvitePanelView::setInviteShown(bool shown)
{
    m_createButton->setHidden(shown);
    kit::View* const invitation[] = { m_codeLabel.get(), m_linkLabel.get(), m_scopeHint.get(),
        m_copyButton.get(), m_shareButton.get() };
    for (kit::View* view : invitation)
        view->setHidden(!shown);
}

void InvitePanelView::showInvite(const std::string& url, const std::string& code, const std::string& scope)
{
    m_invite = Invite { .url = url, .code = code };
    m_codeLabel->setText(code);
    m_linkLabel->setText(url);
    // Any scope other than "roster", an unknown one included, reads as a place on the shelf.
    m_scopeHint->setText(
        scope == "roster" ? "полка занята — друг попадёт в список" : "друг встанет на полку");
    setInviteShown(true);
}

void InvitePanelView::showCreateNotice(const std::string& text)
{
    // Where the invitation's hint would stand, under the create button, which stays offered.
    if (m_invite)
        return;
    m_scopeHint->setText(text);
    m_scopeHint->setHidden(false);
}

void InvitePanelView::showJoinError(const std::string& text)
{
    // The line stays until the text is edited, a valid code is submitted or the panel is hidden.
    m_joinHint->setText(text);
    m_joinHint->setHidden(false);
}

bool InvitePanelView::putMessageOnPasteboard() const
{
    kit::Pasteboard* pasteboard = kit::GeneralPasteboard::get();
    // Both conditions are checked before clearContents(), so a call that cannot deliver a message
    // leaves the owner's clipboard as it was. The callers take false as a reason to show no
    // confirmation.
    if (!m_invite || !pasteboard)
        return false;
    pasteboard->clearContents();
    pasteboard->setString(InviteLinkText::share(m_invite->url, m_invite->code, inviterName));
    return true;
}

void InvitePanelView::copy()
{
    if (!putMessageOnPasteboard())
        return;
    m_copyButton->setTitle(std::string(kCopiedTitle));
    // A fresh token marks this copy as the latest. With copies at 0 s and 1 s, the first timer
    // fires at 1.8 s, finds the second token and leaves the title alone; the second fires at 2.8 s
    // and resets it.
    const core::Uuid token = core::randomUuid();
    m_copyToken = token;
    // Only the latest copy puts the title back, 1.8 s after it.
    std::weak_ptr<kit::View> weak = weak_from_this();
    core::MainQueue::main().asyncAfter(copiedSeconds, [weak, token] {
        auto self = std::static_pointer_cast<InvitePanelView>(weak.lock());
        if (!self || self->m_copyToken != token)
            return;
        self->m_copyToken.reset();
        self->m_copyButton->setTitle(std::string(kCopyTitle));
    });
}

void InvitePanelView::share()
{
    // No share picker on the desktop: the message goes to the clipboard, and the owner is told.
    if (!putMessageOnPasteboard())
        return;
    // Raised only after the message is on the clipboard. The copy button's title is not touched by
    // this path.
    if (onNotice)
        onNotice(std::string(shareNotice));
}

void InvitePanelView::submit()
{
    // Yields a six-character code or nothing, so onJoin never gets the raw field text: "ab2-c3d"
    // arrives as "ab2c3d". On failure the field keeps its text for correction.
    const auto code = InviteLinkText::codeFromTyped(m_codeField->text());
    if (!code) {
        showJoinError(std::string(kBadCode));
        return;
    }
    // The old error goes before onJoin runs; hiding it afterwards would wipe out an error the
    // owner shows from inside the callback.
    m_joinHint->setHidden(true);
    if (onJoin)
        onJoin(*code);
}

kit::View* InvitePanelView::interactiveView(kit::Point point)
{
    kit::View* const buttons[] = { m_closeButton.get(), m_createButton.get(), m_copyButton.get(),
        m_shareButton.get(), m_joinButton.get() };
    // The first match wins, so the array order decides where two grown frames touch, and buttons
    // come before the field.
    for (kit::View* button : buttons) {
        if (near(*button, point, kButtonSlop))
            return button;
    }
    // The box is tested, not the field: the field's frame is in the box's coordinates and is
    // smaller, so a click on the box's padding still reaches the field.
    if (m_fieldBox->frame().insetBy(-kFieldSlop, -kFieldSlop).contains(point))
        return m_codeField.get();
    return nullptr;
}

} // namespace vidar

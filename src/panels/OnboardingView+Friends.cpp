// Steps 5 and 6 of the first run: the finished head, alive and waving, then the invitation link and
// the "@friend" offer.
#include "core/MainQueue.h"
#include "kit/GeneralPasteboard.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "kit/services/Pasteboard.h"
#include "model/VitalMode.h"
#include "panels/OnboardingView.h"
#include "rig/KawaiiRig.h"

namespace vidar {

namespace {

// Builds the last two steps and keeps the invitation screen in step with answers that arrive
// later. rebuild() calls buildHero or buildFriends, which lay out fresh subviews from member
// state. buildFriends asks for a link through onInviteByLink, and the answer comes back through
// showCreatedInvite or showInviteFailed, which store it first and then touch whatever labels are
// still on screen. Link, failure, copy title and bot choice live in members, so a rebuild in
// between loses none of them.
constexpr kit::Size kStage { 200, 250 };
constexpr double kHeroScale = 1.9;
constexpr double kLinkBoxWidth = 320;
constexpr double kChoiceWidth = 152;
constexpr const char* kCopyTitle = "Скопировать ссылку";
constexpr const char* kCopiedTitle = "Скопировано";

} // namespace

void OnboardingView::buildHero()
{
    addTitle("Это ты", 30, 74);
    addSubtitle("Друзья увидят её живой — с занятием и настроением.", 122);
    auto stage = kit::View::create(
        { (bounds().width() - kStage.width) / 2, top(176, kStage.height), kStage.width, kStage.height });
    stage->layer()->setBackgroundColor(kit::Color::fromRGB255(30, 30, 37));
    stage->layer()->setCornerRadius(24);
    stage->layer()->setCornerCurve(kit::CornerCurve::continuous);
    stage->layer()->setMasksToBounds(true);
    addSubview(stage);

    auto hero = KawaiiRig::create(m_look.preset(), m_look.style());
    hero->set(VitalMode::awake(1.0));
    hero->openEyes(2.4);
    hero->advance(0.016);
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        const auto& root = hero->rootLayer();
        // The 80 by 100 root is scaled about its centre by 1.9 to 152 by 190. Centred at (100,
        // 128) in the 200 by 250 stage, it covers 24 to 176 across and 33 to 223 in height, so the
        // stage's mask does not cut into those bounds. Redo this sum when changing the scale or
        // the stage.
        root->setAnchorPoint({ 0.5, 0.5 });
        root->setBounds({ 0, 0, 80, 100 });
        root->setPosition({ 100, 128 });
        root->setTransform(kit::Transform3D::makeScale(kHeroScale, kHeroScale, 1));
        stage->layer()->addSublayer(root);
    }
    m_heroRig = std::move(hero);
    // The wave is timed from here: advance() adds to the phase and plays it as heroWaveAt is
    // crossed, so returning to this step shows it again.
    m_heroPhase = 0;
    addNextButton("Дальше", action(&OnboardingView::goNext));
}

// A link wins over an earlier failure; with neither, the line says the link is being prepared.
std::string OnboardingView::linkLineText() const
{
    if (m_inviteLink)
        return *m_inviteLink;
    return m_inviteFailed ? kNoLink : kPreparingLink;
}

void OnboardingView::buildFriends()
{
    const double W = bounds().width();
    const double x = (W - kLinkBoxWidth) / 2;
    addTitle("Позови кого-нибудь", 24, 76);
    addSubtitle("VidaR оживает, когда рядом кто-то есть", 118);

    auto box = kit::View::create({ x, top(214, 44), kLinkBoxWidth, 44 });
    box->layer()->setBackgroundColor(kit::Color::white(0.06));
    box->layer()->setBorderWidth(1);
    box->layer()->setBorderColor(kit::Color::white(0.12));
    box->layer()->setCornerRadius(12);
    box->layer()->setCornerCurve(kit::CornerCurve::continuous);
    auto link = kit::Label::create(linkLineText());
    link->setFrame({ 14, 13, 292, 18 });
    link->setFont(kit::Font::rounded(13, kit::FontWeight::medium));
    link->setTextColor(kit::Color::white(m_inviteLink ? 0.92 : 0.4));
    link->setLineBreakMode(kit::LineBreakMode::truncatingMiddle);
    box->addSubview(link);
    addSubview(box);
    m_inviteLinkLabel = link;

    const double outlined = OnboardingButton::height(OnboardingButton::Kind::outlined);
    // m_copyTitle rather than the constant, so that choosing about the bot, which rebuilds the
    // step, does not cut short the "copied" title.
    auto copy
        = addButton(m_inviteLink ? m_copyTitle : std::string(kCopyTitle), OnboardingButton::Kind::outlined,
            kLinkBoxWidth, { x, top(270, outlined) }, action(&OnboardingView::copyLink));
    m_inviteCopyButton = copy;

    addSubtitle("Не хочешь ждать друзей?", 344);
    addSubtitle("Добавь @friend — бот, который всегда на связи", 368);
    const double choice = OnboardingButton::height(OnboardingButton::Kind::filled);
    // The filled button marks the current choice. Two buttons of 152 with a gap of 16 make up the
    // 320 of the link box, hence the second one's offset of 168.
    addButton("добавить", m_addBot ? OnboardingButton::Kind::filled : OnboardingButton::Kind::outlined,
        kChoiceWidth, { x, top(404, choice) }, action(&OnboardingView::acceptBot));
    addButton("нет", m_addBot ? OnboardingButton::Kind::outlined : OnboardingButton::Kind::filled,
        kChoiceWidth, { x + 168, top(404, choice) }, action(&OnboardingView::declineBot));

    m_inviteNote = kit::Label::create();
    m_inviteNote->setFrame({ 20, top(462, 18), W - 40, 18 });
    m_inviteNote->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_inviteNote->setTextColor(kit::Color::white(0.7));
    m_inviteNote->setAlignment(kit::TextAlignment::center);
    m_inviteNote->setHidden(true);
    addSubview(m_inviteNote);

    addNextButton("Готово", action(&OnboardingView::goNext));

    // Asked for once per view, the first time this step is built; the answer may come at once.
    if (!m_inviteLink && !m_inviteRequested) {
        // Set before asking, because rebuilds come back through here and an answer may arrive
        // inside the call. The request also stands last, so that such an answer finds its labels
        // already built.
        m_inviteRequested = true;
        auto keep = shared_from_this();
        if (auto ask = onInviteByLink)
            ask();
    }
}

void OnboardingView::copyLink()
{
    if (!m_inviteLink)
        return;
    if (kit::Pasteboard* pasteboard = kit::GeneralPasteboard::get()) {
        pasteboard->clearContents();
        pasteboard->setString(*m_inviteLink);
    }
    m_copyTitle = kCopiedTitle;
    if (auto copy = m_inviteCopyButton.lock())
        copy->setTitle(m_copyTitle);
    // Each copy takes a new token. If a second copy comes before the first one's timer fires, that
    // timer sees a token other than its own and leaves the title to the second timer.
    const core::Uuid token = core::randomUuid();
    m_copyToken = token;
    std::weak_ptr<kit::View> weak = weak_from_this();
    // Only the latest copy puts the title back.
    core::MainQueue::main().asyncAfter(copiedSeconds, [weak, token] {
        auto self = std::static_pointer_cast<OnboardingView>(weak.lock());
        if (!self || self->m_copyToken != token)
            return;
        self->m_copyTitle = kCopyTitle;
        if (auto copy = self->m_inviteCopyButton.lock())
            copy->setTitle(self->m_copyTitle);
    });
}

void OnboardingView::acceptBot()
{
    if (m_addBot)
        return;
    m_addBot = true;
    rebuild();
}

void OnboardingView::declineBot()
{
    if (!m_addBot)
        return;
    m_addBot = false;
    rebuild();
}

// May arrive on another step: the label pointer is weak, so once that label is gone only the
// members change, and buildFriends reads them when it next runs.
void OnboardingView::showCreatedInvite(const std::string& url, const std::string& code)
{
    m_inviteLink = url;
    m_inviteFailed = false;
    if (auto link = m_inviteLinkLabel.lock()) {
        link->setText(url);
        link->setTextColor(kit::Color::white(0.92));
    }
    showInviteNotice("код: " + code + " — если ссылка не открылась");
}

// A failure that comes after a link is ignored, so a usable link is never replaced by the failure
// text.
void OnboardingView::showInviteFailed(const std::string& notice)
{
    if (m_inviteLink)
        return;
    m_inviteFailed = true;
    if (auto link = m_inviteLinkLabel.lock())
        link->setText(linkLineText());
    showInviteNotice(notice);
}

} // namespace vidar

// Step 0 of the first run: the welcome screen, or the sign-in form with its invitation code.
#include "core/Unicode.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "panels/InviteLinkText.h"
#include "panels/OnboardingRules.h"
#include "panels/OnboardingView.h"

namespace vidar {

namespace {
constexpr double kFormWidth = 320;
} // namespace

void OnboardingView::buildWelcome()
{
    const double W = bounds().width();
    addTitle("VidaR", 40, 128);
    addSubtitle("Friends, alive on your desktop", 182);
    const double height = OnboardingButton::height(OnboardingButton::Kind::filled);
    // Neither makes an account: both only open the steps.
    addButton("Continue with Apple", OnboardingButton::Kind::filled, 300, { (W - 300) / 2, top(316, height) },
        action(&OnboardingView::goNext));
    addButton("Continue with Google", OnboardingButton::Kind::outlined, 300,
        { (W - 300) / 2, top(372, height) }, action(&OnboardingView::goNext));
}

void OnboardingView::buildSignIn()
{
    const double W = bounds().width();
    const double x = (W - kFormWidth) / 2;
    addTitle("VidaR", 40, 128);
    addSubtitle("Friends, alive on your desktop", 182);
    addFieldBox(m_emailField, x, kFormWidth, 250);
    addFieldBox(m_passwordField, x, kFormWidth, 308);

    m_hintLabel = kit::Label::create();
    m_hintLabel->setFrame({ x, top(366, 16), kFormWidth, 16 });
    m_hintLabel->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_hintLabel->setAlignment(kit::TextAlignment::center);
    m_hintLabel->setHidden(true);
    addSubview(m_hintLabel);

    const double filled = OnboardingButton::height(OnboardingButton::Kind::filled);
    addButton("Войти / Зарегистрироваться", OnboardingButton::Kind::filled, kFormWidth,
        { x, top(400, filled) }, action(&OnboardingView::submitSignIn));
    addSubtitle("Новый email — заведём аккаунт автоматически", 458);
    auto codeBox = addFieldBox(m_joinCodeField, x, kFormWidth, 500);
    codeBox->layer()->setBackgroundColor(kit::Color::white(0.04));
    const double text = OnboardingButton::height(OnboardingButton::Kind::text);
    addButton("Войти по коду", OnboardingButton::Kind::text, 160, { (W - 160) / 2, top(556, text) },
        action(&OnboardingView::checkCode));
}

void OnboardingView::submitSignIn()
{
    if (m_loginBusy)
        return;
    const std::string email = core::trimWhitespaceAndNewlines(m_emailField->text());
    if (!OnboardingRules::isPlausibleEmail(email)) {
        showHint("Введи корректный email", Hint::error);
        return;
    }
    // Taken as typed: spaces in a password are the owner's.
    const std::string& password = m_passwordField->text();
    if (!OnboardingRules::isLongEnoughPassword(password)) {
        showHint("Пароль от 8 символов", Hint::error);
        return;
    }
    auto signIn = authenticate;
    if (!signIn)
        return;
    m_loginBusy = true;
    showHint("Входим…", Hint::neutral);
    const uint64_t attempt = ++m_loginAttempt;
    std::weak_ptr<kit::View> weak = weak_from_this();
    signIn(email, password, [weak, attempt](AuthOutcome outcome) {
        // A view gone by the time the answer comes drops it.
        if (auto self = std::static_pointer_cast<OnboardingView>(weak.lock()))
            self->answerSignIn(attempt, outcome);
    });
}

void OnboardingView::answerSignIn(uint64_t attempt, const AuthOutcome& outcome)
{
    // Only the awaited answer counts: a callee that answers twice must not move the flow twice.
    if (!m_loginBusy || attempt != m_loginAttempt)
        return;
    m_loginBusy = false;
    auto keep = shared_from_this();
    switch (outcome.kind) {
    case AuthOutcome::Kind::failed:
        showHint(outcome.message, Hint::error);
        break;
    case AuthOutcome::Kind::done:
        if (auto existing = onExistingUser)
            existing();
        break;
    case AuthOutcome::Kind::proceed:
        // The shell may have moved the flow meanwhile; the sign-in only ever leads from the form.
        if (m_step == 0)
            goNext();
        break;
    }
}

void OnboardingView::checkCode()
{
    const std::optional<std::string> code = InviteLinkText::codeFromTyped(m_joinCodeField->text());
    if (!code) {
        showHint("Код из 6 символов", Hint::error);
        return;
    }
    // The shell answers with a notice of its own.
    if (auto join = onJoinByCode)
        join(*code);
}

void OnboardingView::fieldChanged(const kit::TextField& field)
{
    if (m_hintLabel)
        m_hintLabel->setHidden(true);
    const auto normal = [](const std::shared_ptr<kit::View>& box) {
        if (!box)
            return;
        box->layer()->setBorderColor(kit::Color::white(0.12));
        box->layer()->setBorderWidth(1.0);
    };
    if (&field == m_nameField.get())
        normal(m_nameBox);
    else if (&field == m_handleField.get())
        normal(m_handleBox);
}

} // namespace vidar

/*
 * Drives the onboarding view as a user would, with clicks and typing through a headless window,
 * and checks its geometry, its step changes and what it hands to its callbacks. Flow puts the view
 * in a window and records every callback. SignIn extends it with an authenticate callback whose
 * answers the test gives when it chooses. The view rebuilds its step's subviews on a change, so
 * tests look buttons, labels and boxes up again after moving, while text fields, the look and the
 * other choices live in the view across steps. Steps run from 0 to 6, and goNext on step 6
 * finishes the flow instead of moving on.
 */
#include "panels/OnboardingView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/TextLayer.h"
#include "kit/Transform3D.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "panels/OnboardingButton.h"
#include "rig/AppearanceEditorView.h"
#include "rig/KawaiiRig.h"
#include "rig/PresetGridView.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace onboarding_view_test {

using vidar::HeadPresets;
using vidar::OnboardingButton;
using vidar::OnboardingView;
using Kind = OnboardingButton::Kind;
using AuthOutcome = OnboardingView::AuthOutcome;

// Adds nothing of its own. The inherited clock, reached as time, lets the copy test run its title
// delay without real waiting.
class OnboardingViewTest : public test::AnimationTimeTest { };

// The view in a window, recording what it hands out.
struct Flow {
    // The window is larger than the view's starting size of 560 by 700, so the centres the tests
    // click lie inside it. Members are destroyed in reverse order, so the host outlives this
    // struct's own reference to the view.
    kit::HeadlessWindowHost host { { 700, 1000 } };
    // The content view is given the view as well, so dropping this pointer alone need not end it.
    // The test that needs the view gone removes it from its superview first.
    std::shared_ptr<OnboardingView> view = OnboardingView::create();
    std::vector<OnboardingView::Result> results;
    int inviteRequests = 0;
    std::vector<std::string> joins;
    std::vector<kit::Size> resizes;

    // The callbacks capture this, so a Flow must stay at the address where it was built. Copying
    // or moving one would leave the view writing into the old object.
    Flow()
    {
        host.contentView().addSubview(view);
        view->onFinish = [this](const OnboardingView::Result& result) { results.push_back(result); };
        view->onInviteByLink = [this] { ++inviteRequests; };
        view->onJoinByCode = [this](const std::string& code) { joins.push_back(code); };
        view->onResize = [this](kit::Size size) { resizes.push_back(size); };
    }
    kit::Point at(const kit::View& subview) const
    {
        // The null target converts to window coordinates, which is what the host's click is given.
        // Without the conversion a button nested in the view would be clicked at the wrong place.
        return subview.convertRectToView(subview.bounds(), nullptr).center();
    }
    void click(const kit::View& subview) { host.click(at(subview)); }
    // Clicks the current step's button of that title; false when there is none.
    bool press(const std::string& title)
    {
        // The pointer is held for the length of the click, because the press may rebuild the step
        // and take this very button out of the view.
        auto button = view->button(title);
        if (!button)
            return false;
        click(*button);
        return true;
    }
    void type(const kit::TextField& field, const std::string& text)
    {
        // The click moves the focus to the field, since the host types into whatever has it. Text
        // is added to what the field already holds: typing "x" and later "yz" leaves "xyz".
        click(field);
        host.typeText(text);
    }
    void walkTo(int step)
    {
        // Moves forward only, and does nothing when the step is already reached. The target must
        // be at most 6, because goNext on the last step leaves step() at 6 and the loop would
        // never end. goNext skips the name and handle check, so empty fields do not stop the walk
        // at step 3.
        while (view->step() < step)
            view->goNext();
    }
    // The text of every text layer the window would draw.
    std::vector<std::string> drawnTexts() const
    {
        std::vector<std::string> texts;
        // A lambda cannot call itself by name, so the recursion goes through a std::function
        // captured by reference. Hidden layers are not left out, which makes a search for text
        // that must not appear stricter.
        std::function<void(const kit::Layer&)> walk = [&](const kit::Layer& layer) {
            if (const auto* text = dynamic_cast<const kit::TextLayer*>(&layer))
                texts.push_back(text->string());
            for (const auto& sublayer : layer.sublayers())
                walk(*sublayer);
        };
        walk(*host.contentView().layer());
        return texts;
    }
};

// The frame of the label with this text, in the view.
kit::Rect labelFrame(const OnboardingView& view, const std::string& text)
{
    // The bounds are converted, so a label nested deeper in the view still gives a position in the
    // view's own coordinates. A missing label gives an empty rect, and the caller's comparison
    // fails instead of dereferencing null.
    auto label = view.label(text);
    return label ? label->convertRectToView(label->bounds(), &view) : kit::Rect {};
}

TEST_F(OnboardingViewTest, IsBuiltAtItsSizeOnTheWelcomeStep)
{
    // Built without a window or callbacks, so everything below is the state straight after
    // create().
    auto view = OnboardingView::create();
    EXPECT_EQ(view->frame(), (kit::Rect { 0, 0, 560, 700 }));
    EXPECT_EQ(view->layer()->backgroundColor(), kit::Color::fromRGB255(18, 18, 24));
    EXPECT_EQ(view->layer()->cornerRadius(), 26);
    EXPECT_EQ(view->layer()->borderWidth(), 1);
    EXPECT_EQ(view->layer()->borderColor(), kit::Color::white(0.08));
    EXPECT_EQ(view->step(), 0);
    EXPECT_EQ(view->entryStep(), 0);
    EXPECT_EQ(view->look(), vidar::OwnerAppearance::default_());
    EXPECT_TRUE(view->addBot());
    EXPECT_TRUE(view->passwordField()->isSecure());

    struct Field {
        const char* name;
        const kit::TextField& field;
        const char* placeholder;
    };
    // All six fields exist already on step 0, though most are shown on later steps. That is why a
    // test may set their text before the flow gets there.
    const Field fields[] = {
        { "custom", *view->customStatusField(), "например, пилю питч" },
        { "code", *view->joinCodeField(), "код приглашения" },
        { "name", *view->nameField(), "имя" },
        { "handle", *view->handleField(), "ник" },
        { "email", *view->emailField(), "email" },
        { "password", *view->passwordField(), "пароль" },
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.field.placeholder(), f.placeholder);
        EXPECT_EQ(f.field.font(), kit::Font::rounded(15, kit::FontWeight::medium));
        EXPECT_EQ(f.field.textColor(), kit::Color::white());
        EXPECT_EQ(f.field.lineBreakMode(), kit::LineBreakMode::truncatingTail);
    }

    // The welcome: title, subtitle and two buttons that only lead on.
    EXPECT_EQ(labelFrame(*view, "VidaR").maxY(), 700 - 128);
    // The origin is at the bottom left, so a distance from the top is written as 700 minus that
    // distance. The title's top edge, for example, is at 700 - 128 = 572, and its middle is at 560
    // / 2 = 280.
    EXPECT_EQ(labelFrame(*view, "VidaR").midX(), 280);
    EXPECT_EQ(view->label("VidaR")->font(), kit::Font::rounded(40, kit::FontWeight::bold));
    EXPECT_EQ(labelFrame(*view, "Friends, alive on your desktop").maxY(), 700 - 182);
    EXPECT_EQ(view->label("Friends, alive on your desktop")->textColor(), kit::Color::white(0.55));
    ASSERT_TRUE(view->button("Continue with Apple"));
    // The button starts 316 points below the top and is 46 high, so y = 700 - 316 - 46 = 338. It
    // is centred: (560 - 300) / 2 = 130.
    EXPECT_EQ(view->button("Continue with Apple")->frame(), (kit::Rect { 130, 700 - 316 - 46, 300, 46 }));
    EXPECT_EQ(view->button("Continue with Apple")->kind(), Kind::filled);
    // Its top is 56 points below that of the button above, which leaves a gap of 10 after the 46
    // points of height.
    EXPECT_EQ(view->button("Continue with Google")->frame(), (kit::Rect { 130, 700 - 372 - 46, 300, 46 }));
    EXPECT_EQ(view->button("Continue with Google")->kind(), Kind::outlined);
    // The welcome has none of the shared controls, so these accessors return null here and must be
    // checked before use.
    EXPECT_FALSE(view->nextButton());
    EXPECT_FALSE(view->backButton());
    EXPECT_FALSE(view->hintLabel());
}

TEST_F(OnboardingViewTest, TheSevenStepsRebuildOnEveryChange)
{
    struct Step {
        const char* title;
        double titleTop;
        const char* next;
    };
    // Distances are measured from the top of the view to the top of the title. A null next title
    // marks the step that has neither a next nor a back button.
    const Step steps[] = {
        { "VidaR", 128, nullptr },
        { "Кто ты сегодня?", 34, "Далее" },
        { "Настрой под себя", 22, "Далее" },
        { "Как тебя звать?", 120, "Далее" },
        { "Чем занят прямо сейчас?", 96, "Пропустить" },
        { "Это ты", 74, "Дальше" },
        { "Позови кого-нибудь", 76, "Готово" },
    };
    Flow flow;
    auto& view = *flow.view;
    std::shared_ptr<OnboardingButton> previousNext;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(steps[i].title);
        ASSERT_EQ(view.step(), i);
        // Read again in each round, because the quick editor on step 2 makes the view larger and
        // every position below follows the current size.
        const double W = view.frame().size.width;
        const double H = view.frame().size.height;
        ASSERT_TRUE(view.label(steps[i].title));
        EXPECT_EQ(labelFrame(view, steps[i].title).maxY(), H - steps[i].titleTop);
        EXPECT_EQ(labelFrame(view, steps[i].title).midX(), W / 2);
        // The step's subviews are new: the previous step's are gone from the view.
        if (previousNext) {
            // The first next button appears on step 1, so this comparison starts on step 2. It
            // works because the test still holds a reference to the button that was taken out.
            EXPECT_EQ(previousNext->superview(), nullptr);
        }
        if (steps[i].next) {
            ASSERT_TRUE(view.nextButton());
            EXPECT_EQ(view.nextButton()->title(), steps[i].next);
            EXPECT_EQ(view.nextButton()->kind(), Kind::filled);
            // The right margin is 200 - 160 = 40 points, the same as the back button's left
            // margin. At a width of 560 the button is at x = 360, and on the wider step 2 it is at
            // 640 - 200 = 440.
            EXPECT_EQ(view.nextButton()->frame(), (kit::Rect { W - 200, 72, 160, 46 }));
            ASSERT_TRUE(view.backButton());
            EXPECT_EQ(view.backButton()->title(), "‹ назад");
            EXPECT_EQ(view.backButton()->kind(), Kind::outlined);
            EXPECT_EQ(view.backButton()->frame(), (kit::Rect { 40, 72, 132, 46 }));
        } else {
            EXPECT_FALSE(view.nextButton());
            EXPECT_FALSE(view.backButton());
        }
        // Seven dots, the current one in amber, 38 points above the bottom.
        ASSERT_TRUE(view.stepDots());
        // Seven dots of 8 points at a pitch of 14 take 6 * 14 + 8 = 92 points, centred at (560 -
        // 92) / 2 = 234 in the normal width.
        EXPECT_EQ(view.stepDots()->frame(), (kit::Rect { (W - 92) / 2, 30, 92, 8 }));
        const auto& dots = view.stepDots()->layer()->sublayers();
        ASSERT_EQ(dots.size(), 7u);
        for (size_t d = 0; d < dots.size(); ++d) {
            // The frames are relative to the dots view, so the first starts at 0 and the last at
            // 84, with 6 points between neighbours.
            EXPECT_EQ(dots[d]->frame(), (kit::Rect { 14.0 * static_cast<double>(d), 0, 8, 8 }));
            EXPECT_EQ(dots[d]->cornerRadius(), 4);
            EXPECT_EQ(dots[d]->backgroundColor(),
                static_cast<int>(d) == i ? kit::Color::fromRGB255(255, 179, 122) : kit::Color::white(0.18));
        }
        previousNext = view.nextButton();
        // Step 0 has no next button and is left through a provider button. Step 6 is not left at
        // all, since goNext there would finish the flow and break the check for no results at the
        // end.
        if (i == 0)
            ASSERT_TRUE(flow.press("Continue with Apple"));
        else if (i < 6)
            view.goNext();
    }
    // Back, one step at a time, down to the welcome and no further.
    for (int i = 6; i > 0; --i) {
        ASSERT_TRUE(view.backButton());
        flow.click(*view.backButton());
        EXPECT_EQ(view.step(), i - 1);
    }
    // Already on the entry step, so going back must change nothing rather than reach step -1.
    view.goBack();
    EXPECT_EQ(view.step(), 0);
    ASSERT_TRUE(flow.press("Continue with Google"));
    EXPECT_EQ(view.step(), 1);
    // Walking through all the steps and back hands out no result, because that takes a next on the
    // last step.
    EXPECT_TRUE(flow.results.empty());
}

TEST_F(OnboardingViewTest, TheIdentityEntryHasNoWayBackToTheWelcome)
{
    Flow flow;
    auto& view = *flow.view;
    // Sets both the current step and the entry step to 1. The entry step is the floor for goBack,
    // and the back button is missing there, just as on step 0 in the normal flow.
    view.showIdentityStep();
    EXPECT_EQ(view.step(), 1);
    EXPECT_EQ(view.entryStep(), 1);
    EXPECT_FALSE(view.backButton());
    view.goBack();
    EXPECT_EQ(view.step(), 1);
    view.goNext();
    // One step past the entry the back button is there again, and it leads to 1 but not below it.
    ASSERT_TRUE(view.backButton());
    view.goBack();
    EXPECT_EQ(view.step(), 1);
    // The sign-in form can still be shown; the entry step stays.
    view.showLoginStep();
    EXPECT_EQ(view.step(), 0);
    EXPECT_EQ(view.entryStep(), 1);
}

// The sign-in form with an authenticate callback that keeps its answers for the test.
struct SignIn : Flow {
    // Filled in the same call as answers, so asked[n] and answers[n] belong to the same request.
    std::vector<std::pair<std::string, std::string>> asked;
    // Each callback is kept uncalled, which leaves the view waiting until the test invokes it. A
    // test may also call one twice, to act as a callee that misbehaves.
    std::vector<std::function<void(AuthOutcome)>> answers;
    int existing = 0;

    // Step 0 has two faces, the plain welcome and this sign-in form. showLoginStep puts up the
    // form, and the step number stays 0.
    SignIn()
    {
        view->authenticate = [this](const std::string& email, const std::string& password,
                                 std::function<void(AuthOutcome)> done) {
            asked.emplace_back(email, password);
            answers.push_back(std::move(done));
        };
        view->onExistingUser = [this] { ++existing; };
        view->showLoginStep();
    }
    void fill(const std::string& email, const std::string& password)
    {
        // setText replaces the whole text without a click or key press, unlike type(), which adds
        // to it.
        view->emailField()->setText(email);
        view->passwordField()->setText(password);
    }
    // A failed ASSERT inside this helper ends the helper but not the test that called it, so the
    // caller's later checks still run and may fail as well.
    void submit() { ASSERT_TRUE(press("Войти / Зарегистрироваться")); }
    // A hidden hint counts as no hint, whatever text it still holds. The label must exist, so this
    // may be called only on a step that has a hint line.
    std::string hint() const { return view->hintLabel()->isHidden() ? "" : view->hintLabel()->text(); }
};

TEST_F(OnboardingViewTest, TheSignInFormStandsWhereItShould)
{
    SignIn flow;
    auto& view = *flow.view;
    // A field sits inside a rounded box. The box is placed in the view, and the field's own frame
    // is relative to the box.
    const auto boxOf = [](const kit::TextField& field) { return field.superview()->frame(); };
    EXPECT_EQ(boxOf(*view.emailField()), (kit::Rect { 120, 700 - 250 - 48, 320, 48 }));
    EXPECT_EQ(boxOf(*view.passwordField()), (kit::Rect { 120, 700 - 308 - 48, 320, 48 }));
    EXPECT_EQ(boxOf(*view.joinCodeField()), (kit::Rect { 120, 700 - 500 - 48, 320, 48 }));
    // The field is inset by 16 points on each side, 320 - 2 * 16 = 288, and centred in the height,
    // (48 - 22) / 2 = 13.
    EXPECT_EQ(view.emailField()->frame(), (kit::Rect { 16, 13, 288, 22 }));
    const auto& box = *view.emailField()->superview()->layer();
    EXPECT_EQ(box.backgroundColor(), kit::Color::white(0.06));
    EXPECT_EQ(box.cornerRadius(), 14);
    EXPECT_EQ(box.borderColor(), kit::Color::white(0.12));
    EXPECT_EQ(view.joinCodeField()->superview()->layer()->backgroundColor(), kit::Color::white(0.04));
    ASSERT_TRUE(view.hintLabel());
    // The hint starts 10 points below the password box, which ends at 308 + 48 = 356 from the top.
    // It is in place from the start but hidden, so showing it moves nothing.
    EXPECT_EQ(view.hintLabel()->frame(), (kit::Rect { 120, 700 - 366 - 16, 320, 16 }));
    EXPECT_TRUE(view.hintLabel()->isHidden());
    EXPECT_EQ(view.hintLabel()->font(), kit::Font::rounded(11, kit::FontWeight::medium));
    EXPECT_EQ(
        view.button("Войти / Зарегистрироваться")->frame(), (kit::Rect { 120, 700 - 400 - 46, 320, 46 }));
    // Centred at (560 - 160) / 2 = 200, and 8 points below the code box, which ends at 500 + 48 =
    // 548 from the top.
    EXPECT_EQ(view.button("Войти по коду")->frame(), (kit::Rect { 200, 700 - 556 - 30, 160, 30 }));
    EXPECT_EQ(view.button("Войти по коду")->kind(), Kind::text);
    EXPECT_EQ(labelFrame(view, "Новый email — заведём аккаунт автоматически").maxY(), 700 - 458);
    EXPECT_EQ(labelFrame(view, "VidaR").maxY(), 700 - 128);
    EXPECT_FALSE(view.nextButton());
    EXPECT_FALSE(view.backButton());
}

TEST_F(OnboardingViewTest, TheSignInChecksTheAddressAndPasswordBeforeAskingAnybody)
{
    struct Case {
        const char* email;
        const char* password;
        const char* hint;
        std::optional<std::string> sentEmail;
    };
    const Case cases[] = {
        { "  vika@example.com \n", "12345678", "Входим…", "vika@example.com" },
        { "a@b.c", "12345678", "Входим…", "a@b.c" },
        { " a@bc ", "12345678", "Введи корректный email", std::nullopt },
        { "vika.example.com", "12345678", "Введи корректный email", std::nullopt },
        { "", "", "Введи корректный email", std::nullopt },
        { "vika@example.com", "1234567", "Пароль от 8 символов", std::nullopt },
        { "vika@example.com", "👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽",
            "Пароль от 8 символов", std::nullopt },
        { "vika@example.com", "        ", "Входим…", "vika@example.com" },
    };
    // A new form for each case, so neither a hint nor a busy state carries over from the one
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        SignIn flow;
        flow.fill(c.email, c.password);
        flow.submit();
        EXPECT_EQ(flow.hint(), c.hint);
        // The hint line serves for progress as well as for errors, and its colour tells them
        // apart.
        EXPECT_EQ(flow.view->hintLabel()->textColor(),
            c.sentEmail ? OnboardingView::neutralColour() : OnboardingView::errorColour());
        // SignIn keeps the answer back, so a request that was sent is still running here. A
        // refused input must not leave the form busy, or the user could not try again.
        EXPECT_EQ(flow.view->loginBusy(), c.sentEmail.has_value());
        if (c.sentEmail) {
            ASSERT_EQ(flow.asked.size(), 1u);
            EXPECT_EQ(flow.asked[0].first, *c.sentEmail);
            // The password goes as typed, spaces and all.
            EXPECT_EQ(flow.asked[0].second, c.password);
        } else {
            // Input that fails the check never reaches the authenticate callback.
            EXPECT_TRUE(flow.asked.empty());
        }
    }
}

TEST_F(OnboardingViewTest, TheSignInIsBusyUntilItsAnswerAndEachOutcomeLeadsItsWay)
{
    SignIn flow;
    auto& view = *flow.view;
    flow.fill("vika@example.com", "correct horse");
    flow.submit();
    flow.submit();
    // The form was still busy at the second press, so it was ignored.
    ASSERT_EQ(flow.asked.size(), 1u) << "a second press while the first runs asks again";
    EXPECT_TRUE(view.loginBusy());

    // Refused: the callee's words as an error; the form stays for another try.
    flow.answers[0](AuthOutcome::failed("Неверный пароль"));
    EXPECT_FALSE(view.loginBusy());
    EXPECT_EQ(flow.hint(), "Неверный пароль");
    EXPECT_EQ(view.hintLabel()->textColor(), OnboardingView::errorColour());
    EXPECT_EQ(view.step(), 0);
    // Typing hides the hint.
    flow.type(*view.passwordField(), "!");
    // The click puts the focus in the field and "!" is added to the kept password, which the next
    // request shows.
    EXPECT_EQ(flow.hint(), "");

    // An onboarded account: the shell takes over.
    flow.submit();
    ASSERT_EQ(flow.asked.size(), 2u);
    // A refused sign-in keeps the typed password: "correct horse" plus "!" is sent without typing
    // it all again.
    EXPECT_EQ(flow.asked[1].second, "correct horse!");
    // The done outcome calls onExistingUser and leaves the step alone, because moving on is then
    // up to whoever set that callback.
    flow.answers[1](AuthOutcome::done());
    EXPECT_EQ(flow.existing, 1);
    EXPECT_EQ(view.step(), 0);
    // A callee that answers twice moves nothing twice.
    flow.answers[1](AuthOutcome::proceed());
    // Each request's callback counts once. Without that rule this late proceed would move a view
    // that has already handed over.
    EXPECT_EQ(view.step(), 0);
    EXPECT_EQ(flow.existing, 1);

    // On to the steps, with a way back to the form.
    flow.submit();
    // The done outcome also ended the busy state, so a third request could start.
    ASSERT_EQ(flow.answers.size(), 3u);
    flow.answers[2](AuthOutcome::proceed());
    EXPECT_EQ(view.step(), 1);
    // The entry step is still 0 after a sign-in, so step 1 has a back button here, unlike after
    // showIdentityStep.
    ASSERT_TRUE(view.backButton());
    flow.click(*view.backButton());
    EXPECT_EQ(view.step(), 0);
    // Going back shows the sign-in form again and not the plain welcome, although both are step 0.
    ASSERT_TRUE(view.button("Войти / Зарегистрироваться"));
}

TEST_F(OnboardingViewTest, AnAnswerAfterTheViewIsGoneIsDropped)
{
    // Declared outside the inner block so that the callback outlives the flow and can be called
    // after it.
    std::function<void(AuthOutcome)> answer;
    {
        SignIn flow;
        // Replaces the recording callback from SignIn, whose list of answers would be destroyed
        // together with the flow.
        flow.view->authenticate = [&answer](const std::string&, const std::string&,
                                      std::function<void(AuthOutcome)> done) { answer = std::move(done); };
        flow.fill("vika@example.com", "12345678");
        flow.submit();
        // Taken out of the window first, and the end of the block then drops the flow's own
        // reference.
        flow.view->removeFromSuperview();
    }
    ASSERT_TRUE(answer);
    // Nothing is compared afterwards: the point is that the call returns without touching the
    // view. The callback must therefore neither keep the view alive nor rely on it still existing.
    answer(AuthOutcome::proceed());
}

TEST_F(OnboardingViewTest, AnAnswerRightAwayIsTakenToo)
{
    SignIn flow;
    // The answer comes inside the authenticate call, before it returns. The view has to enter its
    // busy state before calling out: set afterwards, it would overwrite the error and leave the
    // form busy for good.
    flow.view->authenticate
        = [](const std::string&, const std::string&, std::function<void(AuthOutcome)> done) {
              done(AuthOutcome::failed("нет соединения"));
          };
    flow.fill("vika@example.com", "12345678");
    flow.submit();
    EXPECT_EQ(flow.hint(), "нет соединения");
    EXPECT_FALSE(flow.view->loginBusy());
}

TEST_F(OnboardingViewTest, TheCodeEntryHandsOnOnlyAValidCode)
{
    struct Case {
        const char* typed;
        std::optional<std::string> code;
    };
    // Spaces and hyphens are dropped, both link forms are cut down to their code, and upper and
    // lower case are kept. Five characters are too few. "Ab3dE0" has six but is refused all the
    // same, so the length is not the whole rule: a zero is not accepted in a code.
    const Case cases[] = {
        { "Ab3dEf", "Ab3dEf" },
        { "  Ab3 dEf ", "Ab3dEf" },
        { "Ab3-dEf", "Ab3dEf" },
        { "https://vidar.app/join/Ab3dEf", "Ab3dEf" },
        { "vidar://join/Ab3dEf", "Ab3dEf" },
        { "Ab3dE", std::nullopt },
        { "Ab3dE0", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SignIn flow;
        flow.type(*flow.view->joinCodeField(), c.typed);
        ASSERT_TRUE(flow.press("Войти по коду"));
        if (c.code) {
            // The comparison covers the whole list, so the code must be handed on exactly once and
            // already tidied.
            EXPECT_EQ(flow.joins, std::vector<std::string> { *c.code });
            EXPECT_EQ(flow.hint(), "");
        } else {
            EXPECT_TRUE(flow.joins.empty());
            EXPECT_EQ(flow.hint(), "Код из 6 символов");
            EXPECT_EQ(flow.view->hintLabel()->textColor(), OnboardingView::errorColour());
        }
        // Entering by code is separate from the sign-in: it needs no email or password and never
        // calls authenticate.
        EXPECT_TRUE(flow.asked.empty());
    }
}

TEST_F(OnboardingViewTest, ThePresetGridReplacesTheWholeLook)
{
    Flow flow;
    auto& view = *flow.view;
    view.goNext();
    auto grid = view.presetGrid();
    ASSERT_TRUE(grid);
    // The grid shows the presets in the order of HeadPresets::all(), so a cell's index is also the
    // preset's index.
    EXPECT_EQ(grid->looks(), HeadPresets::all());
    EXPECT_EQ(grid->cols(), 5);
    const kit::Size size = grid->frame().size;
    // Centred in the width, with its top edge 122 points below the view's top whatever height the
    // grid comes to.
    EXPECT_EQ(grid->frame(),
        (kit::Rect { (560 - size.width) / 2, 700 - 122 - size.height, size.width, size.height }));
    EXPECT_EQ(labelFrame(view, "Выбери наиболее близкий образ").maxY(), 700 - 74);
    // Building selects the current preset without reporting a pick: the look is still the new owner's.
    EXPECT_EQ(grid->selected(), 0);
    EXPECT_EQ(view.look(), vidar::OwnerAppearance::default_());

    // Captures grid by reference, so after the variable is pointed at a rebuilt grid the same
    // helper clicks the new cells. A cell's frame is relative to the grid and has to be converted
    // to window coordinates first.
    const auto clickCell = [&](size_t index) {
        const auto& cell = grid->cells()[index];
        const kit::Rect inWindow = grid->convertRectToView(cell->frame(), nullptr);
        flow.host.click(inWindow.center());
    };
    clickCell(3);
    EXPECT_EQ(view.presetIndex(), 3);
    EXPECT_EQ(view.look(), HeadPresets::all()[3]);

    // Edited in the quick editor, then a preset again: the preset wins whole.
    view.goNext();
    auto& editor = *view.appearanceEditor();
    // Guards the access to index 1 on the next line.
    ASSERT_GE(editor.interactives().size(), 2u);
    flow.click(*editor.interactives()[1]);
    EXPECT_NE(view.look(), HeadPresets::all()[3]);
    // An edit reaches the view's look at once, without waiting for the step to be left.
    EXPECT_EQ(view.look(), editor.look());
    view.goBack();
    grid = view.presetGrid();
    ASSERT_TRUE(grid);
    // The rebuilt grid marks the last picked preset, although the look has been edited since and
    // no longer equals it.
    EXPECT_EQ(grid->selected(), 3);
    clickCell(6);
    EXPECT_EQ(view.presetIndex(), 6);
    // The pick replaces the look completely, so nothing of the earlier edit is mixed into the
    // preset.
    EXPECT_EQ(view.look(), HeadPresets::all()[6]);
    // The editor starts from it the next time.
    view.goNext();
    // The editor is filled from the view's current look when its step is built, not from what it
    // held last time.
    EXPECT_EQ(view.appearanceEditor()->look(), HeadPresets::all()[6]);
}

TEST_F(OnboardingViewTest, TheQuickEditorGrowsTheViewAndTheWindowFollows)
{
    struct Case {
        const char* name;
        std::optional<double> screenHeight;
    };
    const Case cases[] = {
        { "no screen", std::nullopt },
        { "a tall screen", 1400 },
        { "a short screen", 500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Flow flow;
        auto& view = *flow.view;
        // Stands in for the real screen, so the height limit does not depend on the machine
        // running the test. An empty value means there is no screen to measure.
        view.mainScreenVisibleHeight = [&c] { return c.screenHeight; };
        view.goNext();
        // Step 1 has the same size as the welcome, and an unchanged size is not reported.
        EXPECT_TRUE(flow.resizes.empty());
        view.goNext();
        auto& editor = *view.appearanceEditor();
        // The view leaves 40 points of the visible height free: a screen of 500 gives a limit of
        // 460 and one of 1400 gives 1360. Without a screen the limit is 860.
        const double cap = c.screenHeight ? *c.screenHeight - 40 : 860;
        // The height follows the editor's rows plus 260 points for what surrounds them, unless the
        // limit is lower.
        const kit::Size expected { 640, std::min(cap, editor.rowsHeight() + 260) };
        EXPECT_EQ(view.frame().size, expected);
        // One change of step reports one resize, with the final size and no stages in between.
        EXPECT_EQ(flow.resizes, std::vector<kit::Size> { expected });
        // The editor takes what is left between 92 points at the top and 120 at the bottom. With
        // the limit of 460 that is 460 - 92 - 120 = 248 points.
        EXPECT_EQ(editor.frame(), (kit::Rect { 20, 120, 600, expected.height - 92 - 120 }));
        EXPECT_EQ(editor.superview(), &view);
        EXPECT_EQ(editor.mode(), vidar::AppearanceEditorView::Mode::quick);
        EXPECT_EQ(editor.look(), view.look());
        EXPECT_EQ(labelFrame(view, "Сможешь кастомизировать в профиле").maxY(), expected.height - 56);
        EXPECT_EQ(view.nextButton()->frame(), (kit::Rect { 440, 72, 160, 46 }));

        // The editor's head lives while the step is up.
        ASSERT_TRUE(editor.previewRig());
        // Half a second of animation must leave the rig with as many sublayers as before, so
        // advancing does not pile up layers.
        const auto before = editor.previewRig()->rootLayer()->sublayers().size();
        view.advance(0.5);
        EXPECT_EQ(editor.previewRig()->rootLayer()->sublayers().size(), before);

        view.goNext();
        // Leaving the step restores the normal size and reports it again, so the window can shrink
        // back.
        EXPECT_EQ(view.frame().size, OnboardingView::size);
        ASSERT_FALSE(flow.resizes.empty());
        EXPECT_EQ(flow.resizes.back(), OnboardingView::size);
        EXPECT_EQ(editor.superview(), nullptr);
    }
}

TEST_F(OnboardingViewTest, NameAndHandleAreCheckedBeforeTheFlowGoesOn)
{
    struct Case {
        const char* name;
        const char* handle;
        const char* hint;
        bool nameFaulty;
        bool handleFaulty;
    };
    // Both values are trimmed, and one leading at sign is taken off the handle, so " @vika "
    // passes while "@@vika" still has one left. "В" and "v_1" are the shortest accepted, with 1
    // and 3 characters, and the last handle has 21, one too many. A name may contain spaces,
    // hyphens and apostrophes but not start with a hyphen or hold a digit.
    const Case cases[] = {
        { "Вика", "vika", nullptr, false, false },
        { "  Вика ", " @vika ", nullptr, false, false },
        { "В", "v_1", nullptr, false, false },
        { "Anna-Maria D'Arcy", "Anna_2024", nullptr, false, false },
        { "", "vika", "Имя: буквы, 1–24 символа", true, false },
        { "-Вика", "vika", "Имя: буквы, 1–24 символа", true, false },
        { "Вика2", "vi", "Имя: буквы, 1–24 символа", true, true },
        { "Вика", "", "Ник: 3–20 символов — латиница, цифры, _", false, true },
        { "Вика", "@@vika", "Ник: 3–20 символов — латиница, цифры, _", false, true },
        { "Вика", "вика", "Ник: 3–20 символов — латиница, цифры, _", false, true },
        { "Вика", "abcdefghijklmnopqrstu", "Ник: 3–20 символов — латиница, цифры, _", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.handle);
        Flow flow;
        auto& view = *flow.view;
        flow.walkTo(3);
        const double H = 700;
        EXPECT_EQ(view.nameBox()->frame(), (kit::Rect { 120, H - 224 - 48, 320, 48 }));
        // 10 points below the name box, which ends at 224 + 48 = 272 from the top.
        EXPECT_EQ(view.handleBox()->frame(), (kit::Rect { 120, H - 282 - 48, 320, 48 }));
        EXPECT_EQ(view.hintLabel()->frame(), (kit::Rect { 124, H - 336 - 16, 312, 16 }));
        EXPECT_EQ(labelFrame(view, "Имя и ник видят друзья.").maxY(), H - 162);
        flow.type(*view.nameField(), c.name);
        flow.type(*view.handleField(), c.handle);
        // The button press runs the check. A direct goNext would pass over it, so the button has
        // to be used here.
        ASSERT_TRUE(flow.press("Далее"));
        EXPECT_EQ(view.step(), c.hint ? 3 : 4);
        if (!c.hint)
            continue;
        EXPECT_FALSE(view.hintLabel()->isHidden());
        EXPECT_EQ(view.hintLabel()->text(), c.hint);
        EXPECT_EQ(view.hintLabel()->textColor(), OnboardingView::errorColour());
        // Colour and width are compared as a pair, because a fault changes both.
        const auto frameOf = [](const kit::View& box) {
            return std::pair { box.layer()->borderColor(), box.layer()->borderWidth() };
        };
        const auto faulty = std::pair { OnboardingView::errorColour(), 1.5 };
        const auto normal = std::pair { kit::Color::white(0.12), 1.0 };
        EXPECT_EQ(frameOf(*view.nameBox()), c.nameFaulty ? faulty : normal);
        // Both boxes are checked on each press. With "Вика2" and "vi" both are marked, though the
        // one hint line shows just the name's message.
        EXPECT_EQ(frameOf(*view.handleBox()), c.handleFaulty ? faulty : normal);
    }
}

TEST_F(OnboardingViewTest, TypingClearsOnlyItsOwnFieldsFaultAndTheFieldsSurviveSteppingBack)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(3);
    flow.type(*view.nameField(), "7");
    flow.type(*view.handleField(), "x");
    // Called directly it marks the faulty boxes and shows the hint without changing the step. "7"
    // is not a letter and "x" is shorter than 3 characters.
    EXPECT_FALSE(view.validateIdentity());
    EXPECT_EQ(view.nameBox()->layer()->borderWidth(), 1.5);
    EXPECT_EQ(view.handleBox()->layer()->borderWidth(), 1.5);

    flow.type(*view.handleField(), "yz");
    // The hint is shared by both fields, so typing in either hides it, even while the name is
    // still marked as faulty.
    EXPECT_TRUE(view.hintLabel()->isHidden());
    EXPECT_EQ(view.handleBox()->layer()->borderWidth(), 1.0);
    EXPECT_EQ(view.handleBox()->layer()->borderColor(), kit::Color::white(0.12));
    EXPECT_EQ(view.nameBox()->layer()->borderWidth(), 1.5);
    EXPECT_EQ(view.nameBox()->layer()->borderColor(), OnboardingView::errorColour());

    // Back and forth: the texts are kept, the error frames are not.
    flow.click(*view.backButton());
    view.goNext();
    EXPECT_EQ(view.nameField()->text(), "7");
    EXPECT_EQ(view.handleField()->text(), "xyz");
    // The field itself is reused and moved into the box built for this visit, which is how its
    // text survives the rebuild.
    EXPECT_EQ(view.nameField()->superview(), view.nameBox().get());
    // "7" is still not a valid name, but a new box starts unmarked and stays so until the next
    // check.
    EXPECT_EQ(view.nameBox()->layer()->borderWidth(), 1.0);
    EXPECT_TRUE(view.hintLabel()->isHidden());
}

TEST_F(OnboardingViewTest, TheFourStartStatesAndOwnWords)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(4);
    const auto& states = HeadPresets::startStates();
    ASSERT_EQ(states.size(), 4u);
    const char* titles[] = { "💼  Working", "🐸  Chilling", "🎮  Gaming", "👀  Free" };
    // Two columns of 210 points with 14 between them, centred: 63 + 210 + 14 = 287, and 287 + 210
    // = 497 leaves 63 on the right. The rows are 78 points apart.
    const kit::Rect frames[] = {
        { 63, 700 - 200 - 46, 210, 46 },
        { 287, 700 - 200 - 46, 210, 46 },
        { 63, 700 - 278 - 46, 210, 46 },
        { 287, 700 - 278 - 46, 210, 46 },
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        auto button = view.button(titles[i]);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame(), frames[i]);
        EXPECT_EQ(button->kind(), Kind::outlined);
    }
    // As wide as both columns and the gap between them: 210 + 14 + 210 = 434.
    EXPECT_EQ(view.customStatusField()->superview()->frame(), (kit::Rect { 63, 700 - 386 - 48, 434, 48 }));
    EXPECT_EQ(labelFrame(view, "или своими словами").maxY(), 700 - 362);
    EXPECT_EQ(view.nextButton()->title(), "Пропустить");

    ASSERT_TRUE(flow.press("🎮  Gaming"));
    EXPECT_EQ(view.startIndex(), 2);
    // Looked up again by title, because picking may have replaced the buttons.
    EXPECT_EQ(view.button("🎮  Gaming")->kind(), Kind::filled);
    EXPECT_EQ(view.button("💼  Working")->kind(), Kind::outlined);
    // Picking a state changes the next title at once, unlike typing own words, which takes a
    // rebuild of the step.
    EXPECT_EQ(view.nextButton()->title(), "Далее");
    // The picked state again keeps it picked.
    ASSERT_TRUE(flow.press("🎮  Gaming"));
    EXPECT_EQ(view.startIndex(), 2);
    EXPECT_EQ(view.button("🎮  Gaming")->kind(), Kind::filled);
    // There is a single start index, so picking another state replaces the earlier one.
    ASSERT_TRUE(flow.press("👀  Free"));
    EXPECT_EQ(view.startIndex(), 3);
}

TEST_F(OnboardingViewTest, TheNextTitleOfTheFirstStatusIsReadWhenTheStepIsBuilt)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(4);
    EXPECT_EQ(view.nextButton()->title(), "Пропустить");
    flow.type(*view.customStatusField(), "пилю питч");
    // Typing does not rebuild the step, so the title chosen when it was built stays.
    EXPECT_EQ(view.nextButton()->title(), "Пропустить");
    view.goNext();
    view.goBack();
    // Going forward and back built the step again, and this time the field was not empty.
    EXPECT_EQ(view.nextButton()->title(), "Далее");
    EXPECT_EQ(view.customStatusField()->text(), "пилю питч");
}

TEST_F(OnboardingViewTest, TheResultCarriesTheChoicesTidied)
{
    struct Case {
        const char* title;
        const char* name;
        const char* handle;
        std::optional<int> start;
        const char* words;
        OnboardingView::Result expected;
    };
    const auto state = [](int i) { return HeadPresets::startStates()[static_cast<size_t>(i)]; };
    // Works on a copy and changes the title alone, so the emoji, activity and availability stay
    // those of the picked state.
    const auto retitled = [&](int i, const char* title) {
        auto s = state(i);
        s.title = title;
        return s;
    };
    // The state made when there are own words but no picked state. Its title is the typed text,
    // trimmed and with its first letter raised.
    const HeadPresets::StartState own {
        .title = "Пилю питч", .emoji = "💬", .activity = "around", .availability = std::nullopt
    };
    const auto result
        = [](std::optional<std::string> name, std::optional<std::string> handle,
              std::optional<HeadPresets::StartState> start, std::optional<std::string> words = std::nullopt) {
              OnboardingView::Result r;
              r.name = std::move(name);
              r.handle = std::move(handle);
              r.startState = std::move(start);
              r.ownWords = std::move(words);
              return r;
          };
    // Blank name and handle become nullopt rather than empty strings. "  vika " is trimmed and
    // gets its at sign, while "@vika" does not get a second one. "  пилю питч " becomes "Пилю
    // питч" both as the state's title and as ownWords. Own words typed over a picked state replace
    // its title and keep the rest.
    const Case cases[] = {
        { "nothing typed", "", "", std::nullopt, "", result(std::nullopt, std::nullopt, std::nullopt) },
        { "trimmed, at sign put in front", " Вика ", "  vika ", std::nullopt, "",
            result("Вика", "@vika", std::nullopt) },
        { "one at sign kept", "Вика", "@vika", 0, "", result("Вика", "@vika", state(0)) },
        { "own words alone", "", "", std::nullopt, "  пилю питч ",
            result(std::nullopt, std::nullopt, own, "Пилю питч") },
        { "own words over a picked state", "", "", 3, "ищу компанию",
            result(std::nullopt, std::nullopt, retitled(3, "Ищу компанию"), "Ищу компанию") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Flow flow;
        auto& view = *flow.view;
        // Set while the view is still on step 0. The texts have to survive every rebuild on the
        // way to the last step.
        view.nameField()->setText(c.name);
        view.handleField()->setText(c.handle);
        view.customStatusField()->setText(c.words);
        flow.walkTo(4);
        if (c.start) {
            // A state's button title is its emoji, two spaces and its title, so the lookup has to
            // be put together the same way.
            ASSERT_TRUE(flow.press(state(*c.start).emoji + "  " + state(*c.start).title));
        }
        // The walk uses goNext, so the cases with an empty name or handle get past step 3 without
        // the check.
        flow.walkTo(6);
        ASSERT_TRUE(flow.press("Готово"));
        ASSERT_EQ(flow.results.size(), 1u);
        EXPECT_EQ(flow.results[0], c.expected);
        // Finishing hands out the result and leaves the view on its last step.
        EXPECT_EQ(view.step(), 6);
    }
}

// A plain TEST without view or clock, because startNowStatus works from the Result alone.
TEST(OnboardingViewResult, TheFirstNowStatusKeepsTheOwnWordsAsTheActivitysText)
{
    using vidar::OwnerNowElement;
    using vidar::OwnerNowStatus;
    const auto state = [](int i) { return HeadPresets::startStates()[static_cast<size_t>(i)]; };
    const auto with = [](std::optional<HeadPresets::StartState> start, std::optional<std::string> words) {
        OnboardingView::Result r;
        // Does as the flow does, where own words become the state's title. The words are copied
        // here, before they are moved into the result further down.
        if (start && words)
            start->title = *words;
        r.startState = std::move(start);
        r.ownWords = std::move(words);
        return r;
    };
    const HeadPresets::StartState around {
        .title = "", .emoji = "💬", .activity = "around", .availability = std::nullopt
    };
    struct Case {
        const char* name;
        OnboardingView::Result result;
        std::optional<OwnerNowStatus> status;
    };
    // No start state gives no status. A picked state gives its activity, plus its availability if
    // it has one. Own words become the activity's text while its identifier stays, and 70 letters
    // come out as 60.
    const Case cases[] = {
        { "nothing chosen", with(std::nullopt, std::nullopt), std::nullopt },
        { "a picked state", with(state(2), std::nullopt), OwnerNowStatus(OwnerNowElement("gaming")) },
        { "a picked state with its availability", with(state(3), std::nullopt),
            OwnerNowStatus(OwnerNowElement("around"), OwnerNowElement("available")) },
        { "own words over a picked state", with(state(2), "Играю в шахматы ♟️"),
            OwnerNowStatus(OwnerNowElement("gaming", "Играю в шахматы ♟️")) },
        { "own words alone", with(around, "На созвоне"),
            OwnerNowStatus(OwnerNowElement("around", "На созвоне")) },
        // The composer's rule: at most 60 scalars, cut between characters.
        { "long words", with(state(0), std::string(70, 'x')),
            OwnerNowStatus(OwnerNowElement("working", std::string(60, 'x'))) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.startNowStatus(), c.status);
    }
}

TEST_F(OnboardingViewTest, TheFlowFinishesOnceAndHandsTheLookAndTheBotChoice)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(1);
    // Unlike the selection made while the grid is being built, this call counts as a pick and
    // changes the look.
    view.presetGrid()->select(4);
    flow.walkTo(6);
    ASSERT_TRUE(flow.press("нет"));
    // Looked up after "нет" was pressed, because that press rebuilt the step and replaced its
    // buttons.
    auto done = view.button("Готово");
    ASSERT_TRUE(done);
    // A double press, then the step's own next again: one result.
    flow.host.click(flow.at(*done), 1);
    flow.host.click(flow.at(*done), 2);
    view.goNext();
    // The second click and the later goNext find the flow already finished and are ignored.
    ASSERT_EQ(flow.results.size(), 1u);
    EXPECT_EQ(flow.results[0].appearance, HeadPresets::all()[4]);
    EXPECT_FALSE(flow.results[0].addFriendBot);
    EXPECT_EQ(flow.results[0].inviteHandle, std::nullopt);
    EXPECT_TRUE(view.hasFinished());
}

TEST_F(OnboardingViewTest, WithoutAFinishHandlerTheFlowStaysAndCanStillFinishLater)
{
    Flow flow;
    auto& view = *flow.view;
    auto finish = std::move(view.onFinish);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly to
    // really mean no handler.
    view.onFinish = nullptr;
    flow.walkTo(6);
    view.goNext();
    EXPECT_EQ(view.step(), 6);
    // The flow counts as finished only once a handler has been given the result. Marking it
    // earlier would block the later attempt.
    EXPECT_FALSE(view.hasFinished());
    view.onFinish = std::move(finish);
    view.goNext();
    EXPECT_EQ(flow.results.size(), 1u);
}

TEST_F(OnboardingViewTest, TheHeroHeadWavesOnceAtZeroPointFortyFiveSeconds)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(5);
    auto hero = view.heroRig();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->style(), view.look().style());
    EXPECT_EQ(hero->preset(), view.look().preset());
    EXPECT_TRUE(hero->mode().isAwake());
    const auto& root = *hero->rootLayer();
    EXPECT_EQ(root.bounds(), (kit::Rect { 0, 0, 80, 100 }));
    // The head is 80 by 100 before scaling and 152 by 190 at 1.9, so it fits the 200 by 250 stage.
    // Its centre is level with the stage's in x and 3 points off the middle, 125, in y.
    EXPECT_EQ(root.position(), (kit::Point { 100, 128 }));
    EXPECT_EQ(root.anchorPoint(), (kit::Point { 0.5, 0.5 }));
    EXPECT_EQ(root.transform(), kit::Transform3D::makeScale(1.9, 1.9, 1));
    const auto* stage = root.superlayer();
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->bounds().size, (kit::Size { 200, 250 }));
    EXPECT_EQ(stage->backgroundColor(), kit::Color::fromRGB255(30, 30, 37));
    EXPECT_EQ(stage->cornerRadius(), 24);
    EXPECT_TRUE(stage->masksToBounds());

    // Steps of a 24-per-second clock: still before 0.45 s, waving from the step that crosses it.
    double t = 0;
    // Ten steps fit, up to 10 / 24 = 0.417 s, and the eleventh reaches 0.458 s and crosses the
    // mark. The wave has to start in that very step.
    while (t + 1.0 / 24 < 0.45) {
        view.advance(1.0 / 24);
        t += 1.0 / 24;
        ASSERT_FALSE(hero->isPlayingGesture()) << t;
    }
    view.advance(1.0 / 24);
    EXPECT_TRUE(hero->isPlayingGesture());
    EXPECT_EQ(hero->currentHand(), vidar::KawaiiRig::HandShape::open);
    // The wave is played directly and not put in a queue behind another gesture.
    EXPECT_EQ(hero->queuedGestureCount(), 0u);
    // Once only.
    for (int i = 0; i < 48; ++i)
        view.advance(1.0 / 24);
    // Two more seconds have passed in 48 steps, and no second wave is waiting.
    EXPECT_EQ(hero->queuedGestureCount(), 0u);

    // Built again: a new head that waves again.
    view.goNext();
    EXPECT_FALSE(view.heroRig());
    view.goBack();
    ASSERT_TRUE(view.heroRig());
    // The test still holds the old rig, so a new one cannot reuse its address and the comparison
    // is sound.
    EXPECT_NE(view.heroRig(), hero);
    // The phase starts from 0 with each build. Carried over, it would already be past 0.45 s.
    EXPECT_EQ(view.heroPhase(), 0);
    EXPECT_FALSE(view.heroRig()->isPlayingGesture());
    // One long step from 0 to 0.5 s must trigger the wave too, so the mark need not be hit
    // exactly.
    view.advance(0.5);
    EXPECT_TRUE(view.heroRig()->isPlayingGesture());
}

TEST_F(OnboardingViewTest, TheInviteStepAsksForItsLinkOnceAndShowsItWhenItComes)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(6);
    // Reaching the step asks for the link without any press by the user.
    EXPECT_EQ(flow.inviteRequests, 1);
    EXPECT_TRUE(view.inviteRequested());
    auto link = view.inviteLinkLabel();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "готовим ссылку…");
    EXPECT_EQ(link->textColor(), kit::Color::white(0.4));
    EXPECT_EQ(link->lineBreakMode(), kit::LineBreakMode::truncatingMiddle);
    // The text is inset by 14 points on each side, 320 - 28 = 292, and centred in the height, (44
    // - 18) / 2 = 13.
    EXPECT_EQ(link->frame(), (kit::Rect { 14, 13, 292, 18 }));
    EXPECT_EQ(link->superview()->frame(), (kit::Rect { 120, 700 - 214 - 44, 320, 44 }));
    EXPECT_EQ(link->superview()->layer()->cornerRadius(), 12);
    auto copy = view.inviteCopyButton();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->frame(), (kit::Rect { 120, 700 - 270 - 46, 320, 46 }));
    EXPECT_EQ(copy->title(), "Скопировать ссылку");
    EXPECT_EQ(labelFrame(view, "Не хочешь ждать друзей?").maxY(), 700 - 344);
    EXPECT_EQ(labelFrame(view, "Добавь @friend — бот, который всегда на связи").maxY(), 700 - 368);
    ASSERT_TRUE(view.inviteNote());
    EXPECT_EQ(view.inviteNote()->frame(), (kit::Rect { 20, 700 - 462 - 18, 520, 18 }));
    EXPECT_TRUE(view.inviteNote()->isHidden());

    // No link yet: copying does nothing.
    flow.host.pasteboard().setString("before");
    flow.click(*copy);
    // The placeholder must not end up on the pasteboard as if it were a link, and the title must
    // not claim a copy.
    EXPECT_EQ(flow.host.pasteboard().string(), "before");
    EXPECT_EQ(copy->title(), "Скопировать ссылку");
    // Back and forth while it is being made: asked for once all the same.
    view.goBack();
    view.goNext();
    EXPECT_EQ(flow.inviteRequests, 1);
    // Fetched again because the earlier label went away with its step.
    link = view.inviteLinkLabel();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "готовим ссылку…");

    view.showCreatedInvite("https://vidar.app/join/Ab3dEf", "Ab3dEf");
    // The link is written into the label already on screen: the pointer taken before the call
    // shows it, so no rebuild is needed.
    EXPECT_EQ(link->text(), "https://vidar.app/join/Ab3dEf");
    EXPECT_EQ(link->textColor(), kit::Color::white(0.92));
    EXPECT_FALSE(view.inviteNote()->isHidden());
    EXPECT_EQ(view.inviteNote()->text(), "код: Ab3dEf — если ссылка не открылась");

    // Back and forth: no second request, and the link is there at once.
    view.goBack();
    view.goNext();
    EXPECT_EQ(flow.inviteRequests, 1);
    EXPECT_EQ(view.inviteLinkLabel()->text(), "https://vidar.app/join/Ab3dEf");
    // The link is kept across a rebuild, but the note with the code is shown once and starts
    // hidden on the new step.
    EXPECT_TRUE(view.inviteNote()->isHidden());
}

TEST_F(OnboardingViewTest, OnlyTheLatestCopyPutsTheTitleBack)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(6);
    view.showCreatedInvite("https://vidar.app/join/Ab3dEf", "Ab3dEf");
    flow.click(*view.inviteCopyButton());
    EXPECT_EQ(flow.host.pasteboard().string(), "https://vidar.app/join/Ab3dEf");
    EXPECT_EQ(view.copyTitle(), "Скопировано");
    EXPECT_EQ(view.inviteCopyButton()->title(), "Скопировано");
    // The second copy comes at 1.0 s, while the title from the first is still up. Each copy starts
    // its own delay, and the earlier one must lose its effect.
    time.advance(1.0);
    flow.click(*view.inviteCopyButton());
    time.advance(0.9);
    // 1.9 s after the first copy, 0.9 s after the second.
    EXPECT_EQ(view.inviteCopyButton()->title(), "Скопировано");
    // A rebuild meanwhile keeps the copied title on the new button.
    view.goBack();
    view.goNext();
    // The title is kept in the view and not just in the button, so the rebuilt button starts with
    // it.
    EXPECT_EQ(view.inviteCopyButton()->title(), "Скопировано");
    // Now 1.75 s after the second copy, which is still inside the delay.
    time.advance(0.85);
    EXPECT_EQ(view.inviteCopyButton()->title(), "Скопировано");
    // Now 1.85 s after the second copy. The title goes back between these two moments, on a button
    // built after the copy was made.
    time.advance(0.1);
    EXPECT_EQ(view.copyTitle(), "Скопировать ссылку");
    EXPECT_EQ(view.inviteCopyButton()->title(), "Скопировать ссылку");
}

TEST_F(OnboardingViewTest, ALinkThatIsNotComingStopsBeingPrepared)
{
    Flow flow;
    auto& view = *flow.view;
    // Answers at once, within the goNext that reaches step 6, so the failure has to be handled
    // while the step is still being entered.
    view.onInviteByLink = [&view] { view.showInviteFailed("Ссылка появится после входа"); };
    flow.walkTo(6);
    EXPECT_TRUE(view.inviteFailed());
    EXPECT_EQ(view.inviteLinkLabel()->text(), "ссылки пока нет");
    EXPECT_EQ(view.inviteLinkLabel()->textColor(), kit::Color::white(0.4));
    EXPECT_FALSE(view.inviteNote()->isHidden());
    EXPECT_EQ(view.inviteNote()->text(), "Ссылка появится после входа");
    // Built again, the line still says so; "Готово" still finishes.
    view.goBack();
    view.goNext();
    // The failure is kept in the view, so the new label does not fall back to saying that the link
    // is being prepared.
    EXPECT_EQ(view.inviteLinkLabel()->text(), "ссылки пока нет");
    ASSERT_TRUE(flow.press("Готово"));
    EXPECT_EQ(flow.results.size(), 1u);
    // A link that comes after all is shown.
    view.showCreatedInvite("https://vidar.app/join/Ab3dEf", "Ab3dEf");
    // A late link is accepted even after the flow has finished, and it clears the failed state.
    EXPECT_EQ(view.inviteLinkLabel()->text(), "https://vidar.app/join/Ab3dEf");
    EXPECT_FALSE(view.inviteFailed());
}

TEST_F(OnboardingViewTest, AnInvitationThatArrivesEarlyIsNotedAndShownAtTheInviteStep)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(3);
    view.showCreatedInvite("https://vidar.app/join/Ab3dEf", "Ab3dEf");
    // Step 3 has a hint line, so the note with the code is shown there instead of in the invite
    // step's own label.
    EXPECT_FALSE(view.hintLabel()->isHidden());
    EXPECT_EQ(view.hintLabel()->text(), "код: Ab3dEf — если ссылка не открылась");
    EXPECT_EQ(view.hintLabel()->textColor(), OnboardingView::neutralColour());
    flow.walkTo(6);
    // The link is already known on arrival, so the step does not ask for another.
    EXPECT_EQ(flow.inviteRequests, 0);
    EXPECT_EQ(view.inviteLinkLabel()->text(), "https://vidar.app/join/Ab3dEf");
    EXPECT_EQ(view.inviteLinkLabel()->textColor(), kit::Color::white(0.92));
    EXPECT_EQ(view.inviteCopyButton()->title(), "Скопировать ссылку");
    // A notice on a step without a hint line goes nowhere.
    view.goBack();
    view.showInviteNotice("Код принят — покажем приглашение после входа");
    // Step 5 has no hint line. The notice is dropped there without adding a label to the step.
    EXPECT_FALSE(view.label("Код принят — покажем приглашение после входа"));
}

TEST_F(OnboardingViewTest, TheFriendBotChoiceRebuildsOnlyWhenItChanges)
{
    Flow flow;
    auto& view = *flow.view;
    flow.walkTo(6);
    auto add = view.button("добавить");
    auto no = view.button("нет");
    ASSERT_TRUE(add && no);
    // The two buttons share the 320 points used by the controls above: 152 + 16 + 152, so the
    // second starts at 120 + 152 + 16 = 288.
    EXPECT_EQ(add->frame(), (kit::Rect { 120, 700 - 404 - 46, 152, 46 }));
    EXPECT_EQ(no->frame(), (kit::Rect { 288, 700 - 404 - 46, 152, 46 }));
    EXPECT_EQ(add->kind(), Kind::filled);
    EXPECT_EQ(no->kind(), Kind::outlined);

    flow.click(*add);
    // Compares pointers: the same button object means the step was left as it was.
    EXPECT_EQ(view.button("добавить"), add) << "accepting an accepted bot rebuilt the step";
    EXPECT_TRUE(view.addBot());

    flow.click(*no);
    EXPECT_FALSE(view.addBot());
    // A real change does rebuild the step, so the buttons held from before are out of the view and
    // have to be looked up again.
    EXPECT_EQ(add->superview(), nullptr);
    EXPECT_EQ(view.button("добавить")->kind(), Kind::outlined);
    EXPECT_EQ(view.button("нет")->kind(), Kind::filled);
    no = view.button("нет");
    flow.click(*no);
    EXPECT_EQ(view.button("нет"), no);
    ASSERT_TRUE(flow.press("добавить"));
    EXPECT_TRUE(view.addBot());
    ASSERT_TRUE(flow.press("Готово"));
    ASSERT_EQ(flow.results.size(), 1u);
    EXPECT_TRUE(flow.results[0].addFriendBot);
}

TEST_F(OnboardingViewTest, ThePasswordIsDrawnAsBulletsOnlyAndCanBeForgotten)
{
    SignIn flow;
    auto& view = *flow.view;
    flow.type(*view.emailField(), "vika@example.com");
    // Latin and Cyrillic letters together: 12 characters but 16 bytes in UTF-8, so a count of
    // bullets taken from bytes would not match.
    flow.type(*view.passwordField(), "s3cret-ключ7");
    EXPECT_EQ(view.passwordField()->text(), "s3cret-ключ7");
    std::string bullets;
    // One bullet for each of the password's 12 characters.
    for (int i = 0; i < 12; ++i)
        bullets += "•";
    const auto texts = flow.drawnTexts();
    // Finding the email shows that the walk does reach the text of fields. Without it the searches
    // below would also pass on an empty list.
    EXPECT_NE(std::ranges::find(texts, "vika@example.com"), texts.end());
    EXPECT_NE(std::ranges::find(texts, bullets), texts.end());
    for (const auto& text : texts) {
        // The two halves are searched for separately, so a password drawn just in part is found as
        // well.
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        EXPECT_EQ(text.find("ключ"), std::string::npos) << text;
    }
    // Nor can it be copied out.
    view.passwordField()->selectAll();
    // Everything is selected first, so the refusal cannot come from an empty selection.
    EXPECT_FALSE(view.passwordField()->copy());

    view.clearPassword();
    EXPECT_EQ(view.passwordField()->text(), "");
    // Forgetting the password leaves the email in place.
    EXPECT_EQ(view.emailField()->text(), "vika@example.com");
}

} // namespace onboarding_view_test

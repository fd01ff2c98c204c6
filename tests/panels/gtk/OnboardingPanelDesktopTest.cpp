// The first-run window and the sign-in window on the real desktop, driven with xdotool while another
// program's window holds the keyboard focus before every click: each click is the first click into a
// window that is not key, and must act at once.

#include "DesktopFixture.h"
#include "kit/Label.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/gtk/GtkPanel.h"
#include "panels/OnboardingButton.h"
#include "panels/OnboardingPanel.h"
#include "panels/OnboardingView.h"
#include "rig/AppearanceEditorView.h"
#include "rig/EditorControls.h"
#include "rig/PresetGridView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using kit::Point;
using vidar::OnboardingButton;
using vidar::OnboardingView;

class OnboardingPanelDesktopTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(other.isOpen());
        // The other program's window, away from the first-run window, which will hold the keyboard.
        focused = other.openWindow(0, 0, 60, 60);
        ASSERT_TRUE(runUntil([&] { return other.isMapped(focused); }));
        desktop->installAsCurrent();
    }
    void TearDown() override
    {
        panel.reset();
        DesktopTest::TearDown();
    }

    // The window as the application shell opens it: centred, in front, with the keyboard.
    void open(const std::function<void(OnboardingView&)>& wire = nullptr)
    {
        panel = std::make_unique<vidar::OnboardingPanel>(
            [&](const kit::Rect& frame) { return std::make_unique<kit::GtkPanel>(*desktop, frame); },
            &desktop->screens());
        if (wire)
            wire(view());
        panel->centerOnScreen();
        panel->makeKeyAndOrderFront();
        ASSERT_TRUE(runUntil([&] { return panel->panel().isOnScreen(); }));
        settle();
    }
    OnboardingView& view() const { return *panel->onboarding(); }

    // The other program takes the keyboard back, as it does whenever the owner works in it.
    bool lookAway()
    {
        other.takeFocus(focused);
        return runUntil([&] { return other.focus() == focused && !panel->panel().isKey(); });
    }
    // One click at a point of a view, the pointer first moved there and the window given the time to
    // see it arrive.
    bool click(const kit::View& view, Point point)
    {
        const Point screen = view.convertPointToScreen(point);
        const std::string pixel = std::to_string(static_cast<int>(screen.x)) + " "
            + std::to_string(rootHeight() - static_cast<int>(screen.y));
        if (!xdotool("mousemove --sync " + pixel))
            return false;
        settle();
        return xdotool("click 1");
    }
    // The middle of a button's title, where a person aims.
    bool clickTitle(const OnboardingButton& button)
    {
        const auto& title = *button.label();
        return click(title, title.bounds().center());
    }
    bool clickTitle(const std::string& title)
    {
        auto button = view().button(title);
        EXPECT_TRUE(button) << "no button \"" << title << "\" at step " << view().step();
        return button && clickTitle(*button);
    }
    bool type(const std::string& text) { return xdotool("type --delay 30 '" + text + "'"); }

    // The first chip or swatch of the look editor that shows whole in the window and is not the one
    // picked already.
    template <typename Control> std::shared_ptr<Control> firstShown(bool (Control::*picked)() const) const
    {
        for (const auto& item : view().appearanceEditor()->interactives()) {
            auto control = std::dynamic_pointer_cast<Control>(item);
            if (control && !(control.get()->*picked)()
                && control->visibleRect().size == control->bounds().size)
                return control;
        }
        return nullptr;
    }

    test::OtherClient other;
    ::Window focused { None };
    std::unique_ptr<vidar::OnboardingPanel> panel;
};

// What is clicked, where, and what the click does; each row starts on the step it names.
struct Target {
    const char* name;
    int step;
    std::function<void(OnboardingView&)> prepare;
    // The view and the point of it (its own coordinates) that is clicked.
    std::function<std::pair<std::shared_ptr<kit::View>, Point>(OnboardingView&)> where;
    std::function<bool(OnboardingView&)> reacted;
};

std::pair<std::shared_ptr<kit::View>, Point> titleOf(const std::shared_ptr<OnboardingButton>& button)
{
    if (!button)
        return { nullptr, {} };
    return { button->label(), button->label()->bounds().center() };
}

std::function<std::pair<std::shared_ptr<kit::View>, Point>(OnboardingView&)> titled(std::string title)
{
    return [title](OnboardingView& view) { return titleOf(view.button(title)); };
}

TEST_F(OnboardingPanelDesktopTest, EveryTitleCellAndChipTakesTheFirstClick)
{
    open();
    vidar::OwnerAppearance before;
    int randomStep = 0;
    std::optional<OnboardingView::Result> finished;
    view().onFinish = [&](const OnboardingView::Result& result) { finished = result; };
    const auto nameAndHandle = [](OnboardingView& v) {
        v.nameField()->setText("Vika");
        v.handleField()->setText("vika");
    };
    const auto firstChip = [this](OnboardingView&) -> std::pair<std::shared_ptr<kit::View>, Point> {
        auto chip = firstShown(&vidar::EditorChip::isActive);
        if (!chip)
            return { nullptr, {} };
        return { chip->label(), chip->label()->bounds().center() };
    };
    const auto firstSwatch = [this](OnboardingView&) -> std::pair<std::shared_ptr<kit::View>, Point> {
        auto swatch = firstShown(&vidar::EditorSwatch::isSelected);
        if (!swatch)
            return { nullptr, {} };
        return { swatch, swatch->bounds().center() };
    };
    const auto remember = [&](OnboardingView& v) {
        before = v.look();
        randomStep = v.appearanceEditor()->randomStep();
    };
    const Target targets[] = {
        { "Continue with Apple", 0, {}, titled("Continue with Apple"),
            [](OnboardingView& v) { return v.step() == 1; } },
        { "Continue with Google", 0, {}, titled("Continue with Google"),
            [](OnboardingView& v) { return v.step() == 1; } },
        { "a preset cell", 1, {},
            [](OnboardingView& v) -> std::pair<std::shared_ptr<kit::View>, Point> {
                auto grid = v.presetGrid();
                return { grid, grid->cells()[7]->frame().center() };
            },
            [](OnboardingView& v) { return v.presetIndex() == 7; } },
        { "‹ назад", 1, {}, titled("‹ назад"), [](OnboardingView& v) { return v.step() == 0; } },
        { "Далее of the presets", 1, {}, titled("Далее"), [](OnboardingView& v) { return v.step() == 2; } },
        { "a hair chip", 2, remember, firstChip, [&](OnboardingView& v) { return !(v.look() == before); } },
        { "a colour swatch", 2, remember, firstSwatch,
            [&](OnboardingView& v) { return !(v.look() == before); } },
        { "случайный облик", 2, remember,
            [](OnboardingView& v) -> std::pair<std::shared_ptr<kit::View>, Point> {
                const auto& title = v.appearanceEditor()->randomButton()->label();
                return { title, title->bounds().center() };
            },
            [&](OnboardingView& v) { return v.appearanceEditor()->randomStep() != randomStep; } },
        { "Далее of the editor", 2, {}, titled("Далее"), [](OnboardingView& v) { return v.step() == 3; } },
        { "Далее of the name", 3, nameAndHandle, titled("Далее"),
            [](OnboardingView& v) { return v.step() == 4; } },
        { "Пропустить", 4, {}, titled("Пропустить"), [](OnboardingView& v) { return v.step() == 5; } },
        { "a start state", 4, {}, titled("\U0001F3AE  Gaming"),
            [](OnboardingView& v) { return v.startIndex() == 2; } },
        { "Дальше", 5, {}, titled("Дальше"), [](OnboardingView& v) { return v.step() == 6; } },
        { "Скопировать ссылку", 6,
            [](OnboardingView& v) { v.showCreatedInvite("https://vidar.app/join/Mx7Kp2", "Mx7Kp2"); },
            titled("Скопировать ссылку"), [](OnboardingView& v) { return v.copyTitle() == "Скопировано"; } },
        { "нет", 6, {}, titled("нет"), [](OnboardingView& v) { return !v.addBot(); } },
        { "добавить", 6, [](OnboardingView& v) { v.button("нет")->onTap(); }, titled("добавить"),
            [](OnboardingView& v) { return v.addBot(); } },
        { "Готово", 6, {}, titled("Готово"), [&](OnboardingView&) { return finished.has_value(); } },
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        // To the row's step the quick way; the clicks that step are rows of their own.
        while (view().step() < target.step)
            view().goNext();
        while (view().step() > target.step)
            view().goBack();
        ASSERT_EQ(view().step(), target.step);
        if (target.prepare)
            target.prepare(view());
        settle();
        const auto [clicked, point] = target.where(view());
        ASSERT_TRUE(clicked) << "the step does not show it";
        ASSERT_TRUE(lookAway());
        ASSERT_TRUE(click(*clicked, point));
        EXPECT_TRUE(runUntil([&] { return target.reacted(view()); }));
    }
}

// The whole first run, by clicks alone and the typing of a name and a handle, each click the first into
// the window after the owner looked at another program.
TEST_F(OnboardingPanelDesktopTest, TheFirstRunIsFinishedByClicksWhileAnotherWindowHasTheFocus)
{
    open();
    std::optional<OnboardingView::Result> finished;
    view().onFinish = [&](const OnboardingView::Result& result) { finished = result; };
    auto next = [&](const std::string& title, int step) {
        if (!lookAway() || !clickTitle(title))
            return false;
        return runUntil([&] { return view().step() == step; });
    };
    // Typing into a field: a click into it, and, after another look away, a click back into it.
    auto fill = [&](const std::shared_ptr<kit::TextField>& field, const std::string& first,
                    const std::string& rest) {
        const Point end { field->bounds().width() - 4, field->bounds().height() / 2 };
        if (!lookAway() || !click(*field, end) || !runUntil([&] { return panel->panel().isKey(); }))
            return false;
        if (!type(first) || !runUntil([&] { return field->text() == first; }))
            return false;
        if (!lookAway() || !click(*field, end) || !runUntil([&] { return panel->panel().isKey(); }))
            return false;
        return type(rest) && runUntil([&] { return field->text() == first + rest; });
    };

    ASSERT_TRUE(next("Continue with Google", 1));
    ASSERT_TRUE(lookAway());
    ASSERT_TRUE(click(*view().presetGrid(), view().presetGrid()->cells()[4]->frame().center()));
    ASSERT_TRUE(runUntil([&] { return view().presetIndex() == 4; }));
    ASSERT_TRUE(next("Далее", 2));
    ASSERT_TRUE(next("Далее", 3));
    ASSERT_TRUE(fill(view().nameField(), "Vi", "ka")) << view().nameField()->text();
    ASSERT_TRUE(fill(view().handleField(), "vi", "ka")) << view().handleField()->text();
    ASSERT_TRUE(next("Далее", 4));
    ASSERT_TRUE(lookAway());
    ASSERT_TRUE(clickTitle("\U0001F4BC  Working"));
    ASSERT_TRUE(runUntil([&] { return view().startIndex() == 0; }));
    ASSERT_TRUE(next("Далее", 5));
    ASSERT_TRUE(next("Дальше", 6));
    ASSERT_TRUE(lookAway());
    ASSERT_TRUE(clickTitle("нет"));
    ASSERT_TRUE(runUntil([&] { return !view().addBot(); }));
    ASSERT_TRUE(lookAway());
    ASSERT_TRUE(clickTitle("Готово"));
    ASSERT_TRUE(runUntil([&] { return finished.has_value(); }));
    EXPECT_EQ(finished->name, std::optional<std::string>("Vika"));
    EXPECT_EQ(finished->handle, std::optional<std::string>("@vika"));
    ASSERT_TRUE(finished->startState);
    EXPECT_EQ(finished->startState->activity, "working");
    EXPECT_FALSE(finished->addFriendBot);
    EXPECT_EQ(finished->appearance, view().look());
}

// The sign-in window: its fields take the keyboard at the first click and again after the owner looked
// away (a plain and a secure field), and its buttons act at the first click on their titles.
TEST_F(OnboardingPanelDesktopTest, TheSignInFormTakesFirstClicksAndTheKeyboardBack)
{
    std::optional<std::pair<std::string, std::string>> asked;
    open([&](OnboardingView& v) {
        v.authenticate = [&](const std::string& email, const std::string& password,
                             std::function<void(OnboardingView::AuthOutcome)> done) {
            asked = { email, password };
            done(OnboardingView::AuthOutcome::failed("нет соединения"));
        };
        v.showLoginStep();
    });
    struct Field {
        const char* name;
        std::shared_ptr<kit::TextField> field;
        const char* first;
        const char* rest;
    };
    const Field fields[] = {
        { "email", view().emailField(), "vika@", "example.org" },
        { "password", view().passwordField(), "sec", "ret123" },
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const Point end { f.field->bounds().width() - 4, f.field->bounds().height() / 2 };
        ASSERT_TRUE(lookAway());
        ASSERT_TRUE(click(*f.field, end));
        ASSERT_TRUE(runUntil([&] { return panel->panel().isKey() && f.field->isEditing(); }));
        ASSERT_TRUE(type(f.first));
        ASSERT_TRUE(runUntil([&] { return f.field->text() == f.first; })) << f.field->text();
        ASSERT_TRUE(lookAway());
        ASSERT_TRUE(click(*f.field, end));
        EXPECT_TRUE(runUntil([&] { return panel->panel().isKey(); }));
        ASSERT_TRUE(type(f.rest));
        EXPECT_TRUE(runUntil([&] { return f.field->text() == std::string(f.first) + f.rest; }))
            << f.field->text();
    }
    ASSERT_TRUE(lookAway());
    ASSERT_TRUE(clickTitle("Войти / Зарегистрироваться"));
    ASSERT_TRUE(runUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(*asked, (std::pair<std::string, std::string> { "vika@example.org", "secret123" }));
}

} // namespace

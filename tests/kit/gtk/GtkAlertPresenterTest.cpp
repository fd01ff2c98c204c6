#include "kit/gtk/GtkAlertPresenter.h"

#include "DesktopFixture.h"
#include "core/MainQueue.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const kit::Alert kSignOut {
    .style = kit::Alert::Style::warning,
    .messageText = "Выйти из аккаунта?",
    .informativeText
    = "Приложение перезапустится и попросит войти заново.\nПолка, история и список друзей этого "
      "аккаунта будут стёрты с этого компьютера.",
    .buttons = { "Выйти", "Отмена" },
};

// The alert's dialog once it is on screen; none before.
GtkWidget* shownDialog()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(toplevels);
    return found;
}

std::vector<std::string> buttonLabels(GtkWidget* dialog)
{
    std::vector<std::string> labels;
    for (gint response = 0;; ++response) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
        if (!button)
            break;
        labels.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
    }
    return labels;
}

class GtkAlertPresenterTest : public test::DesktopTest {
protected:
    void pressKey(GtkWidget* dialog, const char* key)
    {
        const auto window = gdk_x11_window_get_xid(gtk_widget_get_window(dialog));
        settle();
        EXPECT_TRUE(xdotool("windowfocus --sync " + std::to_string(window) + " key --clearmodifiers " + key));
    }

    // Runs the alert; once its dialog is on screen (looked for every 10 ms in the nested loop, for as
    // long as the tests' patience), `answer` acts on it.
    std::optional<size_t> runAnswered(const kit::Alert& alert, std::function<void(GtkWidget*)> answer)
    {
        const double deadline = queue->now() + test::kPatience;
        std::function<void()> look = [&] {
            if (GtkWidget* dialog = shownDialog()) {
                answer(dialog);
                // Should the answer not end it, the test ends it rather than hang.
                queue->asyncAfter(test::kPatience, [] {
                    if (GtkWidget* stuck = shownDialog()) {
                        ADD_FAILURE() << "the alert did not end";
                        gtk_dialog_response(GTK_DIALOG(stuck), GTK_RESPONSE_NONE);
                    }
                });
                return;
            }
            if (queue->now() < deadline)
                queue->asyncAfter(0.01, look);
        };
        queue->async(look);
        kit::GtkAlertPresenter presenter;
        return presenter.runModal(alert);
    }
};

TEST_F(GtkAlertPresenterTest, EnterChoosesTheFirstButton)
{
    std::vector<std::string> labels;
    std::string message;
    const auto chosen = runAnswered(kSignOut, [&](GtkWidget* dialog) {
        labels = buttonLabels(dialog);
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        message = text ? text : "";
        g_free(text);
        // A real key press answers it. Without a window manager nobody hands the keyboard to the new
        // window, so the test does.
        pressKey(dialog, "Return");
    });
    EXPECT_EQ(chosen, std::optional<size_t>(0));
    EXPECT_EQ(labels, kSignOut.buttons);
    EXPECT_EQ(message, kSignOut.messageText);
}

TEST_F(GtkAlertPresenterTest, EachButtonAnswersWithItsIndexAndEscapeWithNone)
{
    const kit::Alert failed {
        .style = kit::Alert::Style::critical,
        .messageText = "Не удалось перезапустить Vidar",
        .informativeText
        = "Из аккаунта вы вышли, данные стёрты — осталось запустить приложение заново.\n<b>x</b>",
        .buttons = { "Выйти из Vidar", "Ещё_раз" },
    };
    std::vector<std::string> labels;
    std::string secondary;
    const auto second = runAnswered(failed, [&](GtkWidget* dialog) {
        labels = buttonLabels(dialog);
        gchar* text = nullptr;
        gboolean markup = TRUE;
        g_object_get(dialog, "secondary-text", &text, "secondary-use-markup", &markup, nullptr);
        secondary = text ? text : "";
        g_free(text);
        EXPECT_FALSE(markup);
        gtk_dialog_response(GTK_DIALOG(dialog), 1);
    });
    EXPECT_EQ(second, std::optional<size_t>(1));
    // An underscore in a title stays in the label, as a doubled one GTK shows once.
    EXPECT_EQ(labels, (std::vector<std::string> { "Выйти из Vidar", "Ещё__раз" }));
    EXPECT_EQ(secondary, failed.informativeText);

    const auto escaped = runAnswered(kSignOut, [&](GtkWidget* dialog) { pressKey(dialog, "Escape"); });
    EXPECT_EQ(escaped, std::nullopt);
}

// The alert answers the first click on each of its buttons, in the middle of its title, while another
// program's window holds the keyboard focus.
TEST_F(GtkAlertPresenterTest, TheFirstClickOnATitleAnswersWhileAnotherWindowHasTheFocus)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window focused = other.openWindow(0, 0, 60, 60);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(focused); }));
    for (size_t index = 0; index < kSignOut.buttons.size(); ++index) {
        SCOPED_TRACE(kSignOut.buttons[index]);
        bool clicked = false;
        const auto chosen = runAnswered(kSignOut, [&](GtkWidget* dialog) {
            other.takeFocus(focused);
            settle();
            if (other.focus() != focused)
                return;
            GtkWidget* button
                = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), static_cast<gint>(index));
            GtkWidget* title = gtk_bin_get_child(GTK_BIN(button));
            GtkAllocation allocation;
            gtk_widget_get_allocation(title ? title : button, &allocation);
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gtk_widget_get_window(dialog), &x, &y);
            const int scale = gtk_widget_get_scale_factor(dialog);
            x = (x + allocation.x + allocation.width / 2) * scale;
            y = (y + allocation.y + allocation.height / 2) * scale;
            settle();
            clicked = xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        });
        EXPECT_TRUE(clicked);
        EXPECT_EQ(chosen, std::optional<size_t>(index));
    }
}

} // namespace

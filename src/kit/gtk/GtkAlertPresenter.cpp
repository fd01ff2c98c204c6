/*
 * Turns an alert into a modal GTK message dialog, runs it in a nested main loop and returns the
 * index of the chosen button. Each button's response id is its index in the alert, so the answer
 * needs no lookup table.
 */
#include "kit/gtk/GtkAlertPresenter.h"

#include "kit/gtk/Handles.h"

#include <gtk/gtk.h>

namespace kit {

namespace {

GtkMessageType messageType(Alert::Style style)
{
    switch (style) {
    case Alert::Style::informational:
        return GTK_MESSAGE_INFO;
    case Alert::Style::warning:
        return GTK_MESSAGE_WARNING;
    case Alert::Style::critical:
        return GTK_MESSAGE_ERROR;
    }
    // Reached only when the style holds a value outside the enumerators.
    return GTK_MESSAGE_WARNING;
}

// Button labels take "_" as the mark of a mnemonic; a title's own underscores are doubled to stay.
std::string buttonLabel(const std::string& title)
{
    // "save_as" becomes "save__as", which GTK shows with one underscore. Going byte by byte is
    // fine for UTF-8, where "_" never occurs inside a longer sequence.
    std::string label;
    for (char c : title) {
        label += c;
        if (c == '_')
            label += '_';
    }
    return label;
}

} // namespace

std::optional<size_t> GtkAlertPresenter::runModal(const Alert& alert)
{
    // The text goes through "%s" because GTK takes a printf format here; a "%" in the message
    // would otherwise be read as a conversion.
    const WidgetHandle dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(alert.style),
        GTK_BUTTONS_NONE, "%s", alert.messageText.c_str()));
    GtkWindow* window = GTK_WINDOW(dialog.get());
    if (!alert.informativeText.empty())
        gtk_message_dialog_format_secondary_text(
            GTK_MESSAGE_DIALOG(dialog.get()), "%s", alert.informativeText.c_str());
    for (size_t i = 0; i < alert.buttons.size(); ++i)
        gtk_dialog_add_button(
            GTK_DIALOG(dialog.get()), buttonLabel(alert.buttons[i]).c_str(), static_cast<gint>(i));
    if (!alert.buttons.empty())
        gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), 0);
    gtk_window_set_title(window, "Vidar");
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_urgency_hint(window, TRUE);
    // Shown and given the focus even while another program is in front.
    gtk_window_present_with_time(window, GDK_CURRENT_TIME);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog.get()));
    // GTK's own responses, such as closing the window, are negative and give no choice. With two
    // buttons only 0 and 1 pass.
    if (response < 0 || static_cast<size_t>(response) >= alert.buttons.size())
        return std::nullopt;
    return static_cast<size_t>(response);
}

} // namespace kit

#pragma once

#include "kit/services/AlertPresenter.h"

namespace kit {

// Alerts as GTK message dialogs: centred on the screen, kept above other windows and off the task
// bar (the program has no window there), the message as the primary text and the explanation as the
// secondary one, both plain text; the buttons in the given order, the first the default. runModal()
// runs a nested main loop, in which the main queue keeps running. Main thread only.
class GtkAlertPresenter final : public AlertPresenter {
public:
    std::optional<size_t> runModal(const Alert& alert) override;
};

} // namespace kit

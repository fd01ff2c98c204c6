#pragma once

#include "kit/services/Pasteboard.h"

namespace kit {

// The desktop's CLIPBOARD selection through GTK. Text we put there stays available while the program
// runs and is offered to a clipboard manager for after it quits. Reading waits (in a nested main loop)
// for whoever owns the clipboard to answer. Made by GtkDesktop; main thread only.
class GtkPasteboard final : public Pasteboard {
public:
    void clearContents() override;
    void setString(std::string_view text) override;
    std::optional<std::string> string() const override;
};

} // namespace kit

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// A modal message to the person at the machine, with a row of buttons.
struct Alert {
    enum class Style {
        informational,
        warning,
        critical,
    };

    Style style { Style::warning };
    // The question or statement, in bold.
    std::string messageText;
    // The explanation under it; may hold several lines.
    std::string informativeText;
    // In order; the first is the default (Enter chooses it).
    std::vector<std::string> buttons;

    bool operator==(const Alert&) const = default;
};

// Shows alerts. Main thread only.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Brings the program to the front and shows the alert above everything, waiting (while the main
    // loop goes on) until a button ends it: that button's index, or none when it was closed some other
    // way (Escape, the window closed).
    virtual std::optional<size_t> runModal(const Alert& alert) = 0;
};

} // namespace kit

#pragma once

#include "cards/CaptionForm.h"
#include "kit/Font.h"
#include "kit/View.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The relative time under a caption's text ("5m", "вчера"): a white text over a dark stroked copy, in
// a small rounded font whose digits keep their width as the time ticks. It starts hidden and of zero
// size; its caption shows, sizes and places it. Main thread only.
class TimeBadgeView final : public kit::View {
public:
    static std::shared_ptr<TimeBadgeView> create();

    // Shows the text in the form's style and sizes the badge to it; none or empty hides it.
    void set(const std::optional<std::string>& text, CaptionForm form);

    const std::shared_ptr<kit::Label>& label() const { return m_label; }
    const std::shared_ptr<kit::Label>& outline() const { return m_outline; }

    // The font every badge shares.
    static const kit::Font& font();

private:
    TimeBadgeView();

    std::shared_ptr<kit::Label> m_label;
    std::shared_ptr<kit::Label> m_outline;
};

} // namespace vidar

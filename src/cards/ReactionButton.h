#pragma once

#include "cards/PopupButton.h"
#include "model/PingGesture.h"
#include "model/ReactionCatalog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// One button of the reaction strip: an emoji over its short Russian label for a reaction, or, compact,
// the emoji of a gesture alone with the label as its tooltip. It swells under the pointer and shrinks
// while pressed. Main thread only.
class ReactionButton final : public PopupButton {
public:
    static std::shared_ptr<ReactionButton> create(
        Reaction reaction, std::optional<PingGesture> gesture, bool compact);

    const Reaction& reaction() const { return m_reaction; }
    const std::optional<PingGesture>& gesture() const { return m_gesture; }
    bool isCompact() const { return m_compact; }
    // The text shown when the pointer rests on a compact button.
    const std::string& toolTip() const { return m_toolTip; }
    const std::shared_ptr<kit::Label>& emojiLabel() const { return m_emojiLabel; }
    const std::shared_ptr<kit::Label>& textLabel() const { return m_textLabel; }

    // Scales the button about its centre; the shelf returns buttons to 1 when it takes the hover away.
    void applyScale(double scale, bool animated);
    // Drops the hover look: the label back to its resting alpha and the button to scale 1.
    void loseHover();

    std::function<void()> onTap;

protected:
    void entered() override;
    void exited() override;
    void pressed() override;
    void released(bool inside) override;

private:
    ReactionButton(Reaction reaction, std::optional<PingGesture> gesture, bool compact);

    Reaction m_reaction;
    std::optional<PingGesture> m_gesture;
    bool m_compact;
    std::string m_toolTip;
    std::shared_ptr<kit::Label> m_emojiLabel;
    std::shared_ptr<kit::Label> m_textLabel;
};

} // namespace vidar

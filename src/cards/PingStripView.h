#pragma once

#include "kit/View.h"
#include "model/PingGesture.h"
#include "model/ReactionCatalog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Label;
}

namespace vidar {

class CloseGlyphButton;
class ReactionButton;

// The small dark popup titled "реакции" from which the owner sends a friend (or the room) an emoji
// reaction or a hand gesture: one row of compact gesture buttons above one or two rows of reactions.
// The shelf scene owns one, fills it on every opening and decides when it closes (the close glyph only
// reports). Main thread only.
class PingStripView final : public kit::View {
public:
    static constexpr double rowH = 48;
    static constexpr double headerH = 26;

    static std::shared_ptr<PingStripView> create();

    // Replaces every button and sizes the popup: the reactions (base, then contextual) fill rows of
    // at most eight, more than eight always make exactly two, the first never the shorter.
    void configure(const std::vector<Reaction>& base, const std::vector<Reaction>& contextual,
        const std::vector<PingGesture>& gestures);

    bool isShown() const { return m_isShown; }
    // Always moves the popup; pops it in, its reactions one after another, only when it was hidden.
    void show(kit::Point origin);
    void hide();

    // The control under a point of the popup's own coordinates: the close glyph within 4 points, then
    // the reaction buttons, then the gesture buttons.
    kit::View* button(kit::Point point) const;

    const std::vector<std::shared_ptr<ReactionButton>>& buttons() const { return m_buttons; }
    const std::vector<std::shared_ptr<ReactionButton>>& gestureButtons() const { return m_gestureButtons; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<kit::Label>& title() const { return m_title; }
    int rowCount() const { return m_rowCount; }

    std::function<void(const std::string& emoji)> onPing;
    std::function<void()> onClose;
    std::function<void(PingGesture)> onGesture;

private:
    PingStripView();
    void build();

    bool m_isShown { false };
    std::vector<std::shared_ptr<ReactionButton>> m_buttons;
    std::vector<std::shared_ptr<ReactionButton>> m_gestureButtons;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::shared_ptr<kit::Label> m_title;
    int m_rowCount { 1 };
};

} // namespace vidar

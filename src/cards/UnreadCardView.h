#pragma once

#include "kit/View.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class GradientLayer;
class Label;
class Layer;
} // namespace kit

namespace vidar {

// The small stack of cards that stands on the shelf for unread history entries about people who are
// not on it: a warm-bordered face with "+" and the number, up to three distinct emojis of those
// entries, and two card spines peeking out above. Short of room it becomes a 44-point pill with the
// number alone. The shelf scene creates it when such entries appear, places it, re-forms it as the
// layout says and, when nothing unread is left, flies it into the console's history cell. Main thread
// only.
class UnreadCardView final : public kit::View {
public:
    static std::shared_ptr<UnreadCardView> create();

    int count() const { return m_count; }
    const std::vector<std::string>& emojis() const { return m_emojis; }
    const std::vector<std::string>& allEmojis() const { return m_allEmojis; }

    // Shows the number and the emojis (in the scene's order, repeats allowed). With animatesGrowth,
    // a count that grew from at least 1 punches the card.
    void configure(int count, std::vector<std::string> emojis, bool animatesGrowth);

    bool isPill() const { return m_isPill; }
    // Re-forms the card at once when the form changes; the frame origin stays.
    void setPill(bool pill);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    // The rise into place after the scene first placed the card.
    void appear();
    // Flies the card's centre into `point` of the superview at 14 % of its size and fades it out;
    // `completion` runs when the flight has ended. The card stays there, invisible, until removed.
    void settle(kit::Point point, std::function<void()> completion);

    const std::shared_ptr<kit::Layer>& container() const { return m_container; }
    const std::shared_ptr<kit::GradientLayer>& surface() const { return m_surface; }
    const std::shared_ptr<kit::Layer>& spine(size_t index) const { return m_spines[index]; }
    const std::shared_ptr<kit::Layer>& shadowLayer() const { return m_shadowLayer; }
    const std::shared_ptr<kit::Label>& numberLabel() const { return m_numberLabel; }
    const std::shared_ptr<kit::Label>& emojiLabel() const { return m_emojiLabel; }

    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    std::function<void()> onTap;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    UnreadCardView();
    void applyForm();
    void layoutContents();
    void punch();

    int m_count { 0 };
    bool m_isPill { false };
    std::vector<std::string> m_emojis;
    std::vector<std::string> m_allEmojis;
    std::shared_ptr<kit::Layer> m_container;
    std::shared_ptr<kit::GradientLayer> m_surface;
    // Index 0 is the nearer spine.
    std::array<std::shared_ptr<kit::Layer>, 2> m_spines;
    std::shared_ptr<kit::Label> m_numberLabel;
    std::shared_ptr<kit::Label> m_emojiLabel;
    bool m_hovered { false };
    std::shared_ptr<kit::Layer> m_shadowLayer;
};

} // namespace vidar

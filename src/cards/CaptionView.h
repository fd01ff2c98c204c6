#pragma once

#include "cards/CaptionForm.h"
#include "kit/Geometry.h"
#include "kit/View.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
class Layer;
} // namespace kit

namespace vidar {

class TimeBadgeView;

// The short text under a card: a friend's name and status, a fresh event, the owner's activity, a
// title. The text is drawn twice, a dark stroked copy beneath a white one, so it reads over any
// backdrop; the resting form sits on a dark rounded pill instead, and an optional relative time hangs
// under the text. The shelf owns, places and fades its captions; a caption only sizes itself, keeping
// its origin. Starts empty and fully transparent. Main thread only.
class CaptionView final : public kit::View {
public:
    using Form = CaptionForm;

    static std::shared_ptr<CaptionView> create();

    // Restyles, measures and lays out the caption. `time` is the badge's text (none or empty: no
    // badge); without `maxWidthOverride` the caption is at most 96 points wide, and without `maxLines`
    // the status form wraps to two lines and the others keep to one.
    void set(const std::string& text, Form form, const std::optional<std::string>& time = std::nullopt,
        std::optional<double> maxWidthOverride = std::nullopt, std::optional<int> maxLines = std::nullopt);
    // Replaces only the badge's text; true when the caption's size changed, so the caller re-places it.
    bool setTime(const std::optional<std::string>& time);

    // The white copy of the text, which also tells the shelf what the caption last said.
    const std::shared_ptr<kit::Label>& label() const { return m_label; }
    const std::shared_ptr<kit::Label>& outline() const { return m_outline; }
    const std::shared_ptr<TimeBadgeView>& badge() const { return m_badge; }
    const std::shared_ptr<kit::Layer>& pill() const { return m_pill; }
    kit::Size textBox() const { return m_textBox; }
    kit::Size pad() const { return m_pad; }
    Form form() const { return m_form; }
    const std::optional<std::string>& time() const { return m_time; }

private:
    CaptionView();
    void layoutContents();

    std::shared_ptr<kit::Label> m_label;
    std::shared_ptr<kit::Label> m_outline;
    std::shared_ptr<TimeBadgeView> m_badge;
    std::shared_ptr<kit::Layer> m_pill;
    kit::Size m_textBox;
    kit::Size m_pad;
    Form m_form { Form::status };
    std::optional<std::string> m_time;
};

} // namespace vidar

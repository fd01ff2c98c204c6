#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The head studio's own small views: the flipped document of its identity form and its two kinds of
// header button. Made and owned by HeadStudioView; main thread only.

// The identity form's document: y grows downwards from the top of the form.
class StudioDoc final : public kit::View {
public:
    static std::shared_ptr<StudioDoc> create();

private:
    StudioDoc();
};

// Whether a studio button is the warm one (save) or the quiet one (back).
enum class StudioButtonTone {
    quiet,
    warm,
};

// A 28-point-high rounded button with a centred title, of the width it is made with.
class StudioButton final : public PressableView {
public:
    static std::shared_ptr<StudioButton> create(const std::string& title, double width, StudioButtonTone);

    StudioButtonTone tone() const { return m_tone; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    StudioButton(const std::string& title, double width, StudioButtonTone);

    StudioButtonTone m_tone;
    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar

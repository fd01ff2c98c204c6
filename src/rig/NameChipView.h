#pragma once

#include "kit/View.h"

#include <memory>

namespace kit {
class Label;
}

namespace vidar {

// A dark rounded chip with a centred name. It starts empty, of zero size and fully transparent, and
// offers nothing beyond its construction: whoever places one sets its label, frame and alpha. Main
// thread only.
class NameChipView final : public kit::View {
public:
    static std::shared_ptr<NameChipView> create();

    const std::shared_ptr<kit::Label>& label() const { return m_label; }

private:
    NameChipView();

    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar

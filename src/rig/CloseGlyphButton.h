#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>

namespace vidar {

// The round × that closes a popover or the demo card: 26 points across, always made at that size
// and moved by its owner. Main thread only.
class CloseGlyphButton final : public PressableView {
public:
    static std::shared_ptr<CloseGlyphButton> create();

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    CloseGlyphButton();
};

} // namespace vidar

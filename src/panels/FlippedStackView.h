#pragma once

#include "kit/View.h"

#include <memory>

namespace vidar {

// The document of a popover's scrolling list: its y grows downwards, so that rows, labels and chips
// are placed by their distance from its top. Owned by its scroll view; main thread only.
class FlippedStackView : public kit::View {
public:
    static std::shared_ptr<FlippedStackView> create()
    {
        return std::shared_ptr<FlippedStackView>(new FlippedStackView);
    }

protected:
    FlippedStackView()
        : kit::View({})
    {
        setFlipped(true);
    }
};

} // namespace vidar

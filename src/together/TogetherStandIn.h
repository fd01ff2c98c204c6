#pragma once

#include "core/CallRecord.h"
#include "kit/View.h"

#include <string>

namespace vidar {

// What every together view of this folder shares until its real content arrives: an empty view that
// starts hidden, shows and hides without drawing anything, offers no control under any point and
// records every call it receives. Main thread only.
class TogetherStandIn : public kit::View {
public:
    bool isShown() const { return m_isShown; }
    // Its control under a point in its own coordinates; none: the stand-in has no controls.
    kit::View* interactiveView(kit::Point point);

    void show(kit::Point origin);
    void hide();

    const core::CallRecord& calls() const { return m_calls; }

protected:
    TogetherStandIn();
    void record(std::string line) { m_calls.add(std::move(line)); }
    static std::string describe(kit::Point);

private:
    bool m_isShown { false };
    core::CallRecord m_calls;
};

} // namespace vidar

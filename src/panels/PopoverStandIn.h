#pragma once

#include "core/CallRecord.h"
#include "kit/View.h"

#include <string>

namespace vidar {

// What every popover of this folder shares until its real content arrives: it is an empty view that
// starts hidden, shows and hides without drawing anything, offers no control under any point and
// records every call it receives. Main thread only.
class PopoverStandIn : public kit::View {
public:
    bool isShown() const { return m_isShown; }
    // The shelf marks some popovers shown or not shown itself.
    void setShown(bool shown) { m_isShown = shown; }

    // Its control under a point in its own coordinates; none: the stand-in has no controls.
    kit::View* interactiveView(kit::Point point);

    const core::CallRecord& calls() const { return m_calls; }

protected:
    PopoverStandIn();
    void record(std::string line) { m_calls.add(std::move(line)); }
    static std::string describe(kit::Point);

    void showAt(const char* name, kit::Point origin);
    void hideRecorded();

    bool m_isShown { false };

private:
    core::CallRecord m_calls;
};

} // namespace vidar

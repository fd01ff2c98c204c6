#pragma once

#include "model/OwnerNowStatus.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>
#include <optional>

namespace vidar {

// The owner's now-status composer.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class NowComposerView final : public PopoverStandIn {
public:
    static std::shared_ptr<NowComposerView> create()
    {
        return std::shared_ptr<NowComposerView>(new NowComposerView);
    }

    void show(kit::Point origin) { showAt("show", origin); }
    // Opens on the status to edit, at most `heightCap` tall.
    void show(kit::Point origin, const std::optional<OwnerNowStatus>& status, double heightCap)
    {
        m_status = status;
        m_heightCap = heightCap;
        showAt("show", origin);
    }
    const std::optional<OwnerNowStatus>& status() const { return m_status; }
    std::optional<double> heightCap() const { return m_heightCap; }
    // Commits the field, marks the composer not shown, delivers the edited status once, fades out
    // and reports onHidden; called by the shelf only while the composer is shown.
    void hide()
    {
        hideRecorded();
        if (onHidden)
            onHidden();
    }

    std::function<void(const std::optional<OwnerNowStatus>&)> onCommit;
    std::function<void()> onHeightChanged;
    std::function<void()> onHidden;

private:
    NowComposerView() = default;

    std::optional<OwnerNowStatus> m_status;
    std::optional<double> m_heightCap;
};

} // namespace vidar

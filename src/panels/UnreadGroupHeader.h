#pragma once

#include "kit/Image.h"
#include "model/Date.h"
#include "panels/TappableRow.h"
#include "panels/UnreadPanelView.h"

#include <memory>
#include <optional>

namespace kit {
class Label;
}

namespace vidar {

// The header of one friend's group in the unread panel: the friend's head in a warm ring, the name,
// and how long ago the newest entry came. Owned by the unread panel for one filling of its list; main
// thread only.
class UnreadGroupHeader final : public TappableRow {
public:
    static constexpr double kHeight = 30;

    static std::shared_ptr<UnreadGroupHeader> create(
        UnreadPanelView::Group group, double width, Date now, const std::optional<kit::Image>& token);

    const UnreadPanelView::Group& group() const { return m_group; }
    const std::shared_ptr<kit::Label>& nameLabel() const { return m_name; }
    const std::shared_ptr<kit::Label>& ageLabel() const { return m_age; }

private:
    UnreadGroupHeader(
        UnreadPanelView::Group group, double width, Date now, const std::optional<kit::Image>& token);

    UnreadPanelView::Group m_group;
    std::shared_ptr<kit::Label> m_name;
    std::shared_ptr<kit::Label> m_age;
};

} // namespace vidar

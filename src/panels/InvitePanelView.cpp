#include "panels/InvitePanelView.h"

#include "kit/Label.h"

namespace vidar {

std::shared_ptr<InvitePanelView> InvitePanelView::create()
{
    return std::shared_ptr<InvitePanelView>(new InvitePanelView);
}

InvitePanelView::InvitePanelView()
    : m_joinHint(kit::Label::create())
{
    m_joinHint->setHidden(true);
    addSubview(m_joinHint);
}

} // namespace vidar

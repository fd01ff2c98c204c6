#include "panels/InviteJoinView.h"

#include "kit/Label.h"

namespace vidar {

std::shared_ptr<InviteJoinView> InviteJoinView::create()
{
    return std::shared_ptr<InviteJoinView>(new InviteJoinView);
}

InviteJoinView::InviteJoinView()
    : m_error(kit::Label::create())
{
    m_error->setHidden(true);
    addSubview(m_error);
}

void InviteJoinView::configure(
    const std::string& name, const OwnerAppearance& appearance, const std::string& scope)
{
    record("configure(" + name + ", " + scope + ")");
    m_content = Content { .name = name, .appearance = appearance, .scope = scope };
}

} // namespace vidar

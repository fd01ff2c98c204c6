#include "together/TogetherHubView.h"

namespace vidar {

void TogetherHubView::cancelCarry()
{
    if (!m_carry)
        return;
    record("cancelCarry()");
    m_carry.reset();
}

} // namespace vidar

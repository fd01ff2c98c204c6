#include "shelf/ShelfSceneView.h"

// Hover, popovers, card sub-panels and drag-to-reorder. Until they are built, each operation the
// scene core calls records its call; hover keeps only the hovered index and a drag is always
// refused.

namespace vidar {

namespace {
std::string text(int64_t value)
{
    return std::to_string(value);
}
} // namespace

void ShelfSceneView::openProfile(int64_t friendIndex)
{
    later("openProfile(" + text(friendIndex) + ")");
}
void ShelfSceneView::openOwnerProfile()
{
    later("openOwnerProfile()");
}
void ShelfSceneView::closeProfile()
{
    later("closeProfile()");
}
void ShelfSceneView::openFriendSearch()
{
    later("openFriendSearch()");
}
void ShelfSceneView::openInvitePanel()
{
    later("openInvitePanel()");
}
void ShelfSceneView::toggleSettings()
{
    later("toggleSettings()");
}
void ShelfSceneView::repositionProfileCluster()
{
    later("repositionProfileCluster()");
}
void ShelfSceneView::syncOverlayPanel()
{
    later("syncOverlayPanel()");
}
void ShelfSceneView::syncScrimFrames()
{
    later("syncScrimFrames()");
}
void ShelfSceneView::openPingPanel(int64_t friendIndex)
{
    later("openPingPanel(" + text(friendIndex) + ")");
}
void ShelfSceneView::openMessagePanel(int64_t friendIndex)
{
    later("openMessagePanel(" + text(friendIndex) + ")");
}
void ShelfSceneView::closeSubPanels()
{
    later("closeSubPanels()");
}
bool ShelfSceneView::beginCardDrag(int64_t slot)
{
    later("beginCardDrag(" + text(slot) + ")");
    return false;
}
void ShelfSceneView::dragCardMoved(double dx)
{
    later("dragCardMoved(" + core::CallRecord::number(dx) + ")");
}
void ShelfSceneView::endCardDrag()
{
    later("endCardDrag()");
}
void ShelfSceneView::cancelCardDrag()
{
}

} // namespace vidar

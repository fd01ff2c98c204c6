/*
 * Turns each popover and sub-panel operation into one later() call that carries the operation's
 * name as text. Nothing here shows, hides or checks a panel, and no state is kept between calls.
 * Where the operation concerns a friend, the index is written into the text in decimal, so
 * openPingPanel(3) passes on "openPingPanel(3)".
 */
#include "shelf/ShelfSceneView.h"

// Popovers and card sub-panels. Until they are built, each operation the scene core calls records
// its call.

namespace vidar {

namespace {
// Callers do not check the index first, so a negative one is printed with its sign.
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

} // namespace vidar

#include "kit/Layer.h"
#include "shelf/ShelfSceneView.h"

// The scene's handling of friends, the owner, touches and unread bookkeeping. Until
// those features are built, each operation the scene core calls records its call and does nothing
// visible; the answers are the neutral ones (no text, no scene, nobody).

namespace vidar {

namespace {
std::string text(int64_t value)
{
    return std::to_string(value);
}
std::string flag(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void ShelfSceneView::acceptIncomingFriend(int64_t id)
{
    later("acceptIncomingFriend(" + text(id) + ")");
}
void ShelfSceneView::declineIncomingFriend(int64_t id)
{
    later("declineIncomingFriend(" + text(id) + ")");
}
void ShelfSceneView::movePinned(int64_t slot, int64_t rank)
{
    later("movePinned(" + text(slot) + ", " + text(rank) + ")");
}
void ShelfSceneView::setFriendOnShelf(int64_t index, bool onShelf)
{
    later("setFriendOnShelf(" + text(index) + ", " + flag(onShelf) + ")");
}

} // namespace vidar

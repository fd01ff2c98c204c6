#include "kit/Layer.h"
#include "shelf/ShelfSceneView.h"

// The scene's handling of friends, the owner, touches, the new slot and unread bookkeeping. Until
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

void ShelfSceneView::dismissNewSlot(NewSlotController::DismissReason reason)
{
    later("dismissNewSlot(" + text(static_cast<int64_t>(reason)) + ")");
}
void ShelfSceneView::flushPendingNewEvent()
{
    later("flushPendingNewEvent()");
}
void ShelfSceneView::presentNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid>, HistoryEntry::Kind, Date, bool quiet)
{
    later("presentNewSlot(" + core::lowercaseString(userId) + ", " + flag(quiet) + ")");
}
void ShelfSceneView::reconcileNewSlot()
{
    later("reconcileNewSlot()");
}

std::shared_ptr<HeadPuppet> ShelfSceneView::makeFriendRig(int64_t index)
{
    later("makeFriendRig(" + text(index) + ")");
    return nullptr;
}
void ShelfSceneView::configureOwnerProfileView()
{
    later("configureOwnerProfileView()");
}
bool ShelfSceneView::showNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind, Date, bool quiet)
{
    later("showNewSlot(" + core::lowercaseString(userId) + ", "
        + (eventId ? core::lowercaseString(*eventId) : "nil") + ", " + std::string(kind.caseName()) + ", "
        + flag(quiet) + ")");
    return false;
}

} // namespace vidar

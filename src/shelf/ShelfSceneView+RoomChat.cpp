#include "kit/Window.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

// The room chat column above the together card: the last six lines of the room, cleared after three
// minutes without a new one, when the owner goes away, when compact mode starts and when the session
// ends. RoomChatColumn keeps the lines, the timer and its epoch and draws the column.

namespace vidar {

void ShelfSceneView::appendRoomMessage(int64_t author, const std::string& text)
{
    m_roomChat.append(RoomMessage { .author = author, .text = text });
    together()->hostChatColumn(makeRoomChatVisual());
    syncOverlayPanel();
    armRoomChatSilence();
}

void ShelfSceneView::armRoomChatSilence()
{
    auto weak = weakSelf();
    m_roomChat.armSilence([weak](int64_t epoch) {
        auto scene = weak.lock();
        // A newer line or a clearing made this timeout stale.
        if (scene && scene->m_roomChat.epoch() == epoch)
            scene->clearRoomChat();
    });
}

void ShelfSceneView::clearRoomChat()
{
    if (!m_roomChat.clear())
        return;
    together()->hostChatColumn(nullptr);
    syncOverlayPanel();
}

std::shared_ptr<kit::Layer> ShelfSceneView::makeRoomChatVisual()
{
    const double scale = window() ? window()->backingScaleFactor() : 2;
    return RoomChatColumn::makeVisual(m_roomChat.lines(), cardCount(), chatRoomAboveCards(), scale,
        [this](int64_t index) { return headToken(index); });
}

} // namespace vidar

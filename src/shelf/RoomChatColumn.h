#pragma once

#include "core/MainQueue.h"
#include "kit/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Layer;
}

namespace vidar {

// One line of the room chat; `author` is a friend index, the owner as the shelf size.
struct RoomMessage {
    int64_t author;
    std::string text;

    bool operator==(const RoomMessage&) const = default;
};

// The short chat column that floats above the together card while a room runs: the last six lines,
// gone after three minutes without a new one. It keeps the lines, the silence timer and the epoch that
// makes a timeout harmless once a newer line or a clearing overtook it, and draws the column. Owned by
// the shelf scene; main thread only.
class RoomChatColumn {
public:
    static constexpr size_t maxLines = 6;
    static constexpr double silence = 180;
    // Between two pills, and the badge lane left of other members' pills.
    static constexpr double gap = 3;
    static constexpr double badgeLane = 22;

    ~RoomChatColumn();

    const std::vector<RoomMessage>& lines() const { return m_lines; }
    int64_t epoch() const { return m_epoch; }
    bool isSilenceArmed() const { return m_work != nullptr; }

    // Adds a line; the oldest ones go so that six remain.
    void append(RoomMessage message);
    // (Re)starts the silence: a new epoch, and `fire` with that epoch after 180 s. `fire` must hold its
    // target weakly and act only while the epoch it gets is still current.
    void armSilence(std::function<void(int64_t epoch)> fire);
    // Cancels the timer, starts a new epoch and empties the lines; true when there were lines.
    bool clear();

    // The height a line's pill takes: 24 on one line, a line more when it wraps.
    static double pillHeight(const std::string& text);
    // The newest lines that fit into `available` points (the newest always), oldest first; all of them
    // without a measure.
    static std::vector<RoomMessage> visibleLines(
        const std::vector<RoomMessage>& lines, std::optional<double> available);
    // The column: the owner's pills flush right in a warm colour, the others' flush left after the
    // badge lane with their head token, older lines fading; newest at the bottom.
    static std::shared_ptr<kit::Layer> makeVisual(const std::vector<RoomMessage>& lines, int64_t owner,
        std::optional<double> available, double scale,
        const std::function<std::optional<kit::Image>(int64_t)>& headToken);

private:
    std::vector<RoomMessage> m_lines;
    std::shared_ptr<core::WorkItem> m_work;
    int64_t m_epoch { 0 };
};

} // namespace vidar

#pragma once

#include "ShelfSceneFixture.h"
#include "core/Uuid.h"
#include "model/HistoryEntry.h"
#include "model/PingGesture.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

// A shelf scene whose history holds what a test puts into it, dated by the scene's own clock.
class ShelfTouchTest : public ShelfSceneTest {
protected:
    // An unread entry a friend sent to a slot, `age` seconds old.
    vidar::HistoryEntry incoming(int64_t slot, vidar::HistoryEntry::Kind kind, double age = 0,
        std::optional<std::string> gestureRaw = std::nullopt) const
    {
        return vidar::HistoryEntry {
            .id = core::randomUuid(),
            .ts = vidar::Date { date.sinceReferenceDate - age },
            .friendIndex = slot,
            .name = "Аня",
            .mine = false,
            .readAt = std::nullopt,
            .kind = std::move(kind),
            .gestureRaw = std::move(gestureRaw),
        };
    }
    vidar::HistoryEntry gift(int64_t slot, vidar::PingGesture gesture, double age = 0) const
    {
        return incoming(slot,
            vidar::HistoryEntry::Kind::gesture(std::string(gesture.emoji()), std::string(gesture.labelRU())),
            age, std::string(gesture.rawValue()));
    }
    // Appends the entries in order and returns their ids.
    static std::vector<core::Uuid> put(
        vidar::ShelfSceneView& scene, const std::vector<vidar::HistoryEntry>& entries)
    {
        std::vector<core::Uuid> ids;
        for (const auto& entry : entries)
            ids.push_back(scene.history()->append(entry).id);
        return ids;
    }
    static bool isRead(const vidar::ShelfSceneView& scene, const core::Uuid& id)
    {
        return scene.history()->entry(id)->readAt.has_value();
    }
    static bool isPerformed(const vidar::ShelfSceneView& scene, const core::Uuid& id)
    {
        return scene.history()->entry(id)->performed;
    }
};

} // namespace test

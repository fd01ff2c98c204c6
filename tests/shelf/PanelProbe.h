/*
 * Lets tests read what the history and unread popovers show without touching their layout, and
 * lets time pass for their fades. The overloads for the two panels work alike: one walks the rows
 * that can be answered, the other the plain rows, and each copies out the entries in row order.
 */
#pragma once

#include "core/Uuid.h"
#include "model/HistoryEntry.h"
#include "panels/HistoryActionableRow.h"
#include "panels/HistoryPanelView.h"
#include "panels/HistoryRowView.h"
#include "panels/UnreadPanelView.h"
#include "panels/UnreadRowView.h"
#include "support/AnimationTime.h"

#include <set>
#include <vector>

namespace test {

// What the shelf's popovers show, read off their rows.
inline std::vector<vidar::HistoryEntry> answerEntries(const vidar::HistoryPanelView& panel)
{
    std::vector<vidar::HistoryEntry> entries;
    for (const auto& row : panel.actionableRows())
        entries.push_back(row->entry());
    return entries;
}
inline std::vector<vidar::HistoryEntry> rowEntries(const vidar::HistoryPanelView& panel)
{
    std::vector<vidar::HistoryEntry> entries;
    for (const auto& row : panel.rows())
        entries.push_back(row->entry());
    return entries;
}
// The ids of every entry the history panel shows, answers and rows alike.
inline std::set<core::Uuid> shownIds(const vidar::HistoryPanelView& panel)
{
    // An entry present in both lists counts once, so the size of this set need not equal the
    // number of rows.
    std::set<core::Uuid> ids;
    for (const auto& row : panel.actionableRows())
        ids.insert(row->entry().id);
    for (const auto& row : panel.rows())
        ids.insert(row->entry().id);
    return ids;
}
inline std::set<core::Uuid> highlightedIds(const vidar::HistoryPanelView& panel)
{
    std::set<core::Uuid> ids;
    // Only plain rows are looked at; a highlight on an answerable row would not appear here.
    for (const auto& row : panel.rows()) {
        if (row->isHighlighted())
            ids.insert(row->entry().id);
    }
    return ids;
}
inline std::vector<vidar::HistoryEntry> answerEntries(const vidar::UnreadPanelView& panel)
{
    std::vector<vidar::HistoryEntry> entries;
    for (const auto& row : panel.actionableRows())
        entries.push_back(row->entry());
    return entries;
}
inline std::vector<vidar::HistoryEntry> rowEntries(const vidar::UnreadPanelView& panel)
{
    std::vector<vidar::HistoryEntry> entries;
    for (const auto& row : panel.rows())
        entries.push_back(row->entry());
    return entries;
}

// Frames of `seconds` at 60 a second, so that the popovers' fades run to their end.
inline void runFrames(AnimationTime& time, double seconds)
{
    // A started frame runs whole, so 0.04 seconds take three frames. Zero seconds run none.
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        // The clock moves first so that the engine evaluates the new moment. The queue is drained
        // last, which handles work queued by that evaluation within the same frame.
        time.advance(1.0 / 60);
        time.engine.evaluate(time.now());
        time.queue.drain();
    }
}

} // namespace test

/*
 * Checks the chat lines of a room, from storage to drawing. Appending keeps a short tail of lines,
 * and armSilence starts a timeout that hands back the epoch it was armed with, so its receiver can
 * tell a stale timeout from the current one. visibleLines then picks what fits into a height, and
 * makeVisual builds the layers, which the tests find by name. Time is virtual, so the silence
 * passes without waiting.
 */
#include "shelf/RoomChatColumn.h"

#include "kit/Layer.h"
#include "shelf/ChatPill.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

namespace {

using vidar::RoomChatColumn;
using vidar::RoomMessage;

constexpr int64_t kOwner = 5;

// Looks only at direct sublayers and keeps their order, so the result can be matched with the
// lines by index.
std::vector<std::shared_ptr<kit::Layer>> named(const kit::Layer& column, const std::string& name)
{
    std::vector<std::shared_ptr<kit::Layer>> result;
    for (const auto& layer : column.sublayers()) {
        if (layer->name() == name)
            result.push_back(layer);
    }
    return result;
}

class RoomChatColumnTest : public test::VirtualTimeTest { };

TEST_F(RoomChatColumnTest, KeepsTheLastSixLines)
{
    RoomChatColumn chat;
    // Seven lines, "0" to "6", go in; the oldest falls out.
    for (int i = 0; i < 7; ++i)
        chat.append({ .author = 1, .text = std::to_string(i) });
    ASSERT_EQ(chat.lines().size(), 6u);
    EXPECT_EQ(chat.lines().front().text, "1");
    EXPECT_EQ(chat.lines().back().text, "6");
}

TEST_F(RoomChatColumnTest, OnlyTheEpochOfTheLastArmingClearsAfter180Seconds)
{
    RoomChatColumn chat;
    std::vector<int64_t> fired;
    auto fire = [&](int64_t epoch) {
        fired.push_back(epoch);
        // An earlier timeout may still arrive after a newer arming, so only one carrying the
        // current epoch may clear.
        if (epoch == chat.epoch())
            chat.clear();
    };
    chat.append({ .author = 1, .text = "a" });
    chat.armSilence(fire);
    time.advance(179);
    chat.append({ .author = 1, .text = "b" });
    chat.armSilence(fire);
    // The first timeout falls due at 180 s, inside this step, and must not clear. The second was
    // armed at 179 s and falls due at 359 s, one second after this step ends.
    time.advance(179);
    EXPECT_EQ(chat.lines().size(), 2u);
    time.advance(1);
    EXPECT_TRUE(chat.lines().empty());

    // A clearing makes the pending timeout harmless.
    chat.append({ .author = 1, .text = "c" });
    chat.armSilence(fire);
    const auto armed = chat.epoch();
    // Returns true because there was a line to remove. It also moves the epoch on, so the timeout
    // armed for "c" no longer matches.
    EXPECT_TRUE(chat.clear());
    EXPECT_GT(chat.epoch(), armed);
    EXPECT_FALSE(chat.isSilenceArmed());
    chat.append({ .author = 1, .text = "d" });
    // Long enough for the timeout of "c" to have passed; "d" was never armed and stays.
    time.advance(200);
    EXPECT_EQ(chat.lines().size(), 1u);
    // Clearing an empty chat changes only the epoch.
    RoomChatColumn empty;
    EXPECT_FALSE(empty.clear());
    EXPECT_EQ(empty.epoch(), 1);
}

TEST_F(RoomChatColumnTest, OnlyTheNewestLinesThatFitAboveTheCardsAreDrawn)
{
    const std::vector<RoomMessage> lines { { 1, "первая" }, { 2, "вторая" }, { kOwner, "третья" } };
    // Without a height there is no limit.
    EXPECT_EQ(RoomChatColumn::visibleLines(lines, std::nullopt).size(), 3u);
    // Three one-line pills need 24 + 27 + 27 points.
    EXPECT_EQ(RoomChatColumn::visibleLines(lines, 78).size(), 3u);
    // One tenth of a point short drops a whole line, the oldest, never a part of one.
    EXPECT_EQ(RoomChatColumn::visibleLines(lines, 77.9).size(), 2u);
    // The newest line is shown even when it alone does not fit.
    EXPECT_EQ(RoomChatColumn::visibleLines(lines, -40), (std::vector<RoomMessage> { lines.back() }));

    // A long line wrapping to three lines is measured as two.
    const std::string longLine(400, 'x');
    EXPECT_EQ(RoomChatColumn::pillHeight("коротко"), 24);
    EXPECT_EQ(RoomChatColumn::pillHeight(std::string(40, 'w') + " " + std::string(40, 'w') + " ww"),
        vidar::ChatPill::lineHeight() + 24);
}

TEST_F(RoomChatColumnTest, TheColumnFadesOlderLinesAndPutsTheOwnersOnTheRight)
{
    const std::vector<RoomMessage> lines { { 1, "привет" }, { 2, "как дела" }, { kOwner, "ок" } };
    const kit::Image token(88, 88);
    auto column = RoomChatColumn::makeVisual(lines, kOwner, std::nullopt, 2, [&](int64_t index) {
        // Slot 2 has no head picture: no badge, the lane stays.
        return index == 1 ? std::optional<kit::Image>(token) : std::nullopt;
    });
    const auto pills = named(*column, "roomChatPill");
    const auto badges = named(*column, "roomChatBadge");
    ASSERT_EQ(pills.size(), 3u);
    ASSERT_EQ(badges.size(), 1u);
    // Opacity runs evenly from 0.45 for the oldest to 0.96 for the newest, so the middle of three
    // gets (0.45 + 0.96) / 2 = 0.705.
    const double alphas[] = { 0.45, 0.705, 0.96 };
    double widest = 0;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pills[i]->backgroundColor()->alpha, alphas[i], 1e-9);
        widest = std::max(widest, pills[i]->bounds().width());
    }
    // The column is as wide as its widest pill plus the 22 points of the badge lane.
    const double W = widest + 22;
    EXPECT_EQ(column->bounds().width(), W);
    // Three pills of 24 and two gaps of 3 make 78.
    EXPECT_EQ(column->bounds().height(), 24 * 3 + 3 * 2);
    // The newest at the bottom on the right, the older ones above it after the badge lane.
    EXPECT_EQ(pills[2]->position(), (kit::Point { W - pills[2]->bounds().width() / 2, 12 }));
    // Positions are centres, so half the pill's width is added to the lane. Rows are 27 apart,
    // which puts the centres at 12, 39 and 66 from the bottom up.
    EXPECT_EQ(pills[1]->position(), (kit::Point { pills[1]->bounds().width() / 2 + 22, 27 + 12 }));
    EXPECT_EQ(pills[0]->position().y, 54 + 12);
    // The only badge belongs to slot 1, so it sits on the row of the oldest line and fades with
    // it.
    EXPECT_EQ(badges[0]->position(), (kit::Point { 9, 54 + 12 }));
    EXPECT_NEAR(badges[0]->opacity(), 0.45, 1e-9);
    // A single line is not faded.
    auto single = RoomChatColumn::makeVisual({ lines[0] }, kOwner, std::nullopt, 2, {});
    EXPECT_NEAR(named(*single, "roomChatPill")[0]->backgroundColor()->alpha, 0.96, 1e-9);
    // No lines still give a layer, with a fixed size of its own, rather than a null pointer.
    EXPECT_EQ(
        RoomChatColumn::makeVisual({}, kOwner, std::nullopt, 2, {})->bounds().size, (kit::Size { 46, 1 }));
}

} // namespace

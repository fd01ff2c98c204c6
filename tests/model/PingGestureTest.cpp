/*
 * Pins the seven gestures to their raw names, emoji and Russian labels, and checks that a raw name
 * is matched exactly.
 */
#include "model/PingGesture.h"

#include <gtest/gtest.h>

namespace {

using vidar::PingGesture;

TEST(PingGesture, CasesWithEmojiAndLabels)
{
    struct Case {
        PingGesture gesture;
        const char* raw;
        std::string emoji;
        const char* label;
    };
    const Case cases[] = {
        { PingGesture::wave, "wave", "\U0001F44B", "привет" },
        { PingGesture::hiFive, "hiFive", "\U0001F590", "пять!" },
        { PingGesture::peace, "peace", "\u270C\uFE0F", "мир" },
        { PingGesture::knock, "knock", "\U0001F44A", "тук-тук" },
        { PingGesture::salute, "salute", "\U0001FAE1", "есть!" },
        { PingGesture::fistBump, "fistBump", "\U0001F91C", "кулак" },
        { PingGesture::peek, "peek", "\U0001F440", "ку-ку" },
    };
    // The size is asserted first because the loop indexes allCases() by position. The table
    // therefore also fixes the order of the gestures, not just their contents.
    ASSERT_EQ(PingGesture::allCases().size(), 7u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(PingGesture::allCases()[i], c.gesture);
        EXPECT_EQ(c.gesture.rawValue(), c.raw);
        EXPECT_EQ(PingGesture::fromRawValue(c.raw), c.gesture);
        EXPECT_EQ(c.gesture.emoji(), c.emoji);
        EXPECT_EQ(c.gesture.labelRU(), c.label);
    }
}

TEST(PingGesture, AcceptsOnlyTheExactRawValue)
{
    // Lookup neither folds case nor trims: "hifive" and " wave" give no gesture, just as the empty
    // text does.
    for (const char* wrong : { "HiFive", "hifive", "hi_five", "fist_bump", " wave", "" }) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(PingGesture::fromRawValue(wrong), std::nullopt);
    }
}

} // namespace

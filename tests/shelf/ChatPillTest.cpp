/*
 * Checks the geometry and text cutting of a chat pill, and how many pills fit into a given height.
 * The tests measure text with the same ChatPill helpers that the sizes depend on, so expected
 * values follow the font's line height and are not fixed numbers. Fixed are the paddings and the
 * widest text, 146 points inside a pill of 168.
 */
#include "shelf/ChatPill.h"

#include "core/Unicode.h"
#include "kit/Image.h"
#include "kit/Layer.h"

#include <gtest/gtest.h>

namespace vidar {
namespace {

const std::string kLong
    = "Пойдём сегодня вечером в кино на новый фильм, а потом поужинаем где-нибудь рядом с "
      "парком и погуляем у реки до самой ночи, если погода будет хорошая";

TEST(ChatPill, EmptyTextIsTheSmallestPillAndStaysAsItIs)
{
    // With no text the width is the side padding alone, 11 points on each side.
    EXPECT_EQ(ChatPill::size(""), (kit::Size { 22, 24 }));
    EXPECT_EQ(ChatPill::fitted(""), "");
}

TEST(ChatPill, ShortTextIsItsWidthPlusPaddingOnOneLine)
{
    for (std::string text : { "Привет!", "Кофе?", "ok" }) {
        SCOPED_TRACE(text);
        double width = ChatPill::singleLineWidth(text);
        ASSERT_GT(width, 0);
        ASSERT_LE(width, 146);
        EXPECT_EQ(ChatPill::size(text), (kit::Size { width + 22, 24 }));
        EXPECT_EQ(ChatPill::fitted(text), text);
    }
}

TEST(ChatPill, WrappingTextTakesTheFullWidthAndTwoLines)
{
    const double lineHeight = ChatPill::lineHeight();
    EXPECT_EQ(lineHeight, std::ceil(lineHeight));
    std::string twoLines = "Пойдём сегодня вечером в кино на новый фильм?";
    ASSERT_GT(ChatPill::singleLineWidth(twoLines), 146);
    ASSERT_EQ(ChatPill::wrappedLineCount(twoLines), 2);
    // The height grows by one line over the 24 points of a single-line pill; the padding above and
    // below stays the same.
    EXPECT_EQ(ChatPill::size(twoLines), (kit::Size { 168, lineHeight + 24 }));
    // Five lines still make a two-line pill.
    ASSERT_GE(ChatPill::wrappedLineCount(kLong), 5);
    EXPECT_EQ(ChatPill::size(kLong), (kit::Size { 168, lineHeight + 24 }));
}

TEST(ChatPill, FittedCutIsTheLongestPrefixThatFitsTwoLines)
{
    // The half point absorbs rounding in the measured height and is far too small to admit a third
    // line.
    const double limit = 2 * ChatPill::lineHeight() + 0.5;
    std::string cut = ChatPill::fitted(kLong);
    ASSERT_TRUE(cut.ends_with("…"));
    EXPECT_LE(ChatPill::wrappedHeight(cut), limit);
    // The ellipsis takes several bytes in UTF-8, so its byte size is subtracted, not one.
    std::string kept = cut.substr(0, cut.size() - std::string("…").size());
    EXPECT_TRUE(kLong.starts_with(kept));
    // No white space is left before the ellipsis.
    EXPECT_FALSE(kept.ends_with(" "));
    // One more character would not fit (when the cut did not end at a space it dropped).
    size_t count = core::graphemeCount(kept);
    std::string next = core::graphemePrefix(kLong, count + 1);
    if (!next.ends_with(" ")) {
        EXPECT_GT(ChatPill::wrappedHeight(next + "…"), limit);
    }
    // Text that fits comes back unchanged.
    std::string twoLines = "Пойдём сегодня вечером в кино на новый фильм?";
    EXPECT_EQ(ChatPill::fitted(twoLines), twoLines);
}

TEST(ChatPill, CutNeverSplitsACharacter)
{
    std::string emoji;
    for (int i = 0; i < 80; ++i)
        emoji += "👍🏽";
    std::string cut = ChatPill::fitted(emoji);
    ASSERT_TRUE(cut.ends_with("…"));
    EXPECT_TRUE(core::isValidUtf8(cut));
    std::string kept = cut.substr(0, cut.size() - std::string("…").size());
    // The text repeats one emoji made of two code points. A remainder of zero means the cut fell
    // between whole emoji and did not strip a skin tone from its base.
    EXPECT_EQ(kept.size() % std::string("👍🏽").size(), 0u);
}

TEST(ChatPill, VisibleCountKeepsTheNewestThatFit)
{
    struct Case {
        std::vector<double> heights;
        std::optional<double> room;
        size_t count;
    };
    // The results fit a gap of 6 between pills: three of 24 need 72 + 12 = 84, so 83 leaves room
    // for two. With heights 40, 24, 24 the newest two take 54 and the oldest would raise that to
    // 100. The newest pill is kept even in a room of 10, and no room value means no limit.
    const Case cases[] = {
        { { 24, 24 }, 40, 1 },
        { { 24, 24 }, 57, 2 },
        { { 24, 24 }, 60, 2 },
        { { 24, 24 }, 10, 1 },
        { { 24, 24, 24 }, 83, 2 },
        { { 24, 24, 24 }, 84, 3 },
        { { 40, 24, 24 }, 84, 2 },
        { { 24, 24 }, std::nullopt, 2 },
        { {}, 100, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heights.size() << " " << c.room.value_or(-1));
        EXPECT_EQ(ChatPill::visibleCount(c.heights, c.room), c.count);
    }
}

TEST(ChatPill, VisibleChatSuffixIsOldestFirst)
{
    struct Message {
        std::string text;
        bool operator==(const Message&) const = default;
    };
    const std::vector<Message> chat { { "a" }, { "b" }, { "c" } };
    EXPECT_EQ(ChatPill::visibleChatSuffix(chat, 60), (std::vector<Message> { { "b" }, { "c" } }));
    EXPECT_EQ(ChatPill::visibleChatSuffix(chat, 10), (std::vector<Message> { { "c" } }));
    EXPECT_EQ(ChatPill::visibleChatSuffix(chat, std::nullopt), chat);
}

TEST(ChatPill, TextLayerIsThePillWithTheTextCentredVertically)
{
    const double lineHeight = ChatPill::lineHeight();
    auto one = ChatPill::textLayer("Привет!", { 80, 24 }, 2);
    EXPECT_EQ(one->frame(), kit::Rect(0, 0, 80, 24));
    ASSERT_EQ(one->sublayers().size(), 1u);
    const auto& text = one->sublayers().front();
    EXPECT_EQ(text->frame(), kit::Rect(11, (24 - lineHeight) / 2, 58, lineHeight));
    ASSERT_TRUE(text->contents());
    EXPECT_EQ(text->contentsScale(), 2);

    auto two = ChatPill::textLayer(kLong, { 168, lineHeight + 24 }, 2);
    const auto& wrapped = two->sublayers().front();
    // The layer is one line taller and so is the text, so the margin stays the same: (lineHeight +
    // 24 - 2 * lineHeight) / 2 is (24 - lineHeight) / 2.
    EXPECT_EQ(wrapped->frame(), kit::Rect(11, (24 - lineHeight) / 2, 146, 2 * lineHeight));
}

} // namespace
} // namespace vidar

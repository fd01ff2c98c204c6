/*
 * Fixes the design tokens as exact numbers and checks the arithmetic that derives layout widths
 * from counts. Many colours are compared through Color::fromHex, so the first test, which checks
 * fromHex against plain fractions, supports the later ones. Colour tokens are handed out by
 * reference, and two tests compare addresses as well as values. Layout takes a card count and
 * derives the feed, content budget, panel size and studio position from it, for negative and huge
 * counts too.
 */
#include "model/Tokens.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace {

using core::Color;
using vidar::NowCatalog;
using vidar::Tokens;

TEST(Tokens, ColourFromAHexInteger)
{
    // 0x26 is 38 and 0x2E is 46, and each channel is its byte divided by 255.
    Color c = Color::fromHex(0x26262E);
    EXPECT_DOUBLE_EQ(c.red, 38 / 255.0);
    EXPECT_DOUBLE_EQ(c.green, 38 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 46 / 255.0);
    EXPECT_EQ(c.alpha, 1);
    // Bits above the colour are ignored.
    EXPECT_EQ(Color::fromHex(0xAB26262E), c);
    // The top byte is not read as alpha, so a caller cannot pass transparency that way.
    EXPECT_EQ(Color::fromHex(0xFF000000), Color::fromHex(0x000000));
    EXPECT_EQ(Tokens::Card::gradientTop(), c);
}

TEST(Tokens, CardShadowAndPanelValues)
{
    EXPECT_EQ(Tokens::Card::size, core::Size(92, 112));
    EXPECT_EQ(Tokens::Card::cornerRadius, 24);
    EXPECT_EQ(Tokens::Card::gap, 6);
    EXPECT_EQ(Tokens::Card::count, 5);
    EXPECT_EQ(Tokens::Card::rowY, 142);
    EXPECT_EQ(Tokens::Card::frameWidth, 2);
    EXPECT_EQ(Tokens::Card::gradientBottom(), Color::fromHex(0x1B1B21));
    EXPECT_EQ(Tokens::Card::frame(), Color::white(0.88));
    EXPECT_EQ(Tokens::Card::hairline(), Color::black(0.35));

    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Tokens::Shadow::far, (Tokens::ShadowSpec { { 0, -8 }, 12, 0.32f }));
    EXPECT_EQ(Tokens::Shadow::near, (Tokens::ShadowSpec { { 0, -2 }, 3, 0.22f }));
    EXPECT_EQ(Tokens::Panel::size, core::Size(992, 420));
    EXPECT_EQ(Tokens::Panel::screenMargin, 16);
    EXPECT_EQ(Tokens::Panel::capWithoutScreen, 868);

    // 0.3f and 0.3 differ once both are doubles, so the suffix has to match the precision of the
    // token.
    EXPECT_EQ(Tokens::Glow::goldenAlphaLow, 0.3f);
    EXPECT_EQ(Tokens::Glow::goldenAlphaHigh, 0.55f);
    EXPECT_EQ(Tokens::Glow::goldenPeriod, 3.8);
    EXPECT_EQ(Tokens::Glow::goldenRadius, 9);
    EXPECT_EQ(Tokens::Glow::goldenWindow, 105);
    EXPECT_EQ(Tokens::Glow::goldenDawn, 2.5);
    EXPECT_EQ(Tokens::Glow::goldenFadeOut, 4);
    EXPECT_EQ(Tokens::Motion::breathPeriod, 4);
    EXPECT_EQ(Tokens::Motion::breathAmplitude, 0.012);
    EXPECT_EQ(Tokens::Motion::hoverLift, 1.6);
    EXPECT_EQ(Tokens::Motion::hoverSpread, 30);
    EXPECT_EQ(Tokens::Motion::pressScale, 0.03);
    EXPECT_EQ(Tokens::Motion::chipShowDelay, 0.12);
}

TEST(Tokens, ColoursSharedBetweenGroups)
{
    // The silent family and the unread mark share one amber; changing just one of the two tokens
    // fails here.
    EXPECT_EQ(
        Tokens::Availability::color(NowCatalog::AvailabilityFamily::silent), Tokens::Chrome::unreadAmber());
    EXPECT_EQ(Tokens::Chrome::unreadAmber(), Color::fromHex(0xF0A24B));
    EXPECT_EQ(Tokens::Chrome::receiveSweep(), Color::fromHex(0xFFC96B));
    EXPECT_EQ(Tokens::Chrome::unreadWarm(), Color::fromHex(0xFFC96B));
    EXPECT_EQ(Tokens::Glow::golden(), Color::fromHex(0xFFC96B));
    EXPECT_EQ(Tokens::Together::hearth(), Color::fromHex(0xFFB37A));
    EXPECT_EQ(Tokens::Backdrop::color(), Color::fromHex(0xFFB37A, 0.1));
    EXPECT_EQ(Tokens::Chrome::cellFill(), Color::fromHex(0x2A2A33));
    EXPECT_EQ(Tokens::Chrome::cellFillHover(), Color::fromHex(0x3A3A46));
    EXPECT_EQ(Tokens::Chrome::cellFillPress(), Color::fromHex(0x45454F));
    EXPECT_EQ(Tokens::Chrome::glyphIdle(), Color::white(0.72));
    EXPECT_EQ(Tokens::Chrome::glyphHover(), Color::white(0.98));
    EXPECT_EQ(Tokens::Chrome::border(), Color::white(0.14));
}

TEST(Tokens, AvailabilityColourOfEachFamily)
{
    struct Case {
        NowCatalog::AvailabilityFamily family;
        // A reference, so that the loop can compare addresses; a copy held in the table would have
        // an address of its own.
        const Color& token;
        uint32_t hex;
    };
    const Case cases[] = {
        { NowCatalog::AvailabilityFamily::open, Tokens::Availability::open(), 0x74D68A },
        { NowCatalog::AvailabilityFamily::slow, Tokens::Availability::slow(), 0xE6D45C },
        { NowCatalog::AvailabilityFamily::silent, Tokens::Availability::silent(), 0xF0A24B },
        { NowCatalog::AvailabilityFamily::away, Tokens::Availability::away(), 0x6E80B4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family.rawValue());
        // The lookup has to return the family's own token object, not an equal copy.
        EXPECT_EQ(&Tokens::Availability::color(c.family), &c.token);
        EXPECT_EQ(c.token, Color::fromHex(c.hex));
    }
}

TEST(Tokens, AColourTokenIsOneSharedObject)
{
    // Asked for first from several threads at once, every caller gets the same object.
    std::vector<const Color*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element and the vector is not resized meanwhile, so no lock is
    // needed. Joining every thread before the reading loop makes the writes visible to it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Tokens::Chrome::border(); });
    for (auto& thread : threads)
        thread.join();
    for (const Color* color : seen)
        EXPECT_EQ(color, &Tokens::Chrome::border());
}

TEST(Tokens, ShelfWidthsPerCardCount)
{
    struct Case {
        int64_t n;
        double feed, budget, panelWidth, studioX;
    };
    // From two cards on, each card adds 100 to the feed, while smaller and negative counts take
    // the placeholder's 156. Up to five cards the budget is the feed plus 344, so 492 gives 836.
    // Six would give 936 and stop at 900; seven get 988, the feed of 692 plus 296. In each row the
    // panel is the budget plus 156, and the studio starts 86 after the feed's width.
    const Case cases[] = {
        { std::numeric_limits<int64_t>::min(), 156, 500, 656, 242 }, { -3, 156, 500, 656, 242 },
        { 0, 156, 500, 656, 242 }, { 1, 156, 500, 656, 242 }, { 2, 192, 536, 692, 278 },
        { 3, 292, 636, 792, 378 }, { 4, 392, 736, 892, 478 }, { 5, 492, 836, 992, 578 },
        { 6, 592, 900, 1056, 678 }, // the cap holds
        { 7, 692, 988, 1144, 778 }, // the feed overrides the cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Tokens::Layout layout(c.n);
        // The count is reported as given, even when negative; only the derived widths are clamped.
        EXPECT_EQ(layout.cardCount, c.n);
        EXPECT_EQ(layout.feedMaxWidth(), c.feed);
        EXPECT_EQ(layout.contentBudget(), c.budget);
        EXPECT_EQ(layout.panelSize(), core::Size(c.panelWidth, 420));
        EXPECT_EQ(layout.studioX(), c.studioX);
        EXPECT_EQ(layout.feedX(), 78);
    }
    // With the default five slots the panel is the panel token's size.
    EXPECT_EQ(Tokens::Layout(Tokens::Card::count).panelSize(), Tokens::Panel::size);
    // A count far beyond any screen still gives a finite width.
    EXPECT_TRUE(std::isfinite(Tokens::Layout(std::numeric_limits<int64_t>::max()).contentBudget()));
}

TEST(Tokens, RoomWidths)
{
    struct Case {
        int64_t members;
        double width;
    };
    // Up to two members take the pair's width of 150, and from five on, the value of roomCap, the
    // width stays at 238.
    const Case cases[] = { { std::numeric_limits<int64_t>::min(), 150 }, { -1, 150 }, { 0, 150 }, { 2, 150 },
        { 3, 186 }, { 4, 214 }, { 5, 238 }, { 9, 238 }, { std::numeric_limits<int64_t>::max(), 238 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(Tokens::Layout::roomWidth(c.members), c.width);
    }
    // Six entries cover the indexes 0 to roomCap, so an index held to the cap stays inside the
    // array.
    EXPECT_EQ(Tokens::Layout::roomHeadScale, (std::array<double, 6> { 0.86, 0.86, 0.86, 0.8, 0.74, 0.68 }));
    EXPECT_EQ(Tokens::Layout::roomCap, 5);
    EXPECT_EQ(Tokens::Layout::maxContent, 900);
    EXPECT_EQ(Tokens::Layout::placeholderW, 156);
    EXPECT_EQ(Tokens::Layout::sideMargin, 38);
    EXPECT_EQ(Tokens::Layout::glowRoom, 40);
    EXPECT_EQ(Tokens::Layout::pairW, 150);
    EXPECT_EQ(Tokens::Layout::pairCompactW, 92);
    EXPECT_EQ(Tokens::Layout::consoleW, 36);
    EXPECT_EQ(Tokens::Layout::unreadPillW, 44);
}

} // namespace

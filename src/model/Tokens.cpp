#include "model/Tokens.h"

#include <algorithm>

namespace vidar {

namespace {

using core::Color;

// The widths around the feed: the studio card, the console and the unread strip with their gaps.
// The first sum fits beside a feed of any width; the second, with room for the placeholder, only
// up to the content cap.
constexpr double kBesideFeed = 8 + 92 + 8 + 44 + 8 + 92 + 44;
constexpr double kBesideFeedRoomy = 100 + 8 + 92 + 8 + 92 + 44;

} // namespace

// Each colour is made once, the first time it is asked for (a function-local static, safe if two
// threads ask first at once), and the same object is handed out afterwards.
const Color& Tokens::Card::gradientTop()
{
    static const Color color = Color::fromHex(0x26262E);
    return color;
}

const Color& Tokens::Card::gradientBottom()
{
    static const Color color = Color::fromHex(0x1B1B21);
    return color;
}

const Color& Tokens::Card::frame()
{
    static const Color color = Color::white(0.88);
    return color;
}

const Color& Tokens::Card::hairline()
{
    static const Color color = Color::black(0.35);
    return color;
}

const Color& Tokens::Chrome::cellFill()
{
    static const Color color = Color::fromHex(0x2A2A33);
    return color;
}

const Color& Tokens::Chrome::cellFillHover()
{
    static const Color color = Color::fromHex(0x3A3A46);
    return color;
}

const Color& Tokens::Chrome::cellFillPress()
{
    static const Color color = Color::fromHex(0x45454F);
    return color;
}

const Color& Tokens::Chrome::glyphIdle()
{
    static const Color color = Color::white(0.72);
    return color;
}

const Color& Tokens::Chrome::glyphHover()
{
    static const Color color = Color::white(0.98);
    return color;
}

const Color& Tokens::Chrome::border()
{
    static const Color color = Color::white(0.14);
    return color;
}

const Color& Tokens::Chrome::receiveSweep()
{
    static const Color color = Color::fromHex(0xFFC96B);
    return color;
}

const Color& Tokens::Chrome::unreadWarm()
{
    static const Color color = Color::fromHex(0xFFC96B);
    return color;
}

const Color& Tokens::Chrome::unreadAmber()
{
    static const Color color = Color::fromHex(0xF0A24B);
    return color;
}

const Color& Tokens::Availability::open()
{
    static const Color color = Color::fromHex(0x74D68A);
    return color;
}

const Color& Tokens::Availability::slow()
{
    static const Color color = Color::fromHex(0xE6D45C);
    return color;
}

const Color& Tokens::Availability::silent()
{
    static const Color color = Color::fromHex(0xF0A24B);
    return color;
}

const Color& Tokens::Availability::away()
{
    static const Color color = Color::fromHex(0x6E80B4);
    return color;
}

const Color& Tokens::Together::hearth()
{
    static const Color color = Color::fromHex(0xFFB37A);
    return color;
}

const Color& Tokens::Backdrop::color()
{
    static const Color color = Color::fromHex(0xFFB37A, 0.1);
    return color;
}

const Color& Tokens::Glow::golden()
{
    static const Color color = Color::fromHex(0xFFC96B);
    return color;
}

const Color& Tokens::Availability::color(NowCatalog::AvailabilityFamily family)
{
    switch (family) {
    case NowCatalog::AvailabilityFamily::open:
        return open();
    case NowCatalog::AvailabilityFamily::slow:
        return slow();
    case NowCatalog::AvailabilityFamily::silent:
        return silent();
    case NowCatalog::AvailabilityFamily::away:
        return away();
    }
    return open();
}

double Tokens::Layout::feedMaxWidth() const
{
    // In double precision from the start, so that no count can overflow.
    double n = static_cast<double>(cardCount);
    return std::max(n * singleW + std::max(n - 1, 0.0) * feedGap, placeholderW);
}

double Tokens::Layout::contentBudget() const
{
    double feed = feedMaxWidth();
    return std::max(feed + kBesideFeed, std::min(feed + kBesideFeedRoomy, maxContent));
}

double Tokens::Layout::roomWidth(int64_t members)
{
    return roomW[static_cast<size_t>(std::clamp<int64_t>(members, 0, 5))];
}

} // namespace vidar

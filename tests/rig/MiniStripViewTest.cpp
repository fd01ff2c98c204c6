/*
 * Checks a horizontal strip of round head badges, followed by an optional owner badge and a
 * history button called the ember, by building it headlessly and reading back frames, layers and
 * callbacks. Nearly all state enters through configure, which takes the friends in order, the
 * inbox counts and the optional owner; the tests then inspect the badges, owner badge and ember
 * that the strip exposes. Several tests call configure repeatedly on one strip, because badge
 * objects, images and trace discs are kept between calls and must change only when their input
 * does. The peeked index is separate state that outlives configure. Tap tests also need a window
 * host to deliver mouse events.
 */
#include "rig/MiniStripView.h"

#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "rig/MiniStripBadges.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kit::Color;
using kit::Point;
using vidar::MiniHeadBadge;
using vidar::MiniStripView;
using vidar::Tokens;
using Item = MiniStripView::Item;

// Fills in only the index and ring colour, so image and trace keep their defaults. Tests that need
// those set them on the returned list before passing it to configure.
std::vector<Item> items(std::vector<int> indices)
{
    std::vector<Item> result;
    for (int index : indices)
        result.push_back({ .index = index, .ring = Color::fromHex(0x3CCB7F) });
    return result;
}

// Carries a trace emoji, so a null trace layer on the owner badge shows that the strip ignores the
// owner's trace, not that there was none. Index 99 is used by no friend in these tests, so the two
// cannot be confused.
const Item kOwner { .index = 99, .ring = Color::fromHex(0xFFB37A), .traceEmoji = "👋" };

std::vector<Point> badgeOrigins(const MiniStripView& strip)
{
    std::vector<Point> origins;
    for (const auto& badge : strip.badges())
        origins.push_back(badge->frame().origin);
    return origins;
}

TEST(MiniStripView, LayoutOfBadgesOwnerAndEmber)
{
    struct Case {
        size_t friends;
        bool owner;
        std::vector<Point> badges;
        Point ownerBadge;
        Point ember;
    };
    // Badges are 44 wide with 12 between them, so they start at 24, 24 + 56 = 80 and 136. The
    // owner sits 22 after the last badge and the ember 14 after whatever precedes it: with three
    // friends the badges end at 180, the owner is at 202 and ends at 246, and the ember is at 260.
    // With nobody, both gaps count from 24, giving 46 for the owner and 38 for the ember.
    // Vertically all are centred in 76: (76 - 44) / 2 = 16 and (76 - 34) / 2 = 21.
    const Case cases[] = {
        { 0, false, {}, {}, { 38, 21 } },
        { 0, true, {}, { 46, 16 }, { 104, 21 } },
        { 1, false, { { 24, 16 } }, {}, { 82, 21 } },
        { 3, true, { { 24, 16 }, { 80, 16 }, { 136, 16 } }, { 202, 16 }, { 260, 21 } },
        { 3, false, { { 24, 16 }, { 80, 16 }, { 136, 16 } }, {}, { 194, 21 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.friends << " friends, owner " << c.owner);
        auto strip = MiniStripView::create({ 0, 0, 400, 76 });
        std::vector<int> indices;
        // Indices start at 10, so an index mistaken for a position in the strip would fail the
        // order check.
        for (size_t i = 0; i < c.friends; ++i)
            indices.push_back(static_cast<int>(i) + 10);
        strip->configure(items(indices), { 2, 0 }, c.owner ? std::optional(kOwner) : std::nullopt);
        EXPECT_EQ(strip->order(), indices);
        EXPECT_EQ(badgeOrigins(*strip), c.badges);
        // The owner badge exists whether or not there is an owner; without one it is only hidden.
        EXPECT_EQ(strip->ownerBadge()->isHidden(), !c.owner);
        if (c.owner) {
            EXPECT_EQ(strip->ownerBadge()->frame().origin, c.ownerBadge);
            EXPECT_EQ(strip->ownerBadge()->index(), 99);
            // The owner's trace is not shown.
            EXPECT_EQ(strip->ownerBadge()->traceLayer(), nullptr);
        }
        EXPECT_EQ(strip->ember()->frame().origin, c.ember);
        EXPECT_EQ(strip->ember()->frame().size, (kit::Size { 34, 34 }));
        // The inbox reaches the ember in every case.
        EXPECT_EQ(strip->ember()->glyph()->strokeColor(), Tokens::Chrome::glyphHover());
    }
}

TEST(MiniStripView, BadgesAreReusedInOrderAndDroppedFromTheEnd)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    strip->configure(items({ 1, 2, 3 }), {}, std::nullopt);
    // A copy of the list, taken before the next configure, so old and new badges can be compared
    // by identity.
    auto first = strip->badges();
    strip->configure(items({ 4, 5, 6, 7, 8 }), {}, std::nullopt);
    ASSERT_EQ(strip->badges().size(), 5u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(strip->badges()[i], first[i]) << i;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(strip->badges()[i]->index(), static_cast<int>(i) + 4);
        EXPECT_EQ(strip->badges()[i]->superview(), strip.get());
    }
    // This copy also keeps hold of the three badges about to be dropped, so their missing
    // superview can be read afterwards.
    auto five = strip->badges();
    strip->configure(items({ 9, 10 }), {}, std::nullopt);
    ASSERT_EQ(strip->badges().size(), 2u);
    EXPECT_EQ(strip->badges()[0], five[0]);
    EXPECT_EQ(strip->badges()[1], five[1]);
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ(five[i]->superview(), nullptr) << i;
    strip->configure({}, {}, std::nullopt);
    EXPECT_TRUE(strip->badges().empty());
    EXPECT_TRUE(strip->order().empty());
    // The strip's own two views stay.
    EXPECT_EQ(strip->subviews().size(), 2u);
}

TEST(MiniStripView, BadgeLooksAndItsHeadImage)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    auto image = std::make_shared<const kit::Image>(20, 30);
    auto list = items({ 4 });
    list[0].image = image;
    strip->configure(list, {}, std::nullopt);
    // This reference stays usable through the later configure calls because each passes one item,
    // and the badge at position 0 is reused.
    const auto& badge = *strip->badges()[0];
    EXPECT_EQ(badge.frame().size, (kit::Size { 44, 44 }));
    EXPECT_EQ(badge.layer()->shadowOpacity(), 0.3);
    EXPECT_EQ(badge.layer()->shadowRadius(), 4);
    EXPECT_EQ(badge.layer()->shadowOffset(), (kit::Size { 0, -2 }));
    EXPECT_EQ(badge.layer()->shadowPath(), kit::Path::ellipse({ 0, 0, 44, 44 }));
    EXPECT_EQ(badge.plate()->frame(), (kit::Rect { 0, 0, 44, 44 }));
    EXPECT_EQ(badge.plate()->cornerRadius(), 22);
    EXPECT_EQ(badge.plate()->backgroundColor(), Color::fromHex(0x1B1B21));
    EXPECT_EQ(badge.head()->superlayer(), badge.plate().get());
    // The head is inset by 3 on each side, 44 - 6 = 38, and its radius of 19 is half of that,
    // which makes it a circle.
    EXPECT_EQ(badge.head()->frame(), (kit::Rect { 3, 3, 38, 38 }));
    EXPECT_EQ(badge.head()->cornerRadius(), 19);
    EXPECT_TRUE(badge.head()->masksToBounds());
    EXPECT_EQ(badge.head()->contentsGravity(), kit::ContentsGravity::resizeAspectFill);
    EXPECT_EQ(badge.head()->contents(), image);
    // Without a window the still is taken at twice the point size.
    EXPECT_EQ(badge.head()->contentsScale(), 2);
    // A stroke is centred on its path, so a 2-point line on an ellipse inset by 1 covers the
    // outermost 2 points of the badge. The head starts at 3, which leaves a 1-point band of plate
    // between the two.
    EXPECT_EQ(badge.ring()->path(), kit::Path::ellipse({ 1, 1, 42, 42 }));
    EXPECT_EQ(badge.ring()->strokeColor(), Color::fromHex(0x3CCB7F));
    EXPECT_EQ(badge.ring()->fillColor(), std::nullopt);
    EXPECT_EQ(badge.ring()->lineWidth(), 2);

    // No image clears the head.
    strip->configure(items({ 4 }), {}, std::nullopt);
    EXPECT_EQ(badge.head()->contents(), nullptr);

    // In a window the scale is the window's.
    kit::HeadlessWindowHost host({ 400, 76 }, 3);
    host.contentView().addSubview(strip);
    // The scale is picked up when configure sets the image, so it has to run again once the strip
    // is in the window.
    strip->configure(list, {}, std::nullopt);
    EXPECT_EQ(badge.head()->contentsScale(), 3);
}

TEST(MiniStripView, AHeadTokenDrawnTheSameAgainChangesNothing)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    kit::Image picture(20, 30);
    picture.pixels()[7] = 0xFF336699;
    auto list = items({ 4, 5 });
    // Each make_shared here copies the picture, so changing its pixels later does not touch the
    // image already shown.
    list[0].image = std::make_shared<const kit::Image>(picture);
    strip->configure(list, {}, std::nullopt);
    // Pointer and tree version are both remembered: the first shows that the old image object
    // stays in place although an equal new one was passed, the second that no layer in the strip
    // was changed along the way.
    const auto shown = strip->badges()[0]->head()->contents();
    const uint64_t version = strip->layer()->treeVersion();

    // The same token again, as a new image: the strip is left as it was, nothing to draw.
    list[0].image = std::make_shared<const kit::Image>(picture);
    strip->configure(list, {}, std::nullopt);
    EXPECT_EQ(strip->badges()[0]->head()->contents(), shown);
    EXPECT_EQ(strip->layer()->treeVersion(), version);

    // A token that differs in one pixel is shown.
    picture.pixels()[8] = 0xFF000000;
    list[0].image = std::make_shared<const kit::Image>(picture);
    strip->configure(list, {}, std::nullopt);
    EXPECT_EQ(strip->badges()[0]->head()->contents(), list[0].image);
    EXPECT_NE(strip->layer()->treeVersion(), version);
}

TEST(MiniStripView, HitIndexWithSixPointsOfSlop)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    strip->configure(items({ 7, 3, 5 }), {}, kOwner);
    struct Case {
        const char* where;
        Point point;
        std::optional<int> index;
    };
    // Badges span 24 to 68, 80 to 124 and 136 to 180 across and 16 to 60 in height, each widened
    // by 6 for the hit. The first therefore takes 18 up to 74 and the second starts at 74: the
    // lower edge belongs to a badge, the upper one to its neighbour. Vertically the reach is 10 to
    // 66, so 11 hits and 67 misses. y grows upwards, which is why 11 counts as below. The owner
    // and the ember never answer, even at their centres.
    const Case cases[] = {
        { "middle of the first", { 46, 38 }, 7 },
        { "5 left of the first", { 19, 38 }, 7 },
        { "6 left of the first", { 18, 38 }, 7 },
        { "7 left of the first", { 17, 38 }, std::nullopt },
        { "the gap, left half", { 73, 38 }, 7 },
        { "the gap, right half", { 74, 38 }, 3 },
        { "5 below the second", { 100, 11 }, 3 },
        { "7 above the third", { 150, 67 }, std::nullopt },
        { "the owner's badge", { 224, 38 }, std::nullopt },
        { "the ember", { 277, 38 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(strip->hitIndex(c.point), c.index);
    }
    // Every point of the 12-point gap belongs to one of its two badges.
    for (double x = 68; x < 80; x += 0.5)
        EXPECT_TRUE(strip->hitIndex({ x, 38 })) << x;

    // Hidden badges still answer.
    strip->setPeeked(3);
    EXPECT_EQ(strip->hitIndex({ 100, 38 }), 3);

    auto empty = MiniStripView::create({ 0, 0, 400, 76 });
    EXPECT_EQ(empty->hitIndex({ 46, 38 }), std::nullopt);
}

TEST(MiniStripView, PeekingHidesOneBadgeAndSurvivesConfigure)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    strip->configure(items({ 7, 3, 5 }), {}, kOwner);
    // Reads the current badges on each call, so the same lambda serves after configure has changed
    // their number.
    auto hidden = [&] {
        std::vector<bool> result;
        for (const auto& badge : strip->badges())
            result.push_back(badge->isHidden());
        return result;
    };
    strip->setPeeked(3);
    EXPECT_EQ(hidden(), (std::vector<bool> { false, true, false }));
    EXPECT_FALSE(strip->ownerBadge()->isHidden());
    EXPECT_FALSE(strip->ember()->isHidden());

    // A new order moves the hidden badge with its friend.
    strip->configure(items({ 3, 5, 7, 1 }), {}, kOwner);
    EXPECT_EQ(strip->peeked(), 3);
    EXPECT_EQ(hidden(), (std::vector<bool> { true, false, false, false }));

    // An index on no badge hides nothing; none shows all.
    strip->setPeeked(42);
    EXPECT_EQ(hidden(), (std::vector<bool> { false, false, false, false }));
    strip->setPeeked(5);
    strip->setPeeked(std::nullopt);
    EXPECT_EQ(hidden(), (std::vector<bool> { false, false, false, false }));
}

TEST(MiniStripView, EmberGlowsByTheInbox)
{
    struct Case {
        int unread, actionable;
        bool glows;
        Color glow;
    };
    // Unread messages switch the glow on, and actionable ones only turn it from warm to amber;
    // actionable without unread gives no glow. The glow colour in the last two rows is not read.
    const Case cases[] = {
        { 3, 0, true, Tokens::Chrome::unreadWarm() },
        { 3, 1, true, Tokens::Chrome::unreadAmber() },
        { 1, 4, true, Tokens::Chrome::unreadAmber() },
        { 0, 0, false, {} },
        { 0, 2, false, {} },
    };
    // One strip serves all rows, with the glowing ones first, so the last two also check that a
    // glow is taken back completely: colour, offset, radius, opacity, border and glyph.
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unread << " unread, " << c.actionable << " actionable");
        strip->configure({}, { c.unread, c.actionable }, std::nullopt);
        const auto& plate = *strip->ember()->plate();
        const auto& glyph = *strip->ember()->glyph();
        if (c.glows) {
            EXPECT_EQ(plate.shadowColor(), c.glow);
            EXPECT_EQ(plate.shadowOffset(), (kit::Size { 0, 0 }));
            EXPECT_EQ(plate.shadowRadius(), 6);
            EXPECT_EQ(plate.shadowOpacity(), 0.5);
            EXPECT_EQ(plate.borderColor(), c.glow.withAlpha(0.55));
            EXPECT_EQ(glyph.strokeColor(), Tokens::Chrome::glyphHover());
        } else {
            EXPECT_EQ(plate.shadowColor(), Color::black());
            EXPECT_EQ(plate.shadowOffset(), (kit::Size { 0, -2 }));
            EXPECT_EQ(plate.shadowRadius(), 5);
            EXPECT_EQ(plate.shadowOpacity(), 0.35);
            EXPECT_EQ(plate.borderColor(), Tokens::Chrome::border());
            EXPECT_EQ(glyph.strokeColor(), Tokens::Chrome::glyphIdle());
        }
        EXPECT_EQ(plate.backgroundColor(), Tokens::Chrome::cellFill());
        EXPECT_EQ(plate.borderWidth(), 1);
    }
}

TEST(MiniStripView, EmberClockGlyph)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    const auto& glyph = *strip->ember()->glyph();
    // The circle fills the 16-point square 9 points in; the hands start at its centre.
    EXPECT_EQ(glyph.path()->bounds(), (kit::Rect { 9, 9, 16, 16 }));
    EXPECT_TRUE(glyph.path()->contains({ 17, 17 }));
    EXPECT_EQ(glyph.lineWidth(), 1.6);
    EXPECT_EQ(glyph.lineCap(), kit::LineCap::round);
    EXPECT_EQ(glyph.lineJoin(), kit::LineJoin::round);
    EXPECT_EQ(glyph.fillColor(), std::nullopt);
    EXPECT_EQ(strip->ember()->plate()->cornerRadius(), 11);
    EXPECT_EQ(strip->ember()->plate()->cornerCurve(), kit::CornerCurve::continuous);
}

TEST(MiniStripView, TraceDiscIsRebuiltOnlyWhenItsKeyChanges)
{
    auto badge = MiniHeadBadge::create();
    EXPECT_EQ(badge->traceKey(), std::nullopt);

    // The key is the emoji, with "!" appended when the trace is amber. Comparing it with the
    // previous key decides whether the disc is rebuilt.
    badge->setTrace("🔥", false);
    EXPECT_EQ(badge->traceKey(), "🔥");
    auto first = badge->traceLayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->superlayer(), badge->layer().get());
    // 13.5 is (44 - 17) / 2, which centres the disc across the badge; y of -3 lets it stick out 3
    // points past the bottom edge.
    EXPECT_EQ(first->frame(), (kit::Rect { 13.5, -3, 17, 17 }));
    EXPECT_EQ(first->zPosition(), 20);
    ASSERT_EQ(first->sublayers().size(), 2u);
    // The cast is unchecked and relies on the order of the sublayers: the disc shape first, the
    // emoji image above it.
    auto* disc = static_cast<kit::ShapeLayer*>(first->sublayers()[0].get());
    EXPECT_EQ(disc->path(), kit::Path::ellipse({ 0, 0, 17, 17 }));
    EXPECT_EQ(disc->fillColor(), Color::white(0.96));
    EXPECT_EQ(disc->shadowOpacity(), 0.35);
    EXPECT_EQ(disc->shadowRadius(), 2);
    EXPECT_EQ(disc->shadowOffset(), (kit::Size { 0, -1 }));
    const auto& emoji = *first->sublayers()[1];
    EXPECT_EQ(emoji.frame(), (kit::Rect { 0, 0, 17, 17 }));
    ASSERT_NE(emoji.contents(), nullptr);
    // 17 points at a scale of 2 give 34 pixels.
    EXPECT_EQ(emoji.contents()->width(), 34);
    EXPECT_EQ(emoji.contentsScale(), 2);
    const auto* pop = dynamic_cast<const kit::SpringAnimation*>(first->animation("pop"));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->keyPath, "transform.scale");
    EXPECT_EQ(std::get<double>(*pop->fromValue), 0);
    EXPECT_EQ(std::get<double>(*pop->toValue), 1);
    EXPECT_EQ(pop->damping, 12);
    EXPECT_EQ(pop->stiffness, 420);
    // The duration has to be the spring's own settling time; a shorter one would cut the pop off
    // before it comes to rest.
    EXPECT_DOUBLE_EQ(pop->duration, pop->settlingDuration());

    // The same trace again: nothing rebuilt, nothing popped again.
    first->removeAllAnimations();
    badge->setTrace("🔥", false);
    EXPECT_EQ(badge->traceLayer(), first);
    EXPECT_FALSE(first->hasAnimations());

    // Only the colour changes: a new amber disc that pops.
    badge->setTrace("🔥", true);
    EXPECT_EQ(badge->traceKey(), "🔥!");
    auto amber = badge->traceLayer();
    ASSERT_NE(amber, first);
    EXPECT_EQ(first->superlayer(), nullptr);
    EXPECT_EQ(static_cast<kit::ShapeLayer*>(amber->sublayers()[0].get())->fillColor(),
        Color::fromHex(0xF0A24B, 0.97));
    EXPECT_NE(amber->animation("pop"), nullptr);

    // No emoji removes the disc; twice changes nothing.
    badge->setTrace(std::nullopt, true);
    EXPECT_EQ(badge->traceKey(), std::nullopt);
    EXPECT_EQ(badge->traceLayer(), nullptr);
    EXPECT_EQ(amber->superlayer(), nullptr);
    badge->setTrace(std::nullopt, false);
    EXPECT_EQ(badge->traceLayer(), nullptr);
}

TEST(MiniStripView, ConfigureSetsTracesFromTheItems)
{
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    auto list = items({ 1, 2 });
    list[1].traceEmoji = "👋";
    list[1].traceAmber = true;
    strip->configure(list, {}, std::nullopt);
    EXPECT_EQ(strip->badges()[0]->traceLayer(), nullptr);
    EXPECT_EQ(strip->badges()[1]->traceKey(), "👋!");
    // Configuring with the same list must keep this very disc; a new one would pop again on each
    // refresh.
    auto disc = strip->badges()[1]->traceLayer();
    strip->configure(list, {}, std::nullopt);
    EXPECT_EQ(strip->badges()[1]->traceLayer(), disc);
}

TEST(MiniStripView, EmojiImageIsCentred)
{
    const kit::Image image = MiniStripView::emojiImage("🔴", { 17, 17 }, 4);
    ASSERT_EQ(image.width(), 68);
    ASSERT_EQ(image.height(), 68);
    // The drawn pixels are balanced about the middle.
    double sumX = 0, sumY = 0, weight = 0;
    for (int y = 0; y < 68; ++y) {
        for (int x = 0; x < 68; ++x) {
            const double alpha = image.colorAt(x, y).alpha;
            // Weighs each pixel's centre by its alpha. The centres of 68 pixels average exactly
            // 34, so a centred drawing gives 34; the tolerance of 3 pixels is 0.75 points at this
            // scale.
            sumX += alpha * (x + 0.5);
            sumY += alpha * (y + 0.5);
            weight += alpha;
        }
    }
    // Stops here if almost nothing was drawn, since the divisions below would then be by zero or
    // by a meaningless sum.
    ASSERT_GT(weight, 100);
    EXPECT_NEAR(sumX / weight, 34, 3);
    EXPECT_NEAR(sumY / weight, 34, 3);
    // About 62 % of the box tall: the red disc spans roughly half the image.
    EXPECT_EQ(image.colorAt(0, 0).alpha, 0);
    EXPECT_GT(image.colorAt(34, 34).alpha, 0.9);
}

TEST(MiniStripView, TapsReachTheStripsCallbacks)
{
    kit::HeadlessWindowHost host({ 400, 76 });
    auto strip = MiniStripView::create({ 0, 0, 400, 76 });
    host.contentView().addSubview(strip);
    strip->configure(items({ 7, 3 }), {}, kOwner);
    std::vector<std::string> taps;
    strip->onTapHead = [&](int index) { taps.push_back("head " + std::to_string(index)); };
    strip->onTapOwner = [&] { taps.push_back("owner"); };
    strip->onTapHistory = [&] { taps.push_back("history"); };

    // With two friends the second badge spans 80 to 124, so 102 is its middle and the callback
    // gets index 3, not position 1.
    host.click({ 102, 38 });
    host.click(strip->ownerBadge()->frame().center());
    host.click(strip->ember()->frame().center());
    EXPECT_EQ(taps, (std::vector<std::string> { "head 3", "owner", "history" }));

    // A press shrinks the badge; a release 3 points outside still taps, 5 points outside does not,
    // and either way the badge returns to full size.
    const kit::Rect badge = strip->badges()[0]->frame();
    taps.clear();
    host.mouseDown(badge.center());
    EXPECT_EQ(strip->badges()[0]->layer()->affineTransform(), kit::AffineTransform::makeScale(0.92, 0.92));
    host.mouseUp({ badge.minX() - 3, badge.midY() });
    EXPECT_EQ(strip->badges()[0]->layer()->affineTransform(), kit::AffineTransform());
    host.mouseDown(badge.center());
    // Releases land at x 21 and then 19, as the badge starts at 24. The tap slop is thus narrower
    // than that of hitIndex, which still answers 7 at 19.
    host.mouseUp({ badge.minX() - 5, badge.midY() });
    EXPECT_EQ(strip->badges()[0]->layer()->affineTransform(), kit::AffineTransform());
    EXPECT_EQ(taps, (std::vector<std::string> { "head 7" }));

    const kit::Rect ember = strip->ember()->frame();
    host.mouseDown(ember.center());
    EXPECT_EQ(strip->ember()->layer()->affineTransform(), kit::AffineTransform::makeScale(0.94, 0.94));
    host.mouseUp({ ember.maxX() + 5, ember.midY() });
    // Still only the "head 7" from before: a release 5 points outside the ember is no tap either.
    EXPECT_EQ(taps.size(), 1u);

    // Unset callbacks and a strip that is gone are fine.
    strip->onTapOwner = nullptr;
    host.click(strip->ownerBadge()->frame().center());
    // Keeps the badge alive past its strip. The strip must first leave the content view, which
    // would otherwise still hold it; the handler is then called directly, and the check is simply
    // that it returns without touching the strip that is gone.
    auto owner = strip->ownerBadge();
    strip->removeFromSuperview();
    strip.reset();
    owner->onTap(99);
}

} // namespace

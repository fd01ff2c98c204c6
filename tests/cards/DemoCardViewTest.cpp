/*
 * Checks the demo card through a recording puppet that a factory hands it in place of a real head,
 * so the modes, eye holds, steps and gestures sent to the head can be read back. Creating the card
 * already wakes and settles the head. After that, advance moves the head and a beat counter that
 * triggers the next gesture, both only while the card is visible. The close button just reports
 * and leaves hiding to the owner.
 */
#include "cards/DemoCardView.h"

#include "RecordingPuppet.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "model/Tokens.h"
#include "rig/CloseGlyphButton.h"
#include "rig/KawaiiRig.h"

#include <gtest/gtest.h>

namespace {

using vidar::DemoCardView;
using vidar::PingGesture;

// The factory captures this, so the struct must stay where it was built while the factory may run.
// puppet and style are declared before card and are therefore ready when the constructor makes it.
struct Recorded {
    std::shared_ptr<test::RecordingPuppet> puppet = std::make_shared<test::RecordingPuppet>();
    std::optional<vidar::RigStyle> style;
    std::shared_ptr<DemoCardView> card;

    explicit Recorded(const vidar::OwnerAppearance& look = vidar::HeadPresets::all().front())
    {
        card = DemoCardView::create(look, [this](const vidar::RigPreset&, vidar::RigStyle s) {
            style = s;
            return puppet;
        });
    }
};

TEST(DemoCardView, WakesTheHeadAndSettlesItBeforeItIsShown)
{
    Recorded demo;
    ASSERT_EQ(demo.puppet->modes.size(), 1u);
    EXPECT_EQ(demo.puppet->modes[0], vidar::VitalMode::awake(1.0));
    EXPECT_EQ(demo.puppet->eyeHolds, std::vector<double> { 2.0 });
    // Creation takes this one short step itself; the test has not advanced the card.
    EXPECT_EQ(demo.puppet->steps, std::vector<double> { 0.016 });
    const auto& head = *demo.puppet->rootLayer();
    EXPECT_EQ(head.superlayer(), demo.card->layer().get());
    EXPECT_EQ(head.position(), (kit::Point { 46, 64 }));
    EXPECT_EQ(head.transform(), kit::Transform3D::makeScale(0.86, 0.86, 1));
}

TEST(DemoCardView, LooksLikeACardWithABadgeAndACloseButton)
{
    Recorded demo;
    const auto& card = *demo.card;
    EXPECT_EQ(card.frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_TRUE(card.layer()->masksToBounds());
    EXPECT_EQ(card.layer()->backgroundColor(), vidar::Tokens::Chrome::cellFill());
    EXPECT_EQ(card.layer()->borderColor(), kit::Color::white(0.1));
    EXPECT_EQ(card.badge()->text(), "демо");
    const kit::Rect pill = card.badge()->superview()->frame();
    EXPECT_NEAR(pill.midX(), 46, 1e-9);
    EXPECT_EQ(pill.minY(), 7);
    // The button keeps 4 points from the right and top edges: 62 + 26 = 88 of 92 and 82 + 26 = 108
    // of 112.
    EXPECT_EQ(card.closeButton()->frame(), (kit::Rect { 62, 82, 26, 26 }));
    // The close button is drawn above everything.
    EXPECT_EQ(card.subviews().back(), card.closeButton());
}

TEST(DemoCardView, AnUnknownStyleDrawsKawaii)
{
    vidar::OwnerAppearance look = vidar::HeadPresets::all().front();
    look.styleRaw = "watercolour";
    // An unknown name falls back to kawaii and does not fail; style holds what the factory was
    // asked for.
    Recorded demo(look);
    EXPECT_EQ(demo.style, vidar::RigStyle::kawaii);
    look.styleRaw = "sticker";
    Recorded sticker(look);
    EXPECT_EQ(sticker.style, vidar::RigStyle::sticker);
    // The real head is made in the same style.
    auto real = DemoCardView::create(look);
    auto* rig = dynamic_cast<vidar::KawaiiRig*>(real->rig().get());
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->style(), vidar::RigStyle::sticker);
}

TEST(DemoCardView, PlaysTheScriptEverySixSecondsOfVisibleTime)
{
    Recorded demo;
    std::vector<std::pair<int, PingGesture>> played;
    for (int frame = 1; frame <= 60; ++frame) {
        // Comparing the number of gestures before and after a step shows which frame played one.
        const size_t before = demo.puppet->played.size();
        demo.card->advance(0.5);
        if (demo.puppet->played.size() > before)
            played.emplace_back(frame, demo.puppet->played.back());
    }
    // 12 frames of 0.5 s make 6 s. The script has four gestures, so the fifth, at frame 60, is the
    // wave again, while step goes on counting to 5.
    const std::vector<std::pair<int, PingGesture>> expected {
        { 12, PingGesture::wave },
        { 24, PingGesture::peace },
        { 36, PingGesture::knock },
        { 48, PingGesture::hiFive },
        { 60, PingGesture::wave },
    };
    EXPECT_EQ(played, expected);
    EXPECT_EQ(demo.card->step(), 5);
    // The head advanced every frame besides its settling step.
    EXPECT_EQ(demo.puppet->steps.size(), 61u);
}

// Hiding pauses the beat without resetting it: 11 · 0.5 = 5.5 s are kept across 30 hidden seconds,
// and the next 0.5 s complete the 6 s for the first gesture.
TEST(DemoCardView, HiddenTimeNeitherAdvancesTheHeadNorTheBeat)
{
    Recorded demo;
    demo.card->setHidden(true);
    for (int frame = 0; frame < 100; ++frame)
        demo.card->advance(0.5);
    EXPECT_TRUE(demo.puppet->played.empty());
    EXPECT_EQ(demo.puppet->steps.size(), 1u);
    EXPECT_EQ(demo.card->beat(), 0);

    // Paused at 5.5 s, it plays after another half second of visible time.
    demo.card->setHidden(false);
    for (int frame = 0; frame < 11; ++frame)
        demo.card->advance(0.5);
    EXPECT_EQ(demo.card->beat(), 5.5);
    demo.card->setHidden(true);
    demo.card->advance(30);
    EXPECT_TRUE(demo.puppet->played.empty());
    demo.card->setHidden(false);
    demo.card->advance(0.5);
    EXPECT_EQ(demo.puppet->played, std::vector<PingGesture> { PingGesture::wave });
}

// The margin of 4 points is tested from both sides, with 3 inside and 5 outside. Elsewhere the
// card returns null, so the rest of it takes no clicks.
TEST(DemoCardView, CloseButtonWithinFourPoints)
{
    Recorded demo;
    struct Case {
        kit::Point point;
        bool hit;
    };
    // The button covers (62, 82) to (88, 108).
    const Case cases[] = {
        { { 75, 95 }, true },
        { { 59, 95 }, true }, // 3 points left
        { { 75, 110.9 }, true }, // under 3 points above
        { { 57, 95 }, false }, // 5 points left
        { { 75, 113 }, false }, // 5 points above
        { { 46, 56 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(demo.card->interactiveView(c.point), c.hit ? demo.card->closeButton().get() : nullptr);
    }
}

TEST(DemoCardView, CloseReportsDismissEveryTimeButNeverHides)
{
    kit::HeadlessWindowHost host({ 200, 200 });
    Recorded demo;
    host.contentView().addSubview(demo.card);
    int dismissals = 0;
    demo.card->onDismiss = [&] { ++dismissals; };
    // (75, 95) is the centre of the button: 62 + 13 and 82 + 13.
    host.click({ 75, 95 });
    host.click({ 75, 95 });
    EXPECT_EQ(dismissals, 2);
    EXPECT_FALSE(demo.card->isHidden());

    // A tap that arrives after the card is gone reports nothing.
    auto button = demo.card->closeButton();
    // The local pointer keeps the button alive while the card goes, so its onTap can still be
    // called and must cope without the card.
    demo.card->removeFromSuperview();
    demo.card.reset();
    button->onTap();
    EXPECT_EQ(dismissals, 2);
}

} // namespace

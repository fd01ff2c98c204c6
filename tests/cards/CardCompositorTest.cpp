#include "cards/CardView.h"
#include "kit/LayerCompositor.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "rig/KawaiiRig.h"
#include "support/AnimationTime.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using vidar::CardView;
using vidar::KawaiiRig;

// The shelf's cards as the window draws them: three heads in the three styles, each on its breathing
// card with the card's two shadows, phases apart as the shelf sets them, stepped at 24 frames a second
// through a whole breath (four seconds). Every layer kept as a picture, held a fraction of a pixel off
// its place or resampled, must leave the window within the compositor's tolerance of the exact drawing.
TEST(CardCompositor, BreathingCardsDrawnFromKeptPicturesMatchTheExactDrawingOverABreath)
{
    test::AnimationTime time;
    const kit::Size card = vidar::Tokens::Card::size;
    constexpr int kCards = 3;
    constexpr double kMargin = 32;
    constexpr double kGap = 16;
    const kit::Size size { 2 * kMargin + kCards * card.width + (kCards - 1) * kGap,
        2 * kMargin + card.height };
    kit::HeadlessWindowHost host(size, 2);
    const KawaiiRig::Style styles[]
        = { KawaiiRig::Style::kawaii, KawaiiRig::Style::sticker, KawaiiRig::Style::hybrid };
    std::vector<std::shared_ptr<CardView>> cards;
    std::vector<std::shared_ptr<KawaiiRig>> rigs;
    for (int i = 0; i < kCards; ++i) {
        auto view = CardView::create(i * 0.6);
        view->setFrameOrigin({ kMargin + i * (card.width + kGap), kMargin });
        auto rig = KawaiiRig::create(KawaiiRig::Preset::slot(i), styles[i]);
        view->host(*rig);
        host.contentView().addSubview(view);
        cards.push_back(view);
        rigs.push_back(rig);
    }
    kit::Transaction::flush();
    kit::LayerCompositor compositor;
    const auto& root = host.panel().rootLayer();
    const kit::Rect viewport(root->bounds().origin, host.window().frame().size);

    constexpr double kStep = 1.0 / 24;
    size_t kept = 0;
    for (int frame = 0; frame < 4 * 24; ++frame) {
        time.advance(kStep);
        for (int i = 0; i < kCards; ++i) {
            cards[i]->advance(kStep);
            rigs[i]->advance(kStep);
        }
        time.engine.evaluate(time.clock.now());
        host.window().layoutIfNeeded();
        compositor.update(*root, viewport, 2);
        kept = std::max(kept, compositor.keptPictureCount());
        if (frame % 8 == 7) {
            SCOPED_TRACE(frame);
            // Every edge on the cards moves with the breath, and a card is held up to a quarter of a
            // pixel off its place, so most edge pixels differ a little (and a few pixels of the soft
            // shadows, whose gradients move too). A missed or misplaced repaint shows as thousands of
            // pixels off any edge, or as differences far beyond what a quarter pixel makes.
            const auto difference = test::compare(test::reference(*root, size, 2), compositor.image());
            EXPECT_LE(difference.offEdges, difference.pixels / 1000);
            EXPECT_LE(difference.beyondTolerance, difference.pixels * 0.15);
            EXPECT_LE(difference.largest, 160);
        }
    }
    // The comparison is of kept pictures, not of a tree drawn afresh.
    EXPECT_GT(kept, 10u);
}

} // namespace

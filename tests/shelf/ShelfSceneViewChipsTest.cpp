/*
 * Exercises the chips a shelf scene hosts on its cards, from showing to expiry, replacement and
 * dismissal, along with the look of a chip and the head portraits handed out as tokens. The chip
 * tests move a test clock by hand: advancing it fires the expiry timers, while playAnimations also
 * evaluates the engine and drains the queue so that a fade can finish and remove its chip.
 * Presence is read both from the scene's incoming chips and from the card's wrappers. The token
 * tests compare pixels with portraits that referenceToken renders independently from a preset.
 */
#include "ShelfSceneFixture.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"

#include <cmath>

namespace {

class ShelfSceneViewChipsTest : public test::ShelfSceneTest {
protected:
    // Lets the engine run the shown animations to `seconds` from now, then the completions they owe.
    void playAnimations(double seconds)
    {
        // The engine is evaluated on both sides of the advance, so it meets the animations at
        // their start as well as at their end.
        time.engine.evaluate(time.now());
        time.advance(seconds);
        time.engine.evaluate(time.now());
        time.queue.drain();
    }
    // Gives null both for a key without a wrapper and for an empty wrapper, so a comparison with
    // an expected chip fails instead of reading past the end.
    static std::shared_ptr<kit::Layer> hostedChip(const vidar::CardView& card, int key)
    {
        auto found = card.chipWrappers().find(key);
        if (found == card.chipWrappers().end() || found->second->sublayers().empty())
            return nullptr;
        // Just the front layer is looked at, so a leftover second chip would go unnoticed here;
        // the replacement test therefore also checks that the old chip has no superlayer.
        return found->second->sublayers().front();
    }
};

TEST_F(ShelfSceneViewChipsTest, AChipShowsUnderItsKeyForItsLifetimeThenFadesAndGoes)
{
    auto scene = makeScene();
    auto card = scene->cards()[1];
    int expired = 0;
    auto chip = scene->makeChipVisual("🔥", false);
    scene->presentVisual(1, card, chip, 1.3, [&] { ++expired; });

    EXPECT_EQ(hostedChip(*card, 1), chip);
    EXPECT_EQ(scene->incomingChips().at(1), chip);
    ASSERT_NE(chip->animation("pop"), nullptr);
    // 1.29 and then 0.01 bracket the lifetime of 1.3: nothing has expired just before it, and at
    // it the callback runs once and the fade starts.
    time.advance(1.29);
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(chip->animation("out"), nullptr);
    time.advance(0.01);
    EXPECT_EQ(expired, 1);
    ASSERT_NE(chip->animation("out"), nullptr);
    // Still there while it fades.
    EXPECT_EQ(scene->incomingChips().count(1), 1u);
    playAnimations(0.5);
    EXPECT_EQ(scene->incomingChips().count(1), 0u);
    EXPECT_EQ(card->chipWrappers().count(1), 0u);
    // The end of the fade must not report the expiry a second time.
    EXPECT_EQ(expired, 1);
}

TEST_F(ShelfSceneViewChipsTest, ANewerChipUnderTheKeyReplacesTheOldAtOnceAndCancelsItsExpiry)
{
    auto scene = makeScene();
    auto card = scene->cards()[0];
    int firstExpired = 0;
    int secondExpired = 0;
    auto first = scene->makeChipVisual("👋", false);
    scene->presentVisual(0, card, first, 1.3, [&] { ++firstExpired; });
    // The first chip is due at 1.3, the second, arriving at 0.5, at 1.8. The later advance of 1.29
    // reaches 1.79, past the first deadline but still short of the second.
    time.advance(0.5);
    auto second = scene->makeChipVisual("🔥", false);
    scene->presentVisual(0, card, second, 1.3, [&] { ++secondExpired; });

    // The first leaves without fading; one chip under the key.
    EXPECT_EQ(first->superlayer(), nullptr);
    EXPECT_EQ(first->animation("out"), nullptr);
    EXPECT_EQ(card->chipWrappers().size(), 1u);
    EXPECT_EQ(hostedChip(*card, 0), second);

    // The second counts its lifetime from its own arrival.
    time.advance(1.29);
    EXPECT_EQ(secondExpired, 0);
    time.advance(0.01);
    EXPECT_EQ(secondExpired, 1);
    // Five more seconds leave room for a late expiry of the first chip, which has to stay
    // cancelled.
    time.advance(5);
    EXPECT_EQ(firstExpired, 0);
}

TEST_F(ShelfSceneViewChipsTest, AFadeThatEndsAfterItsChipWasReplacedRemovesNothing)
{
    auto scene = makeScene();
    auto card = scene->cards()[2];
    auto fading = scene->makeChipVisual("👋", false);
    scene->presentVisual(2, card, fading, 1.0);
    time.engine.evaluate(time.now());
    time.advance(1.0);
    ASSERT_NE(fading->animation("out"), nullptr);
    // The fade is under way but unfinished when the fresh chip takes over the key, so its
    // completion is still owed and runs during playAnimations.
    time.engine.evaluate(time.now());

    auto fresh = scene->makeChipVisual("✌️", false);
    // The lifetime of 3 outlasts the half second played below, so a missing chip could be blamed
    // only on the old fade.
    scene->presentVisual(2, card, fresh, 3.0);
    playAnimations(0.5);

    EXPECT_EQ(scene->incomingChips().at(2), fresh);
    EXPECT_EQ(hostedChip(*card, 2), fresh);
}

TEST_F(ShelfSceneViewChipsTest, DismissRemovesAtOnceAndOnlyTheTogetherCardReportsTheOverlay)
{
    auto scene = makeScene();
    // Each overlay sync reports the overlay's extent to the window.
    size_t syncs = 0;
    scene->onOverlayExtent = [&](const std::optional<vidar::ShelfSceneView::OverlayExtent>&) { ++syncs; };
    int expired = 0;
    scene->presentVisual(3, scene->cards()[3], scene->makeChipVisual("👋", false), 1.3, [&] { ++expired; });
    EXPECT_EQ(syncs, 0u);
    scene->dismissIncoming(3);
    EXPECT_EQ(scene->incomingChips().count(3), 0u);
    EXPECT_TRUE(scene->cards()[3]->chipWrappers().empty());
    // Two seconds outlast the lifetime of 1.3, which shows that dismissing also cancels the expiry
    // callback.
    time.advance(2);
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(syncs, 0u);

    // A key without a chip is left as it was.
    scene->dismissIncoming(3);
    EXPECT_EQ(syncs, 0u);

    scene->together()->show({ 1, 5 }, false);
    // The key stays the friend's slot although the host is now the shared card. Hosting and
    // removing the chip each sync the overlay once, hence counts of 1 and then 2.
    scene->presentVisual(1, scene->together(), scene->makeChipVisual("👋", true), 6);
    EXPECT_TRUE(scene->together()->calls().contains("hostChip(1)"));
    EXPECT_EQ(syncs, 1u);
    scene->dismissIncoming(1);
    EXPECT_TRUE(scene->together()->calls().contains("removeChip(1)"));
    EXPECT_EQ(syncs, 2u);
}

TEST_F(ShelfSceneViewChipsTest, ChipVisualIsADiscWithATailAndTheEmojiAtScaleTwoOutsideAWindow)
{
    auto scene = makeScene();
    struct Case {
        bool mine;
        kit::Color fill;
    };
    const Case cases[] = {
        { true, kit::Color::fromRGB255(255, 179, 122, 0.95) },
        { false, kit::Color::fromRGB255(244, 244, 247, 0.97) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mine);
        auto chip = scene->makeChipVisual("🔥", c.mine);
        EXPECT_EQ(chip->bounds(), (kit::Rect { 0, 0, 34, 34 }));
        // The count is asserted first because the layers are then taken by index: disc, tail,
        // emoji.
        ASSERT_EQ(chip->sublayers().size(), 3u);
        auto disc = std::dynamic_pointer_cast<kit::ShapeLayer>(chip->sublayers()[0]);
        auto tail = std::dynamic_pointer_cast<kit::ShapeLayer>(chip->sublayers()[1]);
        const auto& emoji = chip->sublayers()[2];
        ASSERT_TRUE(disc && tail);
        EXPECT_EQ(disc->fillColor(), c.fill);
        EXPECT_EQ(tail->fillColor(), c.fill);
        EXPECT_DOUBLE_EQ(disc->shadowOpacity(), 0.28);
        // The tail reaches below the disc.
        EXPECT_LT(tail->path()->bounds().minY(), 0);
        // Centred across at 34 / 2 = 17 and one point above the middle; y grows upwards here, as
        // the tail's negative minY shows.
        EXPECT_EQ(emoji->position(), (kit::Point { 17, 18 }));
        EXPECT_DOUBLE_EQ(emoji->contentsScale(), 2);
        ASSERT_TRUE(emoji->contents());
        // 34 points at scale 2 make 68 pixels.
        EXPECT_EQ(emoji->contents()->width(), 68);
    }
}

// The calm portrait of a fresh head of a preset, framed on the 64-point face square at (8, 34) and
// drawn into 44 points at scale 2.
kit::Image referenceToken(const vidar::RigPreset& preset)
{
    auto rig = vidar::KawaiiRig::create(preset, vidar::RigStyle::kawaii);
    rig->settleForPortrait(10);
    {
        // The braces end this transaction, and so settle the head's frame, before the rig is
        // advanced.
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        rig->rootLayer()->setAnchorPoint({ 0, 0 });
        rig->rootLayer()->setFrame({ 0, 0, 80, 100 });
    }
    rig->advance(0.05);
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    auto frame = kit::Layer::create();
    frame->setAnchorPoint({ 0, 0 });
    // Bounds that start at (8, 34) crop the 80 by 100 head to x 8 to 72 and y 34 to 98.
    frame->setBounds({ 8, 34, 64, 64 });
    frame->addSublayer(rig->rootLayer());
    // The scale is 2 * 44 / 64 = 1.375, and 64 * 1.375 gives the 88 pixels the tests expect.
    auto image = kit::renderToImage(*frame, { 64, 64 }, 2 * 44.0 / 64);
    return image ? *image : kit::Image();
}

// Walks the size of the first image, so the second must be at least as large. The four channel
// differences are summed per pixel: 0.02 on three channels makes 0.06 and counts, 0.01 on all four
// makes 0.04 and does not.
int differingPixels(const kit::Image& a, const kit::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.colorAt(x, y);
            const auto q = b.colorAt(x, y);
            if (std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue)
                    + std::abs(p.alpha - q.alpha)
                > 0.05)
                ++differing;
        }
    }
    return differing;
}

TEST_F(ShelfSceneViewChipsTest, ATokenIsTheFaceSquareOfACalmHead)
{
    auto scene = makeScene();
    const auto token = scene->candidateToken(3);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->width(), 88);
    EXPECT_EQ(token->height(), 88);
    const auto reference = referenceToken(vidar::RigPreset::variation(3));
    // A failed render comes back as a default image, so the size is checked before any pixels are
    // compared.
    ASSERT_EQ(reference.width(), 88);
    // Integer division of 7744 pixels: fewer than 77 may differ for the same look, while another
    // look must differ in more than 387.
    EXPECT_LT(differingPixels(*token, reference), 88 * 88 / 100);
    // The face square, not the whole head: the face fills the token's centre.
    EXPECT_GT(token->colorAt(44, 44).alpha, 0.9);
    // Another look gives another portrait.
    EXPECT_GT(differingPixels(*token, referenceToken(vidar::RigPreset::variation(4))), 88 * 88 / 20);

    const auto again = scene->candidateToken(3);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(differingPixels(*token, *again), 0);

    // The flag is set before a second scene is made; a scene with vector heads has no portrait to
    // offer.
    heads.vectorHeads = true;
    auto vectorScene = makeScene();
    EXPECT_FALSE(vectorScene->candidateToken(3).has_value());
}

TEST_F(ShelfSceneViewChipsTest, AFriendsTokenIsTheirHeadMadeOnceAndNoneWithoutAHead)
{
    auto scene = makeScene();
    EXPECT_FALSE(scene->headToken(-1).has_value());
    // A slot without a look of its own: the slot's default head.
    const auto token = scene->headToken(1);
    ASSERT_TRUE(token.has_value());
    EXPECT_LT(differingPixels(*token, referenceToken(vidar::RigPreset::slot(1))), 88 * 88 / 100);
    EXPECT_GT(differingPixels(*token, referenceToken(vidar::RigPreset::slot(2))), 88 * 88 / 20);
    // Made once and kept: asking again gives the same portrait.
    const auto again = scene->headToken(1);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(differingPixels(*token, *again), 0);

    heads.vectorHeads = true;
    auto vectorScene = makeScene();
    EXPECT_FALSE(vectorScene->headToken(1).has_value());
}

} // namespace

/*
 * Drives a TogetherCardView with puppet heads that record what they are told, so that layout,
 * hover, taps and head replacement can be checked as plain numbers. The card gets its heads from a
 * factory; show, join, leave and hide then decide which of them are placed. Most tests share a
 * fixture with the puppets and a test clock, and the last two build a card with other heads. Time
 * is stepped by hand in two ways: the clock for fades and pulses, the card's advance() for hover
 * and slide. A test that needs a fade's end must step past it first.
 */
#include "together/TogetherCardView.h"

#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/OwnerAppearance.h"
#include "rig/KawaiiRig.h"
#include "support/AnimationTime.h"
#include "together/TogetherPuppet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace vidar;
using test::TogetherPuppet;

// A card for a five-slot shelf whose heads are recording puppets (index 5 is the owner).
class TogetherCardViewTest : public test::AnimationTimeTest {
protected:
    TogetherCardViewTest()
    {
        // The factory keeps its own reference to each puppet, so a test can read the record of a
        // head that the card knows only as a HeadPuppet.
        card = TogetherCardView::create(5, [this](int64_t index) -> std::shared_ptr<HeadPuppet> {
            asked.push_back(index);
            auto head = std::make_shared<TogetherPuppet>();
            puppets.push_back(head);
            return head;
        });
    }

    // The member index doubles as the position in puppets, which holds only because the factory is
    // called in ascending order from 0. Nothing checks the range: pass 0 to 5. A head brought in
    // later by refreshRig is not in puppets, so a test has to hold on to it itself.
    TogetherPuppet& head(int64_t index) { return *puppets[static_cast<size_t>(index)]; }
    const kit::Layer& root(int64_t index) { return *puppets[static_cast<size_t>(index)]->rootLayer(); }
    // A pulse is recognised by its layer's name among the container's direct sublayers, so it
    // counts until it is taken out of the tree.
    size_t pulses() const
    {
        const auto& layers = card->containerLayer()->sublayers();
        return static_cast<size_t>(std::ranges::count_if(
            layers, [](const auto& layer) { return layer->name() == "together.pulse"; }));
    }
    // The clock moves first and the engine is evaluated at the new time; the other way round, an
    // animation ending within this step would still be running on return.
    void frame(double seconds)
    {
        time.advance(seconds);
        time.engine.evaluate(time.now());
    }

    std::vector<int64_t> asked;
    std::vector<std::shared_ptr<TogetherPuppet>> puppets;
    // Declared last and so destroyed first: the factory given to the card captures this and writes
    // to the two vectors above.
    std::shared_ptr<TogetherCardView> card;
};

TEST_F(TogetherCardViewTest, MakesEveryHeadOnceAndStartsHiddenAndEmpty)
{
    EXPECT_EQ(asked, (std::vector<int64_t> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_TRUE(card->isHidden());
    EXPECT_TRUE(card->members().empty());
    EXPECT_EQ(card->frame().size, (kit::Size { 150, 112 }));
    for (int64_t i = 0; i <= 5; ++i)
        EXPECT_TRUE(root(i).isHidden());
    EXPECT_EQ(card->chromeLayers().size(), 4u);

    // Other members after a full fade: the count staying at six shows that heads are reused, not
    // built per show.
    card->show({ 5, 2 }, false);
    card->hide();
    frame(0.3);
    card->show({ 1, 3, 4 }, false);
    EXPECT_EQ(asked.size(), 6u);
}

TEST_F(TogetherCardViewTest, SizesAndPlacesTheHeadsPerMemberCount)
{
    struct Case {
        std::vector<int64_t> members;
        double width;
        double scale;
        std::vector<double> xs;
        std::vector<bool> mirrored;
    };
    // Heads are evenly spaced between equal margins. Four members in 214 points start at 35.6 and
    // end at 214 - 35.6 = 178.4, which leaves 142.8 / 3 = 47.6 between neighbours. Those past the
    // middle are mirrored; with an odd count the middle head is not.
    const Case cases[] = {
        { { 2 }, 150, 0.86, { 75 }, { false } },
        { { 5, 2 }, 150, 0.86, { 45, 105 }, { false, true } },
        { { 0, 1, 2 }, 186, 0.8, { 38, 93, 148 }, { false, false, true } },
        { { 0, 1, 2, 3 }, 214, 0.74, { 35.6, 83.2, 130.8, 178.4 }, { false, false, true, true } },
        { { 0, 1, 2, 3, 4 }, 238, 0.68, { 33.2, 76.1, 119, 161.9, 204.8 },
            { false, false, false, true, true } },
    };
    // The cases share one card and do not hide it in between, so each show must also put away the
    // heads of the case before: 5 is placed in the second case and has to be hidden in the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members.size());
        card->show(c.members, false);
        EXPECT_EQ(card->frame().size, (kit::Size { c.width, 112 }));
        ASSERT_EQ(card->activeRigs().size(), c.members.size());
        for (size_t i = 0; i < c.members.size(); ++i) {
            const auto& layer = root(c.members[i]);
            EXPECT_FALSE(layer.isHidden());
            EXPECT_NEAR(layer.frame().midX(), c.xs[i], 1e-9);
            // Mirroring is a negative horizontal scale with the vertical one unchanged: -0.86 and
            // 0.86 for the second head of a pair.
            EXPECT_NEAR(layer.transform().m11, c.mirrored[i] ? -c.scale : c.scale, 1e-9);
            EXPECT_NEAR(layer.transform().m22, c.scale, 1e-9);
            EXPECT_EQ(head(c.members[i]).mirrored, c.mirrored[i]);
        }
        for (int64_t other = 0; other <= 5; ++other) {
            if (std::ranges::find(c.members, other) == c.members.end()) {
                EXPECT_TRUE(root(other).isHidden());
            }
        }
    }
}

TEST_F(TogetherCardViewTest, TheCompactFormIsNarrowWithSmallHeadsAndNoCounter)
{
    // The occupancy has no layer in the compact form but is remembered: setForm(false) below
    // brings up "3/5" without being given it again.
    card->show({ 0, 1, 2 }, true, TogetherCardView::Occupancy { .count = 3, .cap = 5 });
    EXPECT_EQ(card->frame().size, (kit::Size { 92, 112 }));
    EXPECT_NEAR(root(0).transform().m22, 0.6, 1e-9);
    EXPECT_EQ(card->occupancyLayer(), nullptr);

    card->setForm(false);
    EXPECT_EQ(card->frame().size, (kit::Size { 186, 112 }));
    EXPECT_NEAR(root(0).transform().m22, 0.8, 1e-9);
    ASSERT_NE(card->occupancyLayer(), nullptr);
    EXPECT_EQ(card->occupancyLayer()->string(), "3/5");
    // The far edges stay 10 points inside the card: 150 + 26 = 186 - 10 and 90 + 12 = 112 - 10.
    EXPECT_EQ(card->occupancyLayer()->frame(), (kit::Rect { 150, 90, 26, 12 }));
    EXPECT_EQ(card->occupancyLayer()->zPosition(), 55);
}

TEST_F(TogetherCardViewTest, JoinAndLeaveKeepTheCounterWithoutANewOneAndPulse)
{
    card->show({ 0, 1, 2 }, false, TogetherCardView::Occupancy { .count = 3, .cap = 5 });
    // With no occupancy passed the counter stays at "3/5" although four heads now show. It repeats
    // what the caller last gave and is not derived from the members.
    card->join(3, std::nullopt, [](HeadPuppet& head, int64_t) { head.set(VitalMode::awake(1.0)); });
    EXPECT_EQ(card->members(), (std::vector<int64_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(card->frame().size.width, 214);
    EXPECT_NEAR(root(0).frame().midX(), 35.6, 1e-9);
    EXPECT_EQ(card->occupancyLayer()->string(), "3/5");
    EXPECT_EQ(head(3).modes.size(), 1u);
    EXPECT_EQ(head(3).eyeHolds, (std::vector<double> { 1.8 }));
    EXPECT_NE(root(3).animation("join"), nullptr);
    EXPECT_EQ(pulses(), 1u);

    // Here too the given number wins: "4/5" with three members left (0, 2 and 3), while the width
    // follows the members.
    card->leave(1, TogetherCardView::Occupancy { .count = 4, .cap = 5 });
    EXPECT_TRUE(root(1).isHidden());
    EXPECT_EQ(card->frame().size.width, 186);
    EXPECT_EQ(card->occupancyLayer()->string(), "4/5");
    EXPECT_EQ(pulses(), 2u);
    // The pulse's flash is gone once it has faded.
    frame(0.6);
    EXPECT_EQ(pulses(), 0u);
}

TEST_F(TogetherCardViewTest, JoinChangesNothingWhenItCannot)
{
    struct Case {
        const char* name;
        std::vector<int64_t> shown;
        int64_t joining;
    };
    // In the last case 5 is a valid index with a head of its own, so the join is refused because
    // five are already shown.
    const Case cases[] = { { "empty card", {}, 1 }, { "already a member", { 0, 1 }, 1 },
        { "five shown", { 0, 1, 2, 3, 4 }, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card->hide();
        frame(0.3);
        if (!c.shown.empty())
            card->show(c.shown, false);
        // Counted after the show, so that only a pulse from the join itself could make a
        // difference.
        const size_t before = pulses();
        card->join(c.joining, std::nullopt, {});
        EXPECT_EQ(card->members(), c.shown);
        EXPECT_EQ(pulses(), before);
    }
}

TEST_F(TogetherCardViewTest, DressesEachHeadAndSkipsMembersWithoutOne)
{
    std::vector<int64_t> dressed;
    // -1 and 9 lie outside the heads 0 to 5. They are not dressed, yet each still takes up a place
    // in the row.
    card->show(
        { -1, 2, 9, 5 }, false, std::nullopt, [&](HeadPuppet&, int64_t index) { dressed.push_back(index); });
    EXPECT_EQ(dressed, (std::vector<int64_t> { 2, 5 }));
    EXPECT_EQ(head(2).eyeHolds, (std::vector<double> { 1.8 }));
    // The gaps keep their positions: four members, the heads at positions 1 and 3.
    EXPECT_EQ(card->frame().size.width, 214);
    EXPECT_NEAR(root(2).frame().midX(), 83.2, 1e-9);
    EXPECT_NEAR(root(5).frame().midX(), 178.4, 1e-9);
    EXPECT_EQ(card->activeRigs().size(), 2u);

    // 9 has no head at all and 3 has one that is not shown; only 2 may react.
    card->react(9);
    card->react(3);
    card->react(2);
    card->play(PingGesture::wave, 5);
    EXPECT_EQ(head(2).reactions, 1);
    EXPECT_EQ(head(3).reactions, 0);
    EXPECT_EQ(head(5).played, (std::vector<PingGesture> { PingGesture::wave }));
}

TEST_F(TogetherCardViewTest, RisesIntoViewAndAShowDuringTheFadeKeepsItVisible)
{
    card->show({ 5, 1 }, false);
    EXPECT_FALSE(card->isHidden());
    ASSERT_NE(card->containerLayer()->animation("rise"), nullptr);
    EXPECT_DOUBLE_EQ(card->containerLayer()->animation("rise")->duration, 0.34);

    // The members go at once, while the view stays visible for the fade. The 0.3 s after the new
    // show outlasts that fade, so an ending still pending from it would hide the new heads.
    card->hide();
    EXPECT_TRUE(card->members().empty());
    EXPECT_NE(card->layer()->animation("fade"), nullptr);
    frame(0.1);
    card->show({ 2, 3 }, false);
    frame(0.3);
    EXPECT_FALSE(card->isHidden());
    EXPECT_EQ(card->layer()->animation("fade"), nullptr);
    EXPECT_EQ(card->layer()->opacity(), 1);
    EXPECT_FALSE(root(2).isHidden());

    card->hide();
    // Brackets the fade's length: still visible 0.1 s after hide(), hidden by 0.25 s. The opacity
    // is then back at 1, ready for the next show.
    frame(0.1);
    EXPECT_FALSE(card->isHidden());
    frame(0.15);
    EXPECT_TRUE(card->isHidden());
    EXPECT_TRUE(root(2).isHidden());
    EXPECT_EQ(card->layer()->opacity(), 1);
}

TEST_F(TogetherCardViewTest, HidingDropsChipsChatAndCounter)
{
    card->show({ 5, 1 }, false, TogetherCardView::Occupancy { .count = 2, .cap = 5 });
    auto chip = kit::Layer::create();
    chip->setBounds({ 0, 0, 34, 34 });
    card->hostChip(chip, 1);
    auto column = kit::Layer::create();
    column->setBounds({ 0, 0, 120, 40 });
    card->hostChatColumn(column);
    ASSERT_TRUE(card->overlayRectInView());
    // A copy of the handle keeps the wrapper alive for the superlayer check once the card has let
    // go of it. No frame follows hide(), so the overlays must go immediately and not with the
    // fade.
    const auto wrapper = card->chipWrappers().at(1);
    card->hide();
    EXPECT_TRUE(card->chipWrappers().empty());
    EXPECT_EQ(card->chatWrapper(), nullptr);
    EXPECT_EQ(card->occupancyLayer(), nullptr);
    EXPECT_FALSE(card->overlayRectInView());
    EXPECT_EQ(wrapper->superlayer(), nullptr);
}

TEST_F(TogetherCardViewTest, ChipsFloatAboveTheChatColumn)
{
    card->show({ 5, 1 }, false);
    auto column = kit::Layer::create();
    column->setBounds({ 0, 0, 120, 40 });
    card->hostChatColumn(column);
    auto chip = kit::Layer::create();
    chip->setBounds({ 0, 0, 34, 34 });
    card->hostChip(chip, 1);
    const auto& wrapper = *card->chipWrappers().at(1);
    // Above the 112-point card, 54 is the 8-point gap, the column's height of 40 and 6 more
    // between column and chip; 17 is half the chip.
    EXPECT_EQ(wrapper.position(), (kit::Point { 105, 112 + 54 + 17 }));
    EXPECT_EQ(wrapper.zPosition(), 70);
    EXPECT_EQ(card->chatWrapper()->position(), (kit::Point { 75, 112 + 8 + 20 }));
    EXPECT_EQ(card->chatWrapper()->zPosition(), 68);
    // The union of both overlays: the column covers x 15 to 135 and y 120 to 160, the chip x 88 to
    // 122 and y 166 to 200.
    EXPECT_EQ(card->overlayRectInView(), (kit::Rect { 15, 120, 120, 80 }));

    card->hostChatColumn(nullptr);
    // Without the column the chip drops to the 8-point gap. The reference to the wrapper must not
    // be used after removeChip below.
    EXPECT_EQ(wrapper.position(), (kit::Point { 105, 112 + 8 + 17 }));
    card->removeChip(1);
    EXPECT_TRUE(card->chipWrappers().empty());
    EXPECT_FALSE(card->overlayRectInView());
}

TEST_F(TogetherCardViewTest, EasesHoverAndSlideAndCountersTheScaleOnOverlays)
{
    card->show({ 5, 1 }, false);
    auto chip = kit::Layer::create();
    chip->setBounds({ 0, 0, 34, 34 });
    card->hostChip(chip, 5);
    card->hoverTarget = 1;
    card->slideTarget = 30;
    card->advance(0.05);
    // One step of 0.05 s covers half the way for both values: 0 to 0.5 of 1, and 0 to 15 of 30.
    EXPECT_DOUBLE_EQ(card->hover(), 0.5);
    EXPECT_DOUBLE_EQ(card->slide(), 15);
    EXPECT_TRUE(card->isLifted());
    EXPECT_EQ(card->layer()->zPosition(), 100);
    EXPECT_EQ(head(1).steps, (std::vector<double> { 0.05 }));

    for (int i = 0; i < 60; ++i)
        card->advance(0.1);
    // At full hover the 150-point card grows by 61.088 points, about 1.407 times. The chip sits
    // inside the scaled container, so its wrapper takes the inverse, about 0.711, and keeps its
    // size on screen.
    const double scale = 1 + 61.088 / 150;
    EXPECT_NEAR(card->containerLayer()->transform().m11, scale, 1e-9);
    EXPECT_NEAR(card->containerLayer()->transform().m41, 30, 1e-6);
    EXPECT_NEAR(card->chipWrappers().at(5)->transform().m11, 1 / scale, 1e-9);

    card->hoverTarget = 0;
    for (int i = 0; i < 60; ++i)
        card->advance(0.1);
    EXPECT_FALSE(card->isLifted());
    EXPECT_EQ(card->layer()->zPosition(), 0);
}

TEST_F(TogetherCardViewTest, AnEmptyCardDoesNotStep)
{
    // With no members neither a step nor a change of form takes effect; show() brings the form
    // along.
    card->hoverTarget = 1;
    card->advance(0.1);
    EXPECT_EQ(card->hover(), 0);
    card->setForm(true);
    EXPECT_FALSE(card->isCompact());
}

TEST_F(TogetherCardViewTest, TheNearestHeadIsTappedWithinTwoPoints)
{
    kit::HeadlessWindowHost host { { 400, 300 } };
    host.contentView().addSubview(card);
    card->setFrameOrigin({ 100, 100 });
    card->show({ 5, 1, 2 }, true);
    std::vector<int64_t> taps;
    card->onTap = [&](int64_t member) { taps.push_back(member); };

    // The compact card spaces its heads for tapping like the full one (inset 38 in 92 points).
    host.click({ 100 + 10, 150 });
    // For tapping, the heads are at 38, 46 and 54. A click at 50 is 4 points from both 1 and 2,
    // and the earlier member wins.
    host.click({ 100 + 50, 150 });
    // The release may lie up to two points outside the card: 93 is one past the 92-point width and
    // counts, 95 is three past and does not.
    host.mouseDown({ 100 + 80, 150 });
    host.mouseUp({ 100 + 93, 150 });
    host.mouseDown({ 100 + 80, 150 });
    host.mouseUp({ 100 + 95, 150 });
    EXPECT_EQ(taps, (std::vector<int64_t> { 5, 1, 2 }));
    EXPECT_EQ(card->participant(46), 1);
    EXPECT_EQ(card->participant(0), 5);
}

TEST_F(TogetherCardViewTest, ALookChangeForOneOfAPairWaitsUntilThePairEnds)
{
    card->show({ 5, 1 }, false);
    // Holding the old head keeps it alive after the swap, so its layer can be seen to have left
    // the tree.
    const auto before = card->rigs()[1];
    auto replacement = std::make_shared<TogetherPuppet>();
    card->refreshRig(1, std::nullopt, [&] { return replacement; });
    EXPECT_EQ(card->rigs()[1], before);
    EXPECT_EQ(card->pendingRefreshes(), (std::vector<int64_t> { 1 }));

    card->hide();
    frame(0.3);
    EXPECT_EQ(card->rigs()[1], replacement);
    EXPECT_TRUE(card->pendingRefreshes().empty());
    EXPECT_EQ(replacement->rootLayer()->superlayer(), card->containerLayer().get());
    EXPECT_EQ(before->rootLayer()->superlayer(), nullptr);

    // Outside a pair the head is replaced at once and stays hidden until the next placement.
    card->show({ 1, 2, 3 }, false);
    auto third = std::make_shared<TogetherPuppet>();
    card->refreshRig(2, std::nullopt, [&] { return third; });
    EXPECT_EQ(card->rigs()[2], third);
    EXPECT_TRUE(third->rootLayer()->isHidden());
    // Leaving places the remaining members anew, which is what makes the replaced head visible.
    card->leave(3, std::nullopt);
    EXPECT_FALSE(third->rootLayer()->isHidden());

    // A pair member who leaves takes the waiting head.
    card->show({ 1, 2 }, false);
    auto fourth = std::make_shared<TogetherPuppet>();
    card->refreshRig(2, std::nullopt, [&] { return fourth; });
    EXPECT_EQ(card->rigs()[2], third);
    // A third member ends the pair, so the head waiting for 2 goes in now.
    card->join(4, std::nullopt, {});
    EXPECT_EQ(card->rigs()[2], fourth);
    card->refreshRig(99, std::nullopt, [&] { return fourth; });
}

TEST(TogetherCardKawaii, ALookOfTheSameStyleIsAppliedInPlaceEvenInAPair)
{
    test::AnimationTime time;
    auto card = TogetherCardView::create(5, [](int64_t index) -> std::shared_ptr<HeadPuppet> {
        return KawaiiRig::create(RigPreset::slot(index), RigStyle::kawaii);
    });
    card->show({ 5, 1 }, false);
    const auto before = card->rigs()[1];
    auto look = OwnerAppearance::default_();
    look.hairStyle = 3;
    bool built = false;
    // The builder only sets a flag and returns no head: the look must reach the existing rig
    // without it being called.
    card->refreshRig(1, look, [&] {
        built = true;
        return std::shared_ptr<HeadPuppet>();
    });
    EXPECT_FALSE(built);
    EXPECT_EQ(card->rigs()[1], before);
    EXPECT_EQ(dynamic_cast<KawaiiRig&>(*before).preset(), look.preset());
}

TEST(TogetherCardVectorHeads, ShowsOnlyItsChrome)
{
    test::AnimationTime time;
    // A factory may return null for every index. The card then keeps empty slots, and react, play
    // and refreshRig have to cope with them.
    auto card = TogetherCardView::create(5, [](int64_t) { return std::shared_ptr<HeadPuppet>(); });
    card->show({ 5, 1 }, false, TogetherCardView::Occupancy { .count = 2, .cap = 5 });
    EXPECT_TRUE(card->activeRigs().empty());
    EXPECT_NE(card->occupancyLayer(), nullptr);
    card->react(1);
    card->play(PingGesture::wave, 5);
    card->refreshRig(1, std::nullopt, [] { return std::shared_ptr<HeadPuppet>(); });
    EXPECT_FALSE(card->rigs()[1]);
}

} // namespace

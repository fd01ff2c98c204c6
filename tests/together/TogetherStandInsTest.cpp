/*
 * Checks the together card, its end pill and its hub through the state they expose and the calls
 * they log. A card is built with a factory for heads, and show() decides which members get one;
 * react(), play() and setForm() then act on what was shown. Several tests look for the absence of
 * a log entry, since a call that has nothing to act on is expected to leave no record.
 */
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;

TEST(TogetherCardStandIn, AsksItsFactoryForTheMembersHeadsOnly)
{
    std::vector<int64_t> asked;
    auto card = TogetherCardView::create(5, [&](int64_t index) -> std::shared_ptr<HeadPuppet> {
        asked.push_back(index);
        return KawaiiRig::create(RigPreset::slot(index), RigStyle::kawaii);
    });
    EXPECT_TRUE(card->members().empty());
    // A card created with 5 has slots 0 to 5, so a member's index is also its place in rigs(). The
    // slots exist before the first show(), and the factory fills them later.
    EXPECT_EQ(card->rigs().size(), 6u);
    card->show({ 5, 2 }, false);
    EXPECT_EQ(asked, (std::vector<int64_t> { 5, 2 }));
    EXPECT_EQ(card->members(), (std::vector<int64_t> { 5, 2 }));
    EXPECT_TRUE(card->rigs()[5]);
    EXPECT_TRUE(card->rigs()[2]);
    EXPECT_FALSE(card->rigs()[0]);
    EXPECT_EQ(card->activeRigs().size(), 2u);
}

TEST(TogetherCardStandIn, OnlyAMembersHeadReactsOrPlaysAGesture)
{
    auto card = TogetherCardView::create(5, [](int64_t index) -> std::shared_ptr<HeadPuppet> {
        return KawaiiRig::create(RigPreset::slot(index), RigStyle::kawaii);
    });
    card->show({ 1, 5 }, false);
    // Index 3 is a valid slot but was not shown, so both calls must be dropped without a log
    // entry.
    card->react(3);
    card->play(PingGesture::wave, 3);
    EXPECT_FALSE(card->calls().contains("react(3)"));
    EXPECT_FALSE(card->calls().contains("play(wave, 3)"));

    card->play(PingGesture::wave, 1);
    EXPECT_TRUE(card->calls().contains("play(wave, 1)"));
    EXPECT_TRUE(dynamic_cast<KawaiiRig&>(*card->rigs()[1]).isPlayingGesture());
    card->react(5);
    EXPECT_TRUE(card->calls().contains("react(5)"));
    // A reaction counts as a gesture in the rig too, so the same query covers react() and play().
    EXPECT_TRUE(dynamic_cast<KawaiiRig&>(*card->rigs()[5]).isPlayingGesture());
}

TEST(TogetherCardStandIn, TakesTheRoomWidthOrASingleCardsWidth)
{
    // The widths depend on the number of members, so the card can be measured without a factory
    // for heads.
    auto card = TogetherCardView::create(5, nullptr);
    card->setForm(true);
    EXPECT_TRUE(card->calls().lines().empty());
    struct Case {
        std::vector<int64_t> members;
        double width;
    };
    // Added members widen the card by less and less: 36, 28, then 24.
    const Case cases[]
        = { { { 0, 1 }, 150 }, { { 0, 1, 2 }, 186 }, { { 0, 1, 2, 3 }, 214 }, { { 0, 1, 2, 3, 4 }, 238 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members.size());
        // From the second pass on the card arrives here compact, so show() must also bring back
        // the wide form.
        card->show(c.members, false);
        EXPECT_EQ(card->frame().size, (kit::Size { c.width, 112 }));
        card->setForm(true);
        EXPECT_EQ(card->frame().size, (kit::Size { 92, 112 }));
        EXPECT_TRUE(card->isCompact());
    }
}

TEST(TogetherStandIns, TheEndPillIsPlacedAsACardPanel)
{
    auto pill = TogetherEndButton::create();
    CardPanel& panel = *pill;
    EXPECT_FALSE(panel.isShown());
    panel.show({ 30, 148 });
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(pill->frame().origin, (kit::Point { 30, 148 }));
    pill->setHover(true);
    // Repeating the current hover state is no change, so the log keeps a single entry.
    pill->setHover(true);
    EXPECT_EQ(pill->calls().count("setHover(true)"), 1u);

    auto hub = TogetherHubView::create();
    hub->cancelCarry();
    EXPECT_FALSE(hub->carry());
    EXPECT_TRUE(hub->calls().lines().empty());
}

} // namespace

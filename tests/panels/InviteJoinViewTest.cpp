/*
 * Checks an invitation card that goes through a fixed life: it is created hidden, configure fills
 * in the name, the hint and an animated head, show fades it in and makes the head wave, and hide
 * puts it away with its error. Time reaches the head through advance, which moves it only while
 * the card is shown. Every test makes its own card, so none depends on another. The card reports
 * button clicks through callbacks and leaves the decision to its owner, so the tests also check
 * that it stays up after a click.
 */
#include "panels/InviteJoinView.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "panels/OnboardingButton.h"
#include "rig/KawaiiRig.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <string>

namespace invite_join_view_test {

using vidar::InviteJoinView;
using vidar::OnboardingButton;
using vidar::OwnerAppearance;

class InviteJoinViewTest : public test::AnimationTimeTest { };

// Joins whole pieces, so an emoji made of several code points stays one character in each copy.
std::string repeat(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

OwnerAppearance look(const std::string& style)
{
    // Takes a copy, so changing the style does not touch the shared presets. The cases that use it
    // differ in the style string alone. The list must hold at least three presets.
    OwnerAppearance appearance = vidar::HeadPresets::all()[2];
    appearance.styleRaw = style;
    return appearance;
}

TEST_F(InviteJoinViewTest, IsBuiltHiddenWithTwoTilesAndItsButtons)
{
    auto card = InviteJoinView::create();
    EXPECT_TRUE(card->isHidden());
    EXPECT_FALSE(card->isShown());
    // The head is made by configure, so a new card has no rig and its tile is empty.
    EXPECT_FALSE(card->rig());
    EXPECT_EQ(card->frame(), (kit::Rect { 0, 0, 340, 268 }));
    EXPECT_EQ(card->layer()->cornerRadius(), 20);
    EXPECT_EQ(card->layer()->backgroundColor(), kit::Color::fromRGB255(20, 20, 26, 0.98));

    EXPECT_EQ(card->headBox()->frame(), (kit::Rect { 84, 136, 72, 92 }));
    EXPECT_TRUE(card->headBox()->masksToBounds());
    EXPECT_EQ(card->headBox()->backgroundColor(), kit::Color::fromRGB255(30, 30, 37));
    EXPECT_TRUE(card->headBox()->sublayers().empty());
    // The two tiles sit symmetrically in the 340-point card: 84 points before the first, 28
    // between them and 84 after the second.
    EXPECT_EQ(card->emptyBox()->frame(), (kit::Rect { 184, 136, 72, 92 }));
    EXPECT_EQ(card->emptyBox()->cornerRadius(), 16);
    ASSERT_EQ(card->emptyBox()->sublayers().size(), 1u);
    // The cast gives null for any other kind of layer, and the assertion after it guards the reads
    // of the dash settings.
    const auto* dashes = dynamic_cast<const kit::ShapeLayer*>(card->emptyBox()->sublayers()[0].get());
    ASSERT_NE(dashes, nullptr);
    EXPECT_EQ(dashes->lineDashPattern(), (std::vector<double> { 5, 4 }));
    EXPECT_EQ(dashes->lineWidth(), 1.5);
    EXPECT_EQ(dashes->strokeColor(), kit::Color::white(0.22));
    EXPECT_FALSE(dashes->fillColor());
    // The path lies 1 point inside the 72 by 92 tile. Half of the 1.5-point line falls outside the
    // path, so its outer edge stays 0.25 points within the tile.
    EXPECT_EQ(dashes->path()->bounds(), (kit::Rect { 1, 1, 70, 90 }));

    EXPECT_EQ(card->title()->frame(), (kit::Rect { 12, 96, 316, 40 }));
    EXPECT_EQ(card->title()->maximumNumberOfLines(), 2);
    EXPECT_EQ(card->title()->lineBreakMode(), kit::LineBreakMode::truncatingTail);
    // This frame starts at y 72 while the join button reaches up to 87, so the two overlap by 15
    // points. It is the drawn text, not the frame, that has to stay clear of the button.
    EXPECT_EQ(card->hint()->frame(), (kit::Rect { 16, 72, 308, 30 }));
    EXPECT_EQ(card->hint()->lineBreakMode(), kit::LineBreakMode::wordWrapping);
    EXPECT_EQ(card->joinButton()->frame(), (kit::Rect { 70, 41, 200, 46 }));
    EXPECT_EQ(card->joinButton()->kind(), OnboardingButton::Kind::filled);
    EXPECT_EQ(card->joinButton()->title(), "Присоединиться");
    EXPECT_EQ(card->laterButton()->frame(), (kit::Rect { 110, 10, 120, 30 }));
    EXPECT_EQ(card->laterButton()->kind(), OnboardingButton::Kind::text);
    EXPECT_EQ(card->laterButton()->title(), "не сейчас");
    EXPECT_EQ(card->error()->frame(), (kit::Rect { 12, 96, 316, 16 }));
    EXPECT_TRUE(card->error()->isHidden());
}

TEST_F(InviteJoinViewTest, TheTitleCutsLongNamesAfterFifteenCharacters)
{
    struct Case {
        std::string name;
        std::string shown;
    };
    // A name of 16 characters is left whole, although longer ones are cut to 15: with the
    // ellipsis, 17 also becomes 16, so cutting at 16 would save no room. An empty name gets a
    // general word, but a single space counts as a name and is kept.
    const Case cases[] = {
        { "", "Друг" },
        { "Оля", "Оля" },
        { repeat("ж", 15), repeat("ж", 15) },
        { repeat("ж", 16), repeat("ж", 16) },
        { repeat("ж", 17), repeat("ж", 15) + "…" },
        { repeat("ж", 40), repeat("ж", 15) + "…" },
        // Characters, not bytes or scalars: an emoji with its modifiers is one.
        { repeat("👩🏽‍💻", 16), repeat("👩🏽‍💻", 16) },
        { repeat("👩🏽‍💻", 17), repeat("👩🏽‍💻", 15) + "…" },
        { repeat("e\u0301", 17), repeat("e\u0301", 15) + "…" },
        { " ", " " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = InviteJoinView::create();
        card->configure(c.name, look("kawaii"), "friends");
        // Checks the static helper and the title together, so the card cannot shorten a name by a
        // rule of its own.
        EXPECT_EQ(InviteJoinView::shownName(c.name), c.shown);
        EXPECT_EQ(card->title()->text(), c.shown + " зовёт тебя к себе на стол");
    }
}

TEST_F(InviteJoinViewTest, TheHintTellsWhereTheOwnerLands)
{
    struct Case {
        const char* scope;
        const char* hint;
    };
    // Only the exact lower-case word selects the first hint. Any other scope, the empty one
    // included, falls back to the second.
    const Case cases[] = {
        { "roster", "полка занята — ты попадёшь в список друзей" },
        { "friends", "вы встанете на полки друг у друга" },
        { "", "вы встанете на полки друг у друга" },
        { "ROSTER", "вы встанете на полки друг у друга" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        auto card = InviteJoinView::create();
        card->configure("Оля", look("kawaii"), c.scope);
        EXPECT_EQ(card->hint()->text(), c.hint);
    }
}

// The hint's line ends, descenders included, above the join button, which would otherwise cover them.
TEST_F(InviteJoinViewTest, TheHintIsDrawnWholeAboveTheJoinButton)
{
    for (const char* scope : { "roster", "friends" }) {
        SCOPED_TRACE(scope);
        auto card = InviteJoinView::create();
        card->configure("Оля", look("kawaii"), scope);
        const auto& hint = *card->hint();
        constexpr double scale = 2;
        // Draws the label's layer alone at two pixels per point, so nothing else on the card can
        // be mistaken for its text.
        auto image = kit::renderToImage(*hint.layer(), hint.frame().size, scale);
        ASSERT_TRUE(image);
        // The rows are scanned from the top, so the last one with ink is the lowest. The value -1
        // remains if nothing was drawn, which would otherwise pass for a hint well clear of the
        // button.
        int lowest = -1;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                // The small threshold skips pixels that are almost transparent at the edges of the
                // glyphs.
                if (image->colorAt(x, y).alpha > 0.02)
                    lowest = y;
            }
        }
        ASSERT_GE(lowest, 0) << "the hint draws nothing";
        // Turns an image row, counted from the top, into a height on the card. The hint's top is
        // at 102, so ink down to row 29 ends at 102 - 30 / 2 = 87, exactly the top of the button;
        // one row lower would fail.
        const double inkBottom = hint.frame().maxY() - (lowest + 1) / scale;
        EXPECT_GE(inkBottom, card->joinButton()->frame().maxY());
    }
}

TEST_F(InviteJoinViewTest, TheHeadIsDrawnInTheLooksStyleAndPlacedInItsTile)
{
    using Style = vidar::KawaiiRig::Style;
    struct Case {
        const char* style;
        Style drawn;
    };
    // Style names must match exactly. A capital letter, an unknown word and an empty string all
    // fall back to the first style instead of leaving the tile without a head.
    const Case cases[] = {
        { "kawaii", Style::kawaii },
        { "sticker", Style::sticker },
        { "hybrid", Style::hybrid },
        { "Sticker", Style::kawaii },
        { "neon", Style::kawaii },
        { "", Style::kawaii },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto card = InviteJoinView::create();
        card->configure("Оля", look(c.style), "friends");
        ASSERT_TRUE(card->rig());
        EXPECT_EQ(card->rig()->style(), c.drawn);
        EXPECT_EQ(card->rig()->preset(), look(c.style).preset());
        EXPECT_TRUE(card->rig()->mode().isAwake());
        const auto& root = *card->rig()->rootLayer();
        EXPECT_EQ(root.superlayer(), card->headBox().get());
        // Position refers to the centre of the layer, so these values belong together. Scaled by
        // 0.7, the 80 by 100 head measures 56 by 70 and covers x 8 to 64 and y 15 to 85 of the
        // tile, centred across and 4 points above the middle.
        EXPECT_EQ(root.anchorPoint(), (kit::Point { 0.5, 0.5 }));
        EXPECT_EQ(root.bounds(), (kit::Rect { 0, 0, 80, 100 }));
        EXPECT_EQ(root.position(), (kit::Point { 36, 50 }));
        EXPECT_EQ(root.transform(), kit::Transform3D::makeScale(0.7, 0.7, 1));
    }
}

TEST_F(InviteJoinViewTest, ConfiguringAgainLeavesOneHeadAndNeitherShowsNorTouchesTheError)
{
    auto card = InviteJoinView::create();
    card->configure("Оля", look("kawaii"), "friends");
    // A weak pointer, so that the test does not itself keep the first head alive and expired()
    // tells whether the card released it.
    std::weak_ptr<vidar::KawaiiRig> first = card->rig();
    card->show({ 0, 0 });
    card->showError("Ссылка устарела");
    card->hide();
    // Hiding cleared the first error, so it is set again on the hidden card. The new title on the
    // button gives configure something to reset, while the error must survive it.
    card->showError("Ссылка устарела");
    card->joinButton()->setTitle("…");

    card->configure("Дима", look("sticker"), "roster");
    EXPECT_TRUE(first.expired());
    // A second sublayer here would mean that the old head was still drawn under the new one.
    ASSERT_EQ(card->headBox()->sublayers().size(), 1u);
    EXPECT_EQ(card->headBox()->sublayers()[0], card->rig()->rootLayer());
    EXPECT_EQ(card->title()->text(), "Дима зовёт тебя к себе на стол");
    EXPECT_EQ(card->joinButton()->title(), "Присоединиться");
    EXPECT_FALSE(card->isShown());
    EXPECT_TRUE(card->isHidden());
    EXPECT_FALSE(card->error()->isHidden());
}

TEST_F(InviteJoinViewTest, ShowingFadesInAndWavesOnce)
{
    auto card = InviteJoinView::create();
    // Without a head there is nothing to wave.
    card->show({ 20, 30 });
    EXPECT_TRUE(card->isShown());
    card->hide();

    card->configure("Оля", look("kawaii"), "friends");
    ASSERT_FALSE(card->rig()->isGesturing());
    kit::Transaction::flush();
    card->show({ 20, 30 });
    EXPECT_TRUE(card->isShown());
    EXPECT_FALSE(card->isHidden());
    EXPECT_EQ(card->frame().origin, (kit::Point { 20, 30 }));
    EXPECT_EQ(card->alpha(), 1);
    const auto* fade = dynamic_cast<const kit::BasicAnimation*>(card->layer()->animation("opacity"));
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.18);
    // The fade starts from 0 although alpha already reads 1: the final value is set at once and
    // the animation only covers the way there.
    EXPECT_EQ(std::get<double>(*fade->fromValue), 0);
    EXPECT_TRUE(card->rig()->isGesturing());
    // The wave began directly, with no second one waiting behind it.
    EXPECT_EQ(card->rig()->queuedGestureCount(), 0u);
    // The wave plays out on the frame clock's steps and is not repeated.
    for (int i = 0; i < 200 && card->rig()->isGesturing(); ++i)
        card->advance(0.05);
    EXPECT_FALSE(card->rig()->isGesturing());
}

TEST_F(InviteJoinViewTest, TheHeadMovesOnlyWhileTheCardIsShown)
{
    auto card = InviteJoinView::create();
    card->configure("Оля", look("kawaii"), "friends");
    // A configured card that was never shown: its head does not move.
    card->rig()->play(vidar::PingGesture::wave);
    // The same 10 seconds that are enough to finish a wave on a shown card. The gesture still
    // being under way shows that advance left the head alone.
    for (int i = 0; i < 100; ++i)
        card->advance(0.1);
    EXPECT_TRUE(card->rig()->isGesturing());

    card->show({ 0, 0 });
    for (int i = 0; i < 200 && card->rig()->isGesturing(); ++i)
        card->advance(0.05);
    EXPECT_FALSE(card->rig()->isGesturing());

    card->hide();
    // Hiding must stop the head again, so a gesture started now has to stay unfinished however
    // often advance is called.
    card->rig()->play(vidar::PingGesture::peace);
    for (int i = 0; i < 100; ++i)
        card->advance(0.1);
    EXPECT_TRUE(card->rig()->isGesturing());
}

TEST_F(InviteJoinViewTest, AnErrorLastsUntilTheCardHides)
{
    auto card = InviteJoinView::create();
    card->configure("Оля", look("kawaii"), "friends");
    card->show({ 0, 0 });
    card->showError("Ссылка устарела");
    EXPECT_EQ(card->error()->text(), "Ссылка устарела");
    EXPECT_FALSE(card->error()->isHidden());
    card->hide();
    EXPECT_FALSE(card->isShown());
    EXPECT_TRUE(card->isHidden());
    // Hiding clears the error without any time passing, and showing the card again must not bring
    // it back.
    EXPECT_TRUE(card->error()->isHidden());
    card->show({ 0, 0 });
    EXPECT_TRUE(card->error()->isHidden());
    // Hiding a hidden card does nothing.
    card->hide();
    // Set after the card was hidden, so the next hide finds nothing to do and leaves the label as
    // it is.
    card->showError("x");
    card->hide();
    EXPECT_FALSE(card->error()->isHidden());
}

TEST_F(InviteJoinViewTest, TheButtonsRaiseTheirCallbacks)
{
    kit::HeadlessWindowHost host({ 400, 320 });
    auto card = InviteJoinView::create();
    host.contentView().addSubview(card);
    card->configure("Оля", look("kawaii"), "friends");
    card->show({ 30, 20 });
    int joins = 0;
    int dismissals = 0;
    card->onJoin = [&] { ++joins; };
    card->onDismiss = [&] { ++dismissals; };
    // Gives window coordinates, which the host's clicks need because the card sits at an offset
    // inside the content view.
    auto centre
        = [](const kit::View& view) { return view.convertRectToView(view.bounds(), nullptr).center(); };
    host.click(centre(*card->joinButton()));
    // A second click counts as well: the button does not switch itself off after the first.
    host.click(centre(*card->joinButton()));
    EXPECT_EQ(joins, 2);
    host.click(centre(*card->laterButton()));
    EXPECT_EQ(dismissals, 1);
    // The card decides nothing itself.
    EXPECT_TRUE(card->isShown());

    struct Case {
        const char* name;
        kit::Point point;
        const kit::View* view;
    };
    // These frames are in the card's own coordinates, which interactiveView takes, so the card's
    // offset in the window does not enter here.
    const kit::Rect join = card->joinButton()->frame();
    const kit::Rect later = card->laterButton()->frame();
    // The buttons answer a little beyond their frames. The later button ends at x 230, so 233.5
    // still finds it and 236 does not. The head claims no clicks, so the card returns null there.
    const Case cases[] = {
        { "join", join.center(), card->joinButton().get() },
        { "3.5 pt above join", { join.midX(), join.maxY() + 3.5 }, card->joinButton().get() },
        { "later", later.center(), card->laterButton().get() },
        { "3.5 pt right of later", { later.maxX() + 3.5, later.midY() }, card->laterButton().get() },
        { "6 pt right of later", { later.maxX() + 6, later.midY() }, nullptr },
        { "the head", { 120, 180 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(card->interactiveView(c.point), c.view);
    }
}

} // namespace invite_join_view_test

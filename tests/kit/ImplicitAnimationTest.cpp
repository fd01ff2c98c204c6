/*
 * Checks when a layer property change starts an animation by itself, with which duration and
 * curve, and what is shown meanwhile. A change sets the layer's own value at once, while the
 * presented value follows the clock that the tests move with frameAt. Transactions and view
 * animation groups supply the settings, inner ones overriding or inheriting from outer ones, and
 * report completion once the animations inside them have ended. Layers that back a view animate
 * only within a group.
 */
#include "AnimationSupport.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kit::BasicAnimation;
using kit::Color;
using kit::Layer;
using kit::Point;
using kit::Rect;
using kit::TimingFunction;
using kit::Transaction;
using kit::ViewAnimationGroup;

class ImplicitAnimations : public test::AnimationTest { };

// Gives null both when nothing runs under the key and when the animation there is not a
// BasicAnimation, so a result that is read without a check relies on the change having animated.
const BasicAnimation* implicitAnimation(const Layer& layer, std::string_view key)
{
    return dynamic_cast<const BasicAnimation*>(layer.animation(key));
}

TEST_F(ImplicitAnimations, ChangesOutsideATransactionAnimateWithTheDefaults)
{
    auto layer = shownLayer();
    layer->setOpacity(0.2);
    ASSERT_NE(implicitAnimation(*layer, "opacity"), nullptr);
    EXPECT_EQ(implicitAnimation(*layer, "opacity")->duration, 0.25);
    EXPECT_EQ(implicitAnimation(*layer, "opacity")->timingFunction, TimingFunction::standard());
    // The layer's own value is already the new one, while the presented value stays at the old one
    // until the clock moves.
    EXPECT_EQ(layer->opacity(), 0.2);
    EXPECT_EQ(layer->presentedOpacity(), 1.0);
    frameAt(0.125);
    // 0.125 is half of the 0.25 s default, where the standard curve has covered 0.802403 of the
    // way. The fade spans 1 - 0.2 = 0.8, so about 0.358 is shown.
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 1 - 0.8 * 0.802403, 1e-5));
    frameAt(0.25);
    EXPECT_EQ(layer->presentedOpacity(), 0.2);
    EXPECT_FALSE(layer->hasAnimations());
}

TEST_F(ImplicitAnimations, WhenChangesAnimate)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Layer>()> make;
        std::function<void(Layer&)> change;
        bool animates;
    };
    // The flush ends the turn in which the layer was made. Without it the layer would still count
    // as new and its changes would not animate, as in the case of a layer made this turn.
    auto shown = [] {
        auto layer = Layer::create();
        Transaction::flush();
        return layer;
    };
    auto setOpacity = [](Layer& layer) { layer.setOpacity(0.5); };
    const Case cases[] = {
        { "shown layer", shown, setOpacity, true },
        { "inside a transaction", shown,
            [](Layer& layer) {
                Transaction transaction;
                layer.setOpacity(0.5);
            },
            true },
        { "layer made this turn", [] { return Layer::create(); }, setOpacity, false },
        { "actions disabled", shown,
            [](Layer& layer) {
                Transaction transaction;
                Transaction::setDisableActions(true);
                layer.setOpacity(0.5);
            },
            false },
        { "actions disabled by an outer transaction", shown,
            [](Layer& layer) {
                Transaction outer;
                Transaction::setDisableActions(true);
                Transaction inner;
                // The inner transaction asks for a duration but does not enable actions again, so
                // the outer setting still holds.
                Transaction::setAnimationDuration(1);
                layer.setOpacity(0.5);
            },
            false },
        { "duration 0", shown,
            [](Layer& layer) {
                Transaction transaction;
                Transaction::setAnimationDuration(0);
                layer.setOpacity(0.5);
            },
            false },
        { "property's action disabled", shown,
            [](Layer& layer) {
                layer.disableAction("opacity");
                layer.setOpacity(0.5);
            },
            false },
        { "view's layer", shown,
            [](Layer& layer) {
                // Backing a view switches implicit animation off for the layer, so the change
                // applies at once.
                layer.setIsViewBacking(true);
                layer.setOpacity(0.5);
            },
            false },
        { "view's layer in a transaction", shown,
            [](Layer& layer) {
                layer.setIsViewBacking(true);
                Transaction transaction;
                // A duration set in a plain transaction does not bring animation back for a view's
                // layer; it takes a view animation group.
                Transaction::setAnimationDuration(1);
                layer.setOpacity(0.5);
            },
            false },
        { "view's layer in a view animation group", shown,
            [](Layer& layer) {
                layer.setIsViewBacking(true);
                ViewAnimationGroup::run(0.3, [&] { layer.setOpacity(0.5); });
            },
            true },
        { "view's layer in a group, actions disabled inside", shown,
            [](Layer& layer) {
                layer.setIsViewBacking(true);
                ViewAnimationGroup::run(0.3, [&] {
                    // The transaction lies inside the group, so its setting is the nearer one and
                    // wins over the group's.
                    Transaction transaction;
                    Transaction::setDisableActions(true);
                    layer.setOpacity(0.5);
                });
            },
            false },
        { "plain layer in a view animation group", shown,
            [](Layer& layer) { ViewAnimationGroup::run(0.3, [&] { layer.setOpacity(0.5); }); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = c.make();
        c.change(*layer);
        EXPECT_EQ(layer->opacity(), 0.5);
        EXPECT_EQ(layer->animation("opacity") != nullptr, c.animates);
        // The clock has not moved since the change: an animated layer still shows its starting
        // opacity 1.0, and one without an animation already shows 0.5.
        EXPECT_EQ(layer->presentedOpacity(), c.animates ? 1.0 : 0.5);
        layer->removeAllAnimations();
    }
}

TEST_F(ImplicitAnimations, HiddenNeverAnimatesAndOtherPropertiesDo)
{
    auto pill = shownLayer();
    // A frame is stored as position and bounds, so both actions must be off for setFrame to add no
    // animation.
    pill->disableAction("position");
    pill->disableAction("bounds");
    pill->setHidden(true);
    pill->setFrame({ 8, 8, 26, 14 });
    pill->setCornerRadius(7);
    pill->setBorderWidth(1);
    // Keys come in the order the changes were made. Hiding leaves no key although its action was
    // never disabled.
    EXPECT_EQ(pill->animationKeys(), (std::vector<std::string> { "cornerRadius", "borderWidth" }));

    // A frame change animates both of its parts when allowed.
    auto card = shownLayer();
    card->setFrame({ 10, 20, 92, 112 });
    EXPECT_EQ(card->animationKeys(), (std::vector<std::string> { "bounds", "position" }));
    // The new layer starts from an empty frame and shows it until the clock moves; a time of 1 is
    // well past the 0.25 s default.
    EXPECT_EQ(card->presentedFrame(), (Rect { 0, 0, 0, 0 }));
    frameAt(1);
    EXPECT_EQ(card->presentedFrame(), (Rect { 10, 20, 92, 112 }));
}

TEST_F(ImplicitAnimations, TransactionDurationAndTimingApply)
{
    auto layer = shownLayer();
    {
        Transaction transaction;
        Transaction::setAnimationDuration(1.4);
        Transaction::setAnimationTimingFunction(TimingFunction::easeIn());
        layer->setPosition({ 100, 0 });
    }
    frameAt(0.7);
    // 0.7 is half of 1.4 s, where the ease-in curve has covered only 0.315357 of the way, so x is
    // about 31.5. The animation keeps these settings after the transaction has closed.
    EXPECT_TRUE(test::near(layer->presentedPosition().x, 100 * 0.315357, 1e-3));
    frameAt(1.4);
    EXPECT_EQ(layer->presentedPosition(), (Point { 100, 0 }));
}

TEST_F(ImplicitAnimations, NestedTransactionsInnerDurationWinsForItsOwnChanges)
{
    auto layer = shownLayer();
    {
        Transaction outer;
        Transaction::setAnimationDuration(1.0);
        Transaction::setAnimationTimingFunction(TimingFunction::linear());
        layer->setCornerRadius(10);
        {
            Transaction inner;
            Transaction::setAnimationDuration(0.2);
            layer->setOpacity(0);
        }
        // The inner transaction has closed, so this change takes the outer duration of 1 s again.
        layer->setPosition({ 40, 0 });
    }
    EXPECT_EQ(implicitAnimation(*layer, "cornerRadius")->duration, 1.0);
    EXPECT_EQ(implicitAnimation(*layer, "opacity")->duration, 0.2);
    EXPECT_EQ(implicitAnimation(*layer, "opacity")->timingFunction, TimingFunction::linear()); // inherited
    EXPECT_EQ(implicitAnimation(*layer, "position")->duration, 1.0);
    frameAt(0.1);
    // At 0.1 the 0.2 s fade is halfway, while the 1 s radius change has covered a tenth of the way
    // from 0 to 10.
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.5));
    EXPECT_TRUE(test::near(layer->presentedCornerRadius(), 1));
    frameAt(0.2);
    EXPECT_EQ(layer->presentedOpacity(), 0.0);
    // A fifth of the 1 s move from 0 to 40 gives 8. The fade has ended by now, so its key is gone
    // from the list below.
    EXPECT_TRUE(test::near(layer->presentedPosition().x, 8));
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string> { "cornerRadius", "position" }));
}

TEST_F(ImplicitAnimations, CompletionFiresOnceWhenEveryAnimationInsideEnded)
{
    int outerFired = 0, innerFired = 0;
    auto a = shownLayer();
    auto b = shownLayer();
    {
        Transaction outer;
        Transaction::setAnimationDuration(0.5);
        Transaction::setCompletion([&] { ++outerFired; });
        a->setOpacity(0);
        {
            Transaction inner;
            Transaction::setAnimationDuration(2);
            Transaction::setCompletion([&] { ++innerFired; });
            b->setOpacity(0);
            // An animation added explicitly joins the inner transaction as well. It lasts 1 s, so
            // the 2 s fade beside it decides when the completion runs.
            b->addAnimation(BasicAnimation("cornerRadius", 0.0, 4.0, 1.0), "round");
        }
    }
    frameAt(0.6);
    // The outer transaction's own 0.5 s fade has ended, but its completion also waits for the
    // animations of the transaction nested in it.
    EXPECT_EQ(outerFired, 0);
    frameAt(1.0);
    EXPECT_EQ(innerFired, 0); // the 2 s fade is still running
    b->removeAnimation("opacity"); // removed counts as ended, on the next turn of the main queue
    EXPECT_EQ(innerFired, 0);
    // Removal only queues the completions, and draining the queue runs them. Nothing else holds
    // back the outer one, so both fire in this drain.
    time.queue.drain();
    EXPECT_EQ(innerFired, 1);
    EXPECT_EQ(outerFired, 1);
    // This time lies past the end the removed fade would have had, so a completion still tied to
    // it would be counted twice.
    frameAt(5);
    EXPECT_EQ(innerFired, 1);
    EXPECT_EQ(outerFired, 1);
}

TEST_F(ImplicitAnimations, ARetargetStartsFromWhatIsShown)
{
    auto layer = shownLayer();
    // Each call opens a 1 s linear transaction of its own, so the expected positions are plain
    // fractions of the distance.
    auto move = [&](Point to) {
        Transaction transaction;
        Transaction::setAnimationDuration(1);
        Transaction::setAnimationTimingFunction(TimingFunction::linear());
        layer->setPosition(to);
    };
    move({ 100, 0 });
    frameAt(0.5);
    EXPECT_EQ(layer->presentedPosition(), (Point { 50, 0 }));
    move({ 0, 0 });
    EXPECT_EQ(layer->presentedPosition(), (Point { 50, 0 })); // no jump
    frameAt(1.0);
    // The second move started at 0.5 from the shown x 50, not from the 100 the layer was set to,
    // so half its second leaves 25.
    EXPECT_EQ(layer->presentedPosition(), (Point { 25, 0 }));
    // A later change without animation moves where the running animation ends.
    {
        Transaction transaction;
        Transaction::setDisableActions(true);
        layer->setPosition({ 10, 20 });
    }
    frameAt(1.25);
    // The running animation keeps its start at 50, 0 and its timing, but now ends at 10, 20. Three
    // quarters through, x is 50 - 0.75 * 40 = 20 and y is 0.75 * 20 = 15.
    EXPECT_EQ(layer->presentedPosition(), (Point { 20, 15 }));
    frameAt(1.5);
    EXPECT_EQ(layer->presentedPosition(), (Point { 10, 20 }));
}

TEST_F(ImplicitAnimations, ColoursFadeInFromNoneAndOutToNone)
{
    auto dot = shownLayer<kit::ShapeLayer>();
    dot->setFillColor(std::nullopt); // black fades out
    // Lets the fade of the initial black finish, so that the next change starts from no colour at
    // all.
    frameAt(1);
    Color amber = Color::fromHex(0xF0A24B);
    {
        Transaction transaction;
        Transaction::setAnimationDuration(0.25);
        Transaction::setAnimationTimingFunction(TimingFunction::linear());
        dot->setFillColor(amber);
    }
    frameAt(1.125);
    // Halfway from none, only the alpha is halved. The colour is amber from the start, rather than
    // a mix with black.
    EXPECT_EQ(dot->presentedFillColor(), amber.withAlpha(0.5));
    frameAt(1.25);
    EXPECT_EQ(dot->presentedFillColor(), amber);
    {
        Transaction transaction;
        Transaction::setAnimationDuration(0.25);
        Transaction::setAnimationTimingFunction(TimingFunction::linear());
        dot->setFillColor(std::nullopt);
    }
    frameAt(1.375);
    EXPECT_EQ(dot->presentedFillColor(), amber.withAlpha(0.5));
    frameAt(1.5);
    // The end value is no colour, not amber with an alpha of 0.
    EXPECT_EQ(dot->presentedFillColor(), std::nullopt);
}

TEST_F(ImplicitAnimations, ShapePathsAnimateUnlessSwitchedOff)
{
    auto mouth = shownLayer<kit::ShapeLayer>();
    mouth->setPath(kit::Path::rect({ 0, 0, 10, 2 }));
    // Moves past the animation of the first path, so the next one starts from a settled 10 by 2
    // rectangle.
    frameAt(1);
    {
        Transaction transaction;
        Transaction::setAnimationTimingFunction(TimingFunction::linear());
        mouth->setPath(kit::Path::rect({ 0, 0, 20, 4 }));
    }
    frameAt(1.125);
    // The transaction sets only the curve, so the default 0.25 s applies and 1.125 is halfway: 10
    // to 20 gives 15, and 2 to 4 gives 3.
    EXPECT_TRUE(test::near(*mouth->presentedPath(), kit::Path::rect({ 0, 0, 15, 3 })));

    auto dot = shownLayer<kit::ShapeLayer>();
    dot->disableAction("path");
    dot->setPath(kit::Path::ellipse({ 0, 0, 7, 7 }));
    dot->setLineWidth(0.8);
    // Disabling one key leaves the others alone: the path changes at once, and the line width
    // still animates.
    EXPECT_EQ(dot->animationKeys(), std::vector<std::string> { "lineWidth" });
}

class ViewAnimationGroups : public test::AnimationTest { };

TEST_F(ViewAnimationGroups, AnimateViewLayersAndCompleteAfterAll)
{
    auto card = shownLayer();
    card->setIsViewBacking(true);
    // The layer already backs a view and no group is active, so this starting position applies
    // without an animation.
    card->setPosition({ 0, 142 });
    auto caption = shownLayer();
    caption->setIsViewBacking(true);
    frameAt(0);
    int completed = 0;
    ViewAnimationGroup::run(
        0.5, TimingFunction::easeInEaseOut(),
        [&] {
            EXPECT_TRUE(ViewAnimationGroup::isActive());
            card->setPosition({ 100, 142 });
            caption->setOpacity(0);
            // A nested group's own changes take its settings; the outer completion waits for it.
            ViewAnimationGroup::run(1.0, TimingFunction::linear(), [&] { caption->setCornerRadius(6); });
        },
        [&] { ++completed; });
    EXPECT_FALSE(ViewAnimationGroup::isActive());
    EXPECT_EQ(implicitAnimation(*card, "position")->duration, 0.5);
    EXPECT_EQ(implicitAnimation(*caption, "cornerRadius")->duration, 1.0);
    frameAt(0.25);
    // The ease-in-ease-out curve is symmetric, so halfway through the 0.5 s the card is halfway to
    // 100.
    EXPECT_TRUE(test::near(card->presentedPosition().x, 50, 1e-4));
    // The nested group is linear over 1 s, so a quarter of the way from 0 to 6 is 1.5.
    EXPECT_TRUE(test::near(caption->presentedCornerRadius(), 1.5));
    frameAt(0.5);
    EXPECT_EQ(card->presentedPosition(), (Point { 100, 142 }));
    // The outer group's own changes end at 0.5, but the nested radius change runs until 1.0 and
    // holds the completion back.
    EXPECT_EQ(completed, 0);
    frameAt(1.0);
    EXPECT_EQ(completed, 1);

    // Outside a group the same change is immediate.
    card->setPosition({ 0, 142 });
    EXPECT_FALSE(card->hasAnimations());
    EXPECT_EQ(card->presentedPosition(), (Point { 0, 142 }));
}

TEST_F(ViewAnimationGroups, CompletionRunsAtOnceWhenNothingAnimated)
{
    auto card = shownLayer();
    card->setIsViewBacking(true);
    int completed = 0;
    ViewAnimationGroup::run(
        0.12, [&] { card->setOpacity(card->opacity()); }, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
}

} // namespace

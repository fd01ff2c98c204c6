/*
 * Checks the engine that runs layer animations: when completions fire, how layers may vanish while
 * it works, when it needs frames, and how engines are installed. Tests on the fixture move a
 * virtual clock by hand, evaluate one frame and then drain the main queue. An animation that ends
 * inside a frame has its completion run by that evaluation, while one cut short by removal or by
 * its layer's release hands the completion to the main queue. The installation tests use no
 * fixture, so they build clocks and engines themselves and rely on nothing being installed when
 * they start.
 */
#include "kit/AnimationEngine.h"

#include "AnimationSupport.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kit::BasicAnimation;
using kit::FillMode;
using kit::KeyframeAnimation;
using kit::Layer;
using kit::Transaction;

class AnimationEngine : public test::AnimationTest { };

// The bloom ring: a layer that removes itself when its animation ends.
std::weak_ptr<Layer> addRing(Layer& card, double duration, int& removed)
{
    auto ring = Layer::create();
    card.addSublayer(ring);
    std::weak_ptr<Layer> weak = ring;
    Transaction transaction;
    // The completion holds the layer weakly, since a strong reference would keep it alive by
    // itself and hide whether the card was its sole owner. It is set before the animation is
    // added, and the transaction closes when the function returns.
    Transaction::setCompletion([weak, &removed] {
        if (auto layer = weak.lock()) {
            layer->removeFromSuperlayer();
            ++removed;
        }
    });
    ring->addAnimation(KeyframeAnimation("opacity", { 0.0, 0.9, 0.0 }, { 0, 0.19, 1 }, duration), "bloom");
    return weak;
}

TEST_F(AnimationEngine, CompletionThatRemovesTheLayer)
{
    auto card = Layer::create();
    int removed = 0;
    auto first = addRing(*card, 0.62, removed);
    auto second = addRing(*card, 0.62, removed); // ends in the same frame as the first
    auto third = addRing(*card, 1.0, removed);
    // Past 0.62, so two rings end in this one frame and their completions change the card's
    // sublayers during the evaluation. The third runs until 1.0 and must be untouched.
    frameAt(0.7);
    EXPECT_EQ(removed, 2);
    // Only the card held them: removing them released them.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
    ASSERT_FALSE(third.expired());
    EXPECT_EQ(card->sublayers().size(), 1u);
    frameAt(1.0);
    EXPECT_EQ(removed, 3);
    EXPECT_TRUE(card->sublayers().empty());
    EXPECT_TRUE(third.expired());
}

TEST_F(AnimationEngine, CompletionThatAddsANewAnimationOnTheSameKey)
{
    auto layer = Layer::create();
    int pulses = 0;
    // The function captures itself by reference, so it can name itself as the completion of the
    // next animation. The test must therefore keep it alive until the last pulse has ended.
    std::function<void()> pulse = [&] {
        if (++pulses > 3)
            return;
        Transaction transaction;
        Transaction::setCompletion(pulse);
        layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 0.5), "pulse");
    };
    pulse();
    EXPECT_EQ(pulses, 1);
    frameAt(0.25);
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.5));
    frameAt(0.5);
    // The completion added the next pulse from the frame's own time: it shows its start at once.
    EXPECT_EQ(pulses, 2);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "pulse" });
    EXPECT_EQ(layer->presentedOpacity(), 1.0);
    frameAt(0.75);
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.5));
    frameAt(1.0);
    frameAt(1.5);
    // Four calls but three animations: those starting at 0, 0.5 and 1.0 each call back at their
    // end, and the fourth call returns before adding anything.
    EXPECT_EQ(pulses, 4);
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentedOpacity(), 1.0);
}

TEST_F(AnimationEngine, LayerReleasedWhileAnimating)
{
    int completed = 0;
    std::weak_ptr<Layer> weak;
    {
        auto card = Layer::create();
        auto badge = Layer::create();
        card->addSublayer(badge);
        weak = badge;
        Transaction transaction;
        // Held by value on purpose of the check below: after the inner block this capture is the
        // badge's one remaining owner, so the weak pointer can expire only when the completion has
        // run and been dropped.
        Transaction::setCompletion([&completed, badge] {
            // The completion keeps the badge alive until it has run.
            ++completed;
            EXPECT_EQ(badge->superlayer(), nullptr);
        });
        badge->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "out");
        card->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "out");
        frameAt(0.5);
    } // card released mid-flight; the badge lives on in the completion only
    EXPECT_EQ(completed, 0);
    // The completion belongs to both animations of the transaction. The card's ended with its
    // release, but the badge's lasts until 1.0, so the count has to stay 0 here.
    frameAt(0.6);
    EXPECT_EQ(completed, 0); // the badge still animates
    frameAt(1.0);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(AnimationEngine, ReleasingTheLastLayerEndsItsAnimationsOnTheMainQueue)
{
    int completed = 0;
    auto layer = Layer::create();
    {
        Transaction transaction;
        Transaction::setCompletion([&] { ++completed; });
        layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "out");
    }
    // The last reference goes, so the layer is destroyed with half of nothing played: the
    // animation counts as ended, and its completion is queued, to run outside the destructor.
    layer.reset();
    EXPECT_EQ(completed, 0); // not from inside the layer's destructor
    time.queue.drain();
    EXPECT_EQ(completed, 1);
    // Well past the animation's end time, so a second call from the engine would show up here.
    frameAt(2);
    EXPECT_EQ(completed, 1);
}

TEST_F(AnimationEngine, ACompletionReleasingAnotherEndedLayerStillFiresBoth)
{
    std::vector<std::string> fired;
    auto a = Layer::create();
    auto b = Layer::create();
    {
        Transaction transaction;
        Transaction::setCompletion([&] {
            fired.push_back("a");
            // Both animations end in the same frame and a's completion runs first, so b is
            // destroyed while its own completion is still due. It must neither be lost nor, as the
            // drain below checks, be queued a second time.
            b.reset();
        });
        a->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 0.5), "out");
    }
    {
        Transaction transaction;
        Transaction::setCompletion([&] { fired.push_back("b"); });
        b->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 0.5), "out");
    }
    frameAt(0.5);
    EXPECT_EQ(fired, (std::vector<std::string> { "a", "b" }));
    time.queue.drain();
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(AnimationEngine, ACompletionThatRemovesAnimationsAndTheWholeTree)
{
    auto root = Layer::create();
    std::vector<std::weak_ptr<Layer>> leaves;
    int completed = 0;
    for (int i = 0; i < 4; ++i) {
        auto leaf = Layer::create();
        root->addSublayer(leaf);
        // Weak references leave the tree as the leaves' one owner, so releasing the root from the
        // completion destroys them.
        leaves.push_back(leaf);
        leaf->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 2.0), "long");
    }
    {
        Transaction transaction;
        Transaction::setCompletion([&] {
            ++completed;
            // Each leaf is locked because it might be gone by then. Its animation runs for 2 s, so
            // it is removed in mid-run, and then the root is released while the engine is still in
            // the frame that called this.
            for (auto& weak : leaves) {
                if (auto leaf = weak.lock())
                    leaf->removeAllAnimations();
            }
            root.reset();
        });
        root->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.5), "short");
    }
    frameAt(0.5);
    EXPECT_EQ(completed, 1);
    for (const auto& weak : leaves)
        EXPECT_TRUE(weak.expired());
    frameAt(1);
    EXPECT_EQ(completed, 1);
}

TEST_F(AnimationEngine, RemovingAFadeLetsTheCallerFinishBeforeTheCompletion)
{
    // Hide adds a kept fade whose completion hides the card unless it was shown again meanwhile;
    // show bumps its epoch after removing the fade. The completion must see the new epoch.
    auto card = Layer::create();
    int epoch = 0;
    bool hidden = false;
    {
        // Captured by value below: the completion compares the 1 remembered here with the current
        // count.
        int remembered = ++epoch;
        Transaction transaction;
        Transaction::setCompletion([&, remembered] {
            if (epoch == remembered)
                hidden = true;
        });
        BasicAnimation fade("opacity", 1.0, 0.0, 0.2);
        fade.fillMode = FillMode::forwards;
        fade.removedOnCompletion = false;
        card->addAnimation(fade, "fade");
    }
    frameAt(0.1);
    // Removal ends the fade but leaves its completion waiting in the queue, so the caller's next
    // line raises the epoch to 2 before the completion compares it with 1. Run from inside the
    // removal, the completion would have found 1 and hidden the card.
    card->removeAnimation("fade");
    ++epoch;
    time.queue.drain();
    EXPECT_FALSE(hidden);
    // The fade was kept and filled forwards, yet once it is removed the layer shows its model
    // opacity again.
    EXPECT_EQ(card->presentedOpacity(), 1.0);
}

TEST_F(AnimationEngine, WorkDroppedWithItsQueueRunsNoCompletion)
{
    int completed = 0;
    auto layer = Layer::create();
    {
        Transaction transaction;
        Transaction::setCompletion([&] { ++completed; });
        layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "out");
    }
    {
        test::VirtualTime other; // a main queue that goes away before it runs anything
        layer->removeAnimation("out");
    }
    // The other queue had taken the place of the fixture's as main and is now destroyed with the
    // waiting completion in it. The fixture's queue is put back so that the drain and the frame
    // below can show that nothing else runs it.
    core::MainQueue::setMain(&time.queue);
    time.queue.drain();
    frameAt(2);
    EXPECT_EQ(completed, 0);
}

TEST_F(AnimationEngine, WithoutAMainQueueRemovalEndsAtOnce)
{
    int completed = 0;
    auto layer = Layer::create();
    {
        Transaction transaction;
        Transaction::setCompletion([&] { ++completed; });
        layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "out");
    }
    // With no queue to wait in, the completion has to run inside the removal. The queue is put
    // back before the check, so the rest of the fixture finds it as before.
    core::MainQueue::setMain(nullptr);
    layer->removeAnimation("out");
    core::MainQueue::setMain(&time.queue);
    EXPECT_EQ(completed, 1);
}

TEST_F(AnimationEngine, EvaluationWritesOnlyWhatChanged)
{
    auto layer = Layer::create();
    // Start and end are equal, so the animation runs for a second without changing the presented
    // value.
    BasicAnimation hold("opacity", 0.5, 0.5, 1.0);
    layer->addAnimation(hold, "hold");
    frameAt(0.1);
    // Read after the first frame, so that what adding the animation changed is not counted.
    uint64_t version = layer->version();
    frameAt(0.2); // same presented value: nothing to redraw
    EXPECT_EQ(layer->version(), version);
    // The end does change what shows: the presented 0.5 gives way to the model's opacity of 1.0,
    // so the version moves.
    frameAt(1.0);
    EXPECT_NE(layer->version(), version);
    EXPECT_FALSE(layer->hasPresentedValues());
}

} // namespace

namespace {

// The engine's driver as a backend runs it: told when frames are needed, it evaluates until they are
// not.
class FrameDriving : public test::AnimationTest {
protected:
    // The hook is set after the clearing frame, so the count starts at 0 in each of these tests.
    void SetUp() override
    {
        // Whatever earlier tests left asks for no more frames.
        frameAt(0);
        engine().onNeedsFrame = [this] { ++wakeUps; };
    }
    // The hook captures this fixture, so it must be gone before the fixture is, or the engine
    // could call into a destroyed object.
    void TearDown() override { engine().onNeedsFrame = nullptr; }
    static kit::AnimationEngine& engine() { return kit::AnimationEngine::shared(); }

    int wakeUps { 0 };
};

TEST_F(FrameDriving, NothingAnimatingNeedsNoFrame)
{
    EXPECT_FALSE(engine().needsFrame());
    auto layer = Layer::create(); // asks for the frame that shows it
    auto other = Layer::create();
    EXPECT_TRUE(engine().needsFrame());
    // Two layers but one call: the hook reports the change from needing no frame to needing one,
    // and a second request before that frame adds nothing.
    EXPECT_EQ(wakeUps, 1);
    frameAt(0.1);
    EXPECT_FALSE(engine().needsFrame());
    {
        Transaction transaction;
        // With actions disabled, the opacity change starts no implicit animation, so it asks the
        // engine for nothing.
        Transaction::setDisableActions(true);
        layer->setOpacity(0.5);
    }
    EXPECT_FALSE(engine().needsFrame());
    EXPECT_EQ(wakeUps, 1);
}

TEST_F(FrameDriving, AnAnimationNeedsFramesUntilItEnds)
{
    auto layer = Layer::create();
    frameAt(0.1);
    ASSERT_FALSE(engine().needsFrame());
    layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "fade");
    // One call for the new layer, a second for the animation, because the frame at 0.1 had met the
    // first need.
    EXPECT_EQ(wakeUps, 2);
    // The fade began at 0.1 and ends at 1.1. A frame is still needed before the one at 1.2, which
    // finds the animation over.
    for (double t : { 0.2, 0.6, 1.2 }) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(engine().needsFrame());
        frameAt(t);
    }
    // The frame that ended the animation was the last one needed.
    EXPECT_FALSE(engine().needsFrame());
    // An implicit animation wakes the driver again.
    layer->setOpacity(0.5);
    EXPECT_TRUE(engine().needsFrame());
    EXPECT_EQ(wakeUps, 3);
}

TEST_F(FrameDriving, ACompletionThatStartsAnotherAnimationKeepsFramesComing)
{
    auto layer = Layer::create();
    frameAt(0.1);
    {
        Transaction transaction;
        Transaction::setCompletion(
            [&] { layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.5), "in"); });
        layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 0.5), "out");
    }
    // The first animation ran from 0.1 to 0.6. This frame ends it, and the new one begins at 0.7
    // and ends at 1.2, so the frame at 1.3 is the last.
    frameAt(0.7);
    EXPECT_TRUE(layer->animation("in"));
    EXPECT_TRUE(engine().needsFrame());
    frameAt(1.3);
    EXPECT_FALSE(engine().needsFrame());
}

// Engines made and installed by hand, outside the virtual-time fixture: nothing is installed between
// tests.
TEST(AnimationEngineInstallation, EachEngineRunsOnItsOwnClock)
{
    // The installed engine is shared by the whole program, so one left behind by another test
    // would spoil the clock readings below.
    ASSERT_EQ(kit::AnimationEngine::installed(), nullptr);
    core::ManualMediaClock firstClock(100), secondClock(500);
    kit::AnimationEngine first(firstClock), second(secondClock);

    kit::AnimationEngine::install(&first);
    EXPECT_EQ(kit::AnimationEngine::currentTime(), 100);
    auto early = Layer::create();
    early->addAnimation(BasicAnimation("opacity", 0.8, 0.0, 1.0), "fade");
    kit::AnimationEngine::install(&second);
    EXPECT_EQ(kit::AnimationEngine::currentTime(), 500);
    auto late = Layer::create();
    late->addAnimation(BasicAnimation("opacity", 0.8, 0.0, 1.0), "fade");

    // Each animation began on the clock of the engine installed when it was added, and each engine
    // holds only its own layer.
    EXPECT_EQ(early->animation("fade")->beginTime, 100);
    EXPECT_EQ(late->animation("fade")->beginTime, 500);
    EXPECT_EQ(first.animatingLayerCount(), 1u);
    EXPECT_EQ(second.animatingLayerCount(), 1u);
    // Half the run leaves 0.8 * 0.5 = 0.4 on the first layer, and a quarter leaves 0.8 * 0.75 =
    // 0.6 on the second.
    first.evaluate(100.5);
    second.evaluate(500.25);
    EXPECT_TRUE(test::near(early->presentedOpacity(), 0.4));
    EXPECT_TRUE(test::near(late->presentedOpacity(), 0.6));

    // Both engines are locals, so nothing may stay installed once they go out of scope; the next
    // test asserts this at its start.
    kit::AnimationEngine::install(nullptr);
}

TEST(AnimationEngineInstallation, WithoutAnEngineNoClockIsGuessedAndTheFirstEngineStartsTheAnimation)
{
    ASSERT_EQ(kit::AnimationEngine::installed(), nullptr);
    auto layer = Layer::create();
    layer->addAnimation(BasicAnimation("opacity", 0.8, 0.0, 1.0), "fade");
    // Nothing runs it: the layer shows its model value and the animation waits for a begin time.
    EXPECT_EQ(layer->presentedOpacity(), 1.0);
    ASSERT_NE(layer->animation("fade"), nullptr);
    EXPECT_EQ(layer->animation("fade")->beginTime, std::nullopt);

    core::ManualMediaClock clock(700);
    kit::AnimationEngine engine(clock);
    kit::AnimationEngine::install(&engine);
    // Adding any animation brings the layer to the new engine, and the waiting fade gets its begin
    // time along with it: 700, not the time when it was first added.
    layer->addAnimation(BasicAnimation("transform.scale", 1.0, 2.0, 2.0), "grow");
    EXPECT_EQ(layer->animation("fade")->beginTime, 700);
    engine.evaluate(700.5);
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.4));
}

TEST(AnimationEngineInstallation, DestroyingTheInstalledEngineUninstallsItAndItsLayersMoveOn)
{
    auto layer = Layer::create();
    core::ManualMediaClock clock(10);
    {
        // The engine lives in this block alone, while the layer and the clock outlive it.
        kit::AnimationEngine engine(clock);
        kit::AnimationEngine::install(&engine);
        layer->addAnimation(BasicAnimation("opacity", 0.8, 0.0, 1.0), "fade");
        engine.evaluate(10.5);
        EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.4));
    }
    EXPECT_EQ(kit::AnimationEngine::installed(), nullptr);

    // A layer that outlived its engine animates in the next one.
    kit::AnimationEngine next(clock);
    kit::AnimationEngine::install(&next);
    // The same key replaces the fade left from the first engine. The clock was never moved, so
    // this one begins at 10 and at 10.75 shows 0.6 * 0.25 = 0.15.
    layer->addAnimation(BasicAnimation("opacity", 0.6, 0.0, 1.0), "fade");
    EXPECT_EQ(next.animatingLayerCount(), 1u);
    next.evaluate(10.75);
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.15));
}

#ifndef NDEBUG
TEST(AnimationEngineInstallationDeathTest, InstalledOnlyOnTheMainThread)
{
    // The test starts a thread, so the child process runs the test afresh instead of continuing
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::VirtualTime time;
    kit::AnimationEngine engine(time.clock);
    EXPECT_DEATH(std::thread([&] { kit::AnimationEngine::install(&engine); }).join(), "main-thread-only");
    // The death statement ran in a child process, so this process must still have no engine
    // installed.
    EXPECT_EQ(kit::AnimationEngine::installed(), nullptr);
}
#endif

} // namespace

#include "ShelfSceneFixture.h"
#include "cards/DemoCardView.h"
#include "cards/StudioCardView.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "panels/InviteJoinView.h"
#include "panels/ProfileView.h"
#include "rig/HeadStudioView.h"
#include "rig/TickLoop.h"
#include "together/TogetherCardView.h"

#include <functional>

namespace {

using vidar::RigStyle;
using vidar::ShelfSceneView;

class ShelfSceneViewTickTest : public test::ShelfSceneTest { };

TEST_F(ShelfSceneViewTickTest, RegistersTheSceneFirstThenCardsHeadsAndPopoversInOrder)
{
    auto scene = makeScene(3);
    std::vector<std::shared_ptr<vidar::Tickable>> expected { scene };
    for (const auto& card : scene->cards())
        expected.push_back(card);
    for (const auto& rig : scene->headRigs())
        expected.push_back(rig);
    expected.push_back(scene->studioRig());
    expected.push_back(scene->together());
    expected.push_back(scene->panels().profileView);
    expected.push_back(scene->panels().headStudio);
    expected.push_back(scene->panels().inviteJoin);
    expected.push_back(scene->demoCard());
    EXPECT_EQ(scene->tickables(), expected);

    auto loop = std::make_shared<vidar::TickLoop>(vidar::TickLoop::LogOutput { {}, {} });
    scene->registerIn(loop);
    EXPECT_EQ(scene->tickLoop(), loop);
}

TEST_F(ShelfSceneViewTickTest, RefreshesRelativeTimesOnTheFirstFrameAndThenEveryTwentySeconds)
{
    auto scene = makeScene();
    const vidar::Date start = date;
    struct Step {
        double move;
        // Seconds after the start of the refresh the shelf last made.
        double refreshedAt;
    };
    const Step steps[] = {
        { 0, 0 }, // the first frame always refreshes
        { 0, 0 },
        { 19.9, 0 },
        { 0.1, 20 }, // 20 s after the last refresh
        { 10, 20 },
        { -60, 20 }, // a clock moved backwards waits until it is 20 s past the last refresh again
        { 69.9, 20 },
        { 0.1, 40 },
    };
    for (const auto& step : steps) {
        date = date + step.move;
        scene->advance(1.0 / 60);
        SCOPED_TRACE(date.sinceReferenceDate);
        EXPECT_EQ(scene->lastBadgeRefresh(), start + step.refreshedAt);
    }
}

TEST_F(ShelfSceneViewTickTest, FollowsTheProfileAnchorOnlyWhileTheProfileIsShown)
{
    auto scene = makeScene();
    auto& profile = *scene->panels().profileView;
    // A placed overlay spreads over the whole scene and has a plan.
    scene->advance(0);
    EXPECT_EQ(profile.frame().size, (kit::Size {}));
    EXPECT_FALSE(profile.plan());
    profile.show({ 78, 142, 92, 112 }, { 10, 10 }, std::nullopt, std::nullopt);
    scene->advance(0);
    EXPECT_EQ(profile.frame().size, scene->frame().size);
    // Once it sits on its anchor, a frame with the anchor where it was places nothing again.
    profile.setFrame({ 0, 0, 1, 1 });
    scene->advance(0);
    EXPECT_EQ(profile.frame().size, (kit::Size { 1, 1 }));
}

TEST_F(ShelfSceneViewTickTest, FadesOnlyShownViewsThatAreNotAlreadyThere)
{
    auto view = kit::View::create({ 0, 0, 10, 10 });
    view->setAlpha(0.995);
    ShelfSceneView::fadeView(*view, 1);
    EXPECT_EQ(view->alpha(), 0.995);
    view->setHidden(true);
    view->setAlpha(0.2);
    ShelfSceneView::fadeView(*view, 1);
    EXPECT_EQ(view->alpha(), 0.2);
    view->setHidden(false);
    kit::Transaction::flush();
    ShelfSceneView::fadeView(*view, 1);
    EXPECT_EQ(view->alpha(), 1);
    const auto* fade = dynamic_cast<const kit::BasicAnimation*>(view->layer()->animation("opacity"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration, 0.12);
}

TEST_F(ShelfSceneViewTickTest, TheProfileIsPlacedAgainOnlyWhenItsAnchorMoves)
{
    struct Case {
        const char* name;
        bool owner;
        std::function<void(ShelfSceneView&)> move;
    };
    const Case cases[] = {
        { "the friend's card moves", false,
            [](ShelfSceneView& s) {
                s.cards()[1]->setFrameOrigin({ 210, 142 });
            } },
        { "the friend's card slides", false, [](ShelfSceneView& s) { s.cards()[1]->setSlideTarget(30); } },
        { "the owner's card moves", true,
            [](ShelfSceneView& s) {
                const kit::Point origin = s.panels().studioCard->frame().origin;
                s.panels().studioCard->setFrameOrigin({ origin.x + 40, origin.y });
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        if (c.owner)
            scene->openOwnerProfile();
        else
            scene->openProfile(1);
        ASSERT_TRUE(scene->panels().profileView->isShown());
        // A placement spreads the overlay over the whole scene again: a frame shrunk by the test shows
        // whether a tick placed it.
        auto& profile = *scene->panels().profileView;
        const kit::Rect shrunk { 0, 0, 1, 1 };
        // Frames without a move place nothing.
        profile.setFrame(shrunk);
        for (int frame = 0; frame < 3; ++frame)
            scene->advance(1.0 / 60);
        EXPECT_EQ(profile.frame(), shrunk);

        const auto before = profile.plan();
        c.move(*scene);
        scene->advance(1.0 / 60);
        EXPECT_EQ(profile.frame().size, scene->frame().size);
        // Laid out anew around the card where it now stands.
        const auto anchor = c.owner
            ? scene->panels().studioCard->frame()
            : scene->cards()[1]->frame().offsetBy(scene->cards()[1]->slideTarget(), 0);
        ASSERT_TRUE(profile.plan());
        EXPECT_NE(profile.plan(), before);
        EXPECT_TRUE(profile.plan()->union_.contains(anchor.center()));
        // Once there, it stays.
        profile.setFrame(shrunk);
        scene->advance(1.0 / 60);
        scene->advance(1.0 / 60);
        EXPECT_EQ(profile.frame(), shrunk);
    }
}

} // namespace

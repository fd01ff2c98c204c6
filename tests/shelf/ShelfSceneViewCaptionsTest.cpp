#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/CaptionView.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"

namespace {

using vidar::CaptionView;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::VitalMode;
using CardState = vidar::ShelfSceneView::CardState;

class ShelfSceneViewCaptionsTest : public test::ShelfSceneTest {
protected:
    ShelfSceneViewCaptionsTest()
    {
        // Every layer made so far counts as shown, so alpha changes animate as on screen.
        kit::Transaction::flush();
    }

    // Lets virtual time pass in frames, so that delayed work runs and fades end.
    void run(double seconds)
    {
        const double end = time.now() + seconds;
        while (time.now() < end - 1e-9) {
            time.advance(std::min(1.0 / 30, end - time.now()));
            time.engine.evaluate(time.now());
        }
    }

    static CardState named(std::string name, std::optional<std::string> status = std::nullopt)
    {
        return CardState { .name = std::move(name), .mode = VitalMode::awake(1), .status = status };
    }

    static const CaptionView& caption(const vidar::ShelfSceneView& scene, size_t slot)
    {
        return *scene.captions()[slot];
    }
};

TEST_F(ShelfSceneViewCaptionsTest, TimedCaptionAgesOnlyWhenItLivesLongerThanTwoMinutes)
{
    struct Case {
        double ttl;
        // The form a second before the end, and whether it was still fresh at 119 s.
        CaptionView::Form lastForm;
    };
    const Case cases[] = { { 109, CaptionView::Form::fresh }, { 600, CaptionView::Form::aged } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ttl);
        auto scene = makeScene();
        scene->apply({ named("Аня") });
        run(1);
        ASSERT_EQ(caption(*scene, 0).label()->text(), "Аня");

        scene->setCaption(0, "появился", c.ttl, date);
        EXPECT_EQ(caption(*scene, 0).label()->text(), "появился");
        EXPECT_EQ(caption(*scene, 0).form(), CaptionView::Form::fresh);
        EXPECT_EQ(caption(*scene, 0).time(), "now");
        EXPECT_TRUE(scene->hasTimedCaption(0));

        run(std::min(c.ttl, 120.0) - 1);
        EXPECT_EQ(caption(*scene, 0).form(), CaptionView::Form::fresh);
        // The badge is dated by `at` and follows the relative-time clock.
        date = date + 120;
        run(c.ttl - (std::min(c.ttl, 120.0) - 1) - 1);
        EXPECT_EQ(caption(*scene, 0).label()->text(), "появился");
        EXPECT_EQ(caption(*scene, 0).form(), c.lastForm);
        if (c.lastForm == CaptionView::Form::aged) {
            EXPECT_EQ(caption(*scene, 0).time(), "2m");
        }

        run(1.5);
        EXPECT_FALSE(scene->hasTimedCaption(0));
        EXPECT_FALSE(scene->captionAt().contains(0));
        // The footer comes back although its text never changed while the caption covered it.
        EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня");
        EXPECT_EQ(caption(*scene, 0).form(), CaptionView::Form::status);
        EXPECT_EQ(caption(*scene, 0).alpha(), 1);
    }
}

TEST_F(ShelfSceneViewCaptionsTest, ASecondTimedCaptionCancelsTheFirstOnesAgingAndEnd)
{
    auto scene = makeScene();
    scene->apply({ named("Аня") });
    run(1);
    scene->setCaption(0, "первый", 600, date);
    run(100);
    scene->setCaption(0, "второй", 109, date + 100);
    // The first caption's aging (at 120 s) and end (at 600 s) would both fall in here.
    run(105);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "второй");
    EXPECT_EQ(caption(*scene, 0).form(), CaptionView::Form::fresh);
    EXPECT_TRUE(scene->hasTimedCaption(0));
    run(5);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня");
    EXPECT_FALSE(scene->hasTimedCaption(0));
}

TEST_F(ShelfSceneViewCaptionsTest, FooterWaitsWhileATimedCaptionShows)
{
    auto scene = makeScene();
    scene->apply({ named("Аня") });
    run(1);
    scene->setCaption(0, "появился", 109, date);
    scene->apply({ named("Аня", "гуляет") });
    run(50);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "появился");
    run(60);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня · гуляет");
}

TEST_F(ShelfSceneViewCaptionsTest, OnlyTheNewestFooterIsShownAfterTheFade)
{
    auto scene = makeScene();
    scene->apply({ named("Аня") });
    run(1);
    ASSERT_EQ(caption(*scene, 0).alpha(), 1);
    // The first change starts the fade-out; the second one comes while it runs.
    scene->apply({ named("Аня", "старый") });
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня");
    run(0.05);
    scene->apply({ named("Аня", "новый") });
    run(1);
    // The first fade-out ended after the second footer was shown, and left it alone.
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня · новый");
    EXPECT_EQ(caption(*scene, 0).form(), CaptionView::Form::status);
    EXPECT_EQ(caption(*scene, 0).alpha(), 1);
}

TEST_F(ShelfSceneViewCaptionsTest, ATimedCaptionDuringAFooterFadeKeepsThePill)
{
    auto scene = makeScene();
    scene->apply({ named("Аня") });
    run(1);
    scene->apply({ named("Аня", "гуляет") });
    scene->setCaption(0, "появился", 109, date);
    run(1);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "появился");
    EXPECT_EQ(caption(*scene, 0).form(), CaptionView::Form::fresh);
    run(109);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня · гуляет");
}

TEST_F(ShelfSceneViewCaptionsTest, AnEmptyFooterFadesTheCaptionOutOverOneSecond)
{
    auto scene = makeScene();
    scene->apply({ named("Аня") });
    run(1);
    scene->apply({ named("") });
    const auto* fade
        = dynamic_cast<const kit::BasicAnimation*>(caption(*scene, 0).layer()->animation("opacity"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration, 1.0);
    run(1.1);
    EXPECT_EQ(caption(*scene, 0).alpha(), 0);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня");
}

TEST_F(ShelfSceneViewCaptionsTest, MutedCaptionsTakeTheirTextButStayOut)
{
    auto scene = makeScene();
    test::ShelfSceneProbe::muteCaptions(*scene);
    scene->apply({ named("Аня"), named("Боря") });
    scene->setCaption(1, "появился", 109, date);
    run(1);
    EXPECT_EQ(caption(*scene, 0).label()->text(), "Аня");
    EXPECT_EQ(caption(*scene, 0).alpha(), 0);
    EXPECT_EQ(caption(*scene, 1).label()->text(), "появился");
    EXPECT_EQ(caption(*scene, 1).alpha(), 0);
}

TEST_F(ShelfSceneViewCaptionsTest, BadgeTellsTheAgeOfTheTimedCaptionElseOfADatedStatus)
{
    auto scene = makeScene();
    OwnerNowStatus walking { OwnerNowElement("walking") };
    scene->apply({ named("Аня"), named("Боря", "гуляет"), named("Вера", "дома") });
    scene->applyFriendNowStatus(1, walking, date - 300);
    scene->setCaption(2, "появился", 109, date - 7200);
    EXPECT_EQ(scene->badgeText(0), std::nullopt);
    EXPECT_EQ(scene->badgeText(1), "5m");
    EXPECT_EQ(scene->badgeText(2), "2h");
    EXPECT_EQ(scene->badgeText(7), std::nullopt);
    // A dated now-status without a line gives no badge.
    scene->applyFriendNowStatus(0, std::nullopt, date - 60);
    EXPECT_EQ(scene->badgeText(0), std::nullopt);
}

TEST_F(ShelfSceneViewCaptionsTest, TheTickRefreshesBadgesAndRecentresOnlyCaptionsThatChangedSize)
{
    auto scene = makeScene();
    scene->apply({ named("Аня"), named("Боря") });
    scene->setCaption(0, "ку", 600, date - 30);
    scene->setCaption(1, "ку", 600, date - 30);
    run(1);
    scene->advance(1.0 / 60);
    auto& first = *scene->captions()[0];
    auto& second = *scene->captions()[1];
    ASSERT_EQ(second.time(), "now");

    // Someone moved the captions by hand; a badge that reads the same does not put them back.
    const kit::Point resting = second.frame().origin;
    date = date + 20;
    first.setFrameOrigin({ first.frame().origin.x + 40, resting.y });
    second.setFrameOrigin({ resting.x + 40, resting.y });
    scene->advance(1.0 / 60);
    EXPECT_EQ(second.time(), "now");
    EXPECT_EQ(second.frame().origin.x, resting.x + 40);

    // A day later the badge reads "вчера": a wider caption, centred under its card again.
    const double width = second.frame().size.width;
    date = date + 86400;
    scene->advance(1.0 / 60);
    EXPECT_EQ(first.time(), "вчера");
    EXPECT_EQ(second.time(), "вчера");
    EXPECT_GT(second.frame().size.width, width);
    for (size_t slot : { 0u, 1u }) {
        const auto& caption = *scene->captions()[slot];
        EXPECT_DOUBLE_EQ(caption.frame().midX(), scene->cards()[slot]->frame().midX());
        EXPECT_DOUBLE_EQ(caption.frame().maxY(), 130);
    }
}

} // namespace

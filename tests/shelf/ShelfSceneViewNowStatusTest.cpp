/*
 * Checks how a shelf scene stores the owner's current status and passes it on. A status goes in
 * through the scene or its people object, and the tests then read back the stored status, the
 * do-not-disturb flag, the head's mood, the recent activity keys and the composer's draft and
 * place. A small counter hooked to the scene's callbacks shows which kinds of report a change
 * raised and what the last one carried. It has to be attached before the step under test, since it
 * sees nothing earlier. The last test needs no scene and checks the composer's horizontal position
 * as plain arithmetic.
 */
#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "rig/KawaiiRig.h"
#include "shelf/ShelfGeometry.h"

namespace {

using vidar::Mood;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::OwnerProfileData;

// Counts every report the owner's changes make.
struct Reports {
    int profile { 0 };
    int now { 0 };
    int mood { 0 };
    std::optional<OwnerProfileData> lastProfile;
    // Two levels of optional: the outer one is empty until a report arrives, the inner one is
    // empty when the report said the status was cleared. Tests check the outer level before they
    // dereference it.
    std::optional<std::optional<OwnerNowStatus>> lastNow;
    std::optional<std::optional<Mood>> lastMood;

    // The callbacks hold a pointer to this object, so it must stay alive and must not be copied or
    // moved while the scene can still report. Attaching assigns the scene's three callbacks, so a
    // second counter on the same scene would take over from the first.
    void attach(vidar::ShelfSceneView& scene)
    {
        scene.onOwnerProfileChanged = [this](const OwnerProfileData& profile) {
            // The parameter hides the counter of the same name, hence the explicit this.
            ++this->profile;
            lastProfile = profile;
        };
        scene.onOwnerNowStatusChanged = [this](const std::optional<OwnerNowStatus>& status) {
            ++now;
            lastNow = status;
        };
        scene.onOwnerMoodChanged = [this](const std::optional<Mood>& value) {
            ++mood;
            lastMood = value;
        };
    }
};

// Builds a status with an activity and, if given, an availability. Mood and place are left for the
// test to fill in.
OwnerNowStatus activity(std::string key, std::optional<std::string> availability = std::nullopt)
{
    OwnerNowStatus status { OwnerNowElement(std::move(key)) };
    if (availability)
        status.availability = OwnerNowElement(*availability);
    return status;
}

class ShelfSceneViewNowStatusTest : public test::ShelfSceneTest {
protected:
    // Reads the mood from the drawn head, not from the stored status, so a test can tell that a
    // change reached the rig. A failed cast is recorded without stopping the test, because a fatal
    // assertion cannot be used in a function that returns a value. The mood returned then is one
    // that no caller here expects, so the comparison fails as well.
    static Mood rigMood(const vidar::ShelfSceneView& scene)
    {
        auto* rig = dynamic_cast<vidar::KawaiiRig*>(scene.studioRig().get());
        EXPECT_TRUE(rig);
        return rig ? rig->currentMood() : Mood(Mood::down);
    }
};

TEST_F(ShelfSceneViewNowStatusTest, TheSameStatusTwiceChangesNothingTheSecondTime)
{
    auto scene = makeScene();
    Reports reports;
    reports.attach(*scene);
    scene->applyOwnerNowStatus(activity("gaming"));
    EXPECT_EQ(reports.profile, 1);
    EXPECT_EQ(reports.now, 1);
    // The mood is reported even though this status carries none.
    EXPECT_EQ(reports.mood, 1);
    EXPECT_EQ(scene->people()->owner().status, "🎮 Gaming");
    EXPECT_EQ(scene->ownerNowAt(), date);
    ASSERT_TRUE(reports.lastProfile);
    EXPECT_EQ(reports.lastProfile->nowStatus, activity("gaming"));
    EXPECT_TRUE(reports.lastProfile->nowMigrated);
    EXPECT_EQ(reports.lastProfile->status, "🎮 Gaming");

    const vidar::Date first = date;
    // Moves the clock so that a rewritten start time would differ from the first one.
    date = date + 30;
    scene->applyOwnerNowStatus(activity("gaming"));
    EXPECT_EQ(reports.profile, 1);
    EXPECT_EQ(reports.now, 1);
    EXPECT_EQ(reports.mood, 1);
    EXPECT_EQ(scene->ownerNowAt(), first);
}

TEST_F(ShelfSceneViewNowStatusTest, ClearingTheStatus)
{
    auto scene = makeScene();
    Reports reports;
    reports.attach(*scene);
    // Nothing stored: clearing is the same status again.
    scene->applyOwnerNowStatus(std::nullopt);
    EXPECT_EQ(reports.profile + reports.now + reports.mood, 0);
    EXPECT_FALSE(scene->ownerNowAt());

    // Both keys are picked for their side effects: this availability switches do-not-disturb on,
    // and this mood falls into the tired bucket. That gives the clearing below something to undo
    // or to leave alone.
    OwnerNowStatus status = activity("reading", "private_time");
    status.mood = OwnerNowElement("exhausted");
    scene->applyOwnerNowStatus(status);
    ASSERT_TRUE(scene->people()->owner().dnd);
    ASSERT_EQ(scene->ownerMood(), Mood::tired);
    const auto keys = scene->people()->recentActivityKeys();

    scene->applyOwnerNowStatus(std::nullopt);
    EXPECT_FALSE(scene->people()->owner().status);
    EXPECT_FALSE(scene->ownerMood());
    EXPECT_FALSE(scene->ownerNowStatus());
    ASSERT_TRUE(reports.lastMood);
    EXPECT_FALSE(*reports.lastMood);
    ASSERT_TRUE(reports.lastNow);
    EXPECT_FALSE(*reports.lastNow);
    // One report for setting the status and one for clearing it; the clearing at the start, with
    // nothing stored, added none.
    EXPECT_EQ(reports.now, 2);
    EXPECT_EQ(scene->people()->recentActivityKeys(), keys);
    // Clearing removes the status but leaves do-not-disturb on, although the status had switched
    // it on. The recent activities survive too.
    EXPECT_TRUE(scene->people()->owner().dnd);
    EXPECT_EQ(rigMood(*scene), Mood::neutral);
}

TEST_F(ShelfSceneViewNowStatusTest, DoNotDisturbFollowsTheAvailability)
{
    struct Case {
        std::string name;
        bool dndBefore;
        std::optional<OwnerNowStatus> stored;
        OwnerNowStatus applied;
        // The availability key expected in the stored status afterwards; empty means that none is
        // stored.
        std::optional<std::string> storedAvailability;
        bool dndAfter;
    };
    const Case cases[] = {
        { "first status under dnd carries it", true, std::nullopt, activity("working"), "do_not_disturb",
            true },
        { "a later status without availability is kept as given", true, activity("gaming", "do_not_disturb"),
            activity("working"), std::nullopt, true },
        { "a dnd key switches it on", false, std::nullopt, activity("working", "private_time"),
            "private_time", true },
        { "another availability switches it off", true, std::nullopt, activity("working", "available"),
            "available", false },
        { "no availability leaves it off", false, activity("gaming"), activity("working"), std::nullopt,
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene(5, {}, std::nullopt, c.dndBefore);
        if (c.stored) {
            scene->applyOwnerNowStatus(c.stored);
            // Puts the flag at the case's starting value in case the stored status moved it. In
            // the two cases that store a status the flag already matches, so the call changes
            // nothing. A call that did change it could also rewrite the stored availability.
            scene->setOwnerDND(c.dndBefore);
        }
        scene->applyOwnerNowStatus(c.applied);
        ASSERT_TRUE(scene->ownerNowStatus());
        EXPECT_EQ(scene->ownerNowStatus()->activity, c.applied.activity);
        EXPECT_EQ(scene->ownerNowStatus()->availability
                ? std::optional(scene->ownerNowStatus()->availability->key)
                : std::nullopt,
            c.storedAvailability);
        EXPECT_EQ(scene->people()->owner().dnd, c.dndAfter);
    }
}

TEST_F(ShelfSceneViewNowStatusTest, SwitchingDoNotDisturbWritesTheStoredAvailability)
{
    struct Case {
        std::string name;
        std::optional<OwnerNowStatus> stored;
        bool on;
        std::optional<std::string> availabilityAfter;
    };
    const Case cases[] = {
        { "off removes a dnd key", activity("reading", "private_time"), false, std::nullopt },
        { "on replaces another availability", activity("reading", "busy"), true, "do_not_disturb" },
        { "on keeps a dnd key", activity("reading", "not_available"), true, "not_available" },
        { "off keeps another availability", activity("reading", "busy"), false, "busy" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the shelf starts, with the opposite flag, so that the switch is a change.
        OwnerProfileData profile = OwnerProfileData::default_();
        profile.nowStatus = c.stored;
        auto scene = makeScene(5, {}, profile, !c.on);
        Reports reports;
        reports.attach(*scene);
        // Time and recent keys are kept to show that the switch edits the stored status in place:
        // only the profile is reported, and the status does not count as newly set.
        const auto at = scene->ownerNowAt();
        const auto keys = scene->people()->recentActivityKeys();
        scene->setOwnerDND(c.on);
        EXPECT_EQ(scene->people()->owner().dnd, c.on);
        ASSERT_TRUE(scene->ownerNowStatus());
        const auto& availability = scene->ownerNowStatus()->availability;
        EXPECT_EQ(availability ? std::optional(availability->key) : std::nullopt, c.availabilityAfter);
        EXPECT_EQ(reports.profile, 1);
        ASSERT_TRUE(reports.lastProfile);
        EXPECT_EQ(reports.lastProfile->dnd, c.on);
        EXPECT_EQ(reports.lastProfile->nowStatus, scene->ownerNowStatus());
        EXPECT_EQ(reports.now, 0);
        EXPECT_EQ(reports.mood, 0);
        EXPECT_EQ(scene->ownerNowAt(), at);
        EXPECT_EQ(scene->people()->recentActivityKeys(), keys);

        // The flag already set does nothing.
        scene->setOwnerDND(c.on);
        EXPECT_EQ(reports.profile, 1);
    }

    // With no status stored, the switch flips the flag and reports the profile, but creates no
    // status to hold an availability.
    auto scene = makeScene();
    Reports reports;
    reports.attach(*scene);
    scene->setOwnerDND(true);
    EXPECT_TRUE(scene->people()->owner().dnd);
    EXPECT_FALSE(scene->ownerNowStatus());
    EXPECT_EQ(reports.profile, 1);
}

TEST_F(ShelfSceneViewNowStatusTest, RecentActivitiesKeepFiveWithoutRepeats)
{
    auto scene = makeScene();
    for (const char* key : { "reading", "cooking", "walking", "running", "melting", "studying" })
        scene->applyOwnerNowStatus(activity(key));
    // Newest first. Six keys went in, so the oldest, "reading", has dropped out.
    EXPECT_EQ(scene->people()->recentActivityKeys(),
        (std::vector<std::string> { "studying", "melting", "running", "walking", "cooking" }));

    scene->applyOwnerNowStatus(activity("walking"));
    // A repeated key moves from fourth place to the front, and the list stays at five without
    // losing "cooking".
    EXPECT_EQ(scene->people()->recentActivityKeys(),
        (std::vector<std::string> { "walking", "studying", "melting", "running", "cooking" }));

    auto keysOf = [](const std::vector<vidar::NowPreset>& presets) {
        std::vector<std::string> keys;
        for (const auto& preset : presets)
            keys.push_back(preset.key);
        return keys;
    };
    EXPECT_EQ(keysOf(scene->people()->recentActivities()), scene->people()->recentActivityKeys());

    // A current key outside the catalogue still takes one of the five places.
    scene->applyOwnerNowStatus(OwnerNowStatus { OwnerNowElement("knitting", "вяжу") });
    EXPECT_EQ(scene->people()->recentActivityKeys().front(), "knitting");
    EXPECT_EQ(scene->people()->owner().status, "вяжу");
    // The keys are now knitting, walking, studying, melting, running. Only four presets come back,
    // because "knitting" has none, and "cooking" does not return to fill the gap.
    EXPECT_EQ(keysOf(scene->people()->recentActivities()),
        (std::vector<std::string> { "walking", "studying", "melting", "running" }));
}

TEST_F(ShelfSceneViewNowStatusTest, SetOwnerActivityKeepsTheOtherElements)
{
    auto scene = makeScene();
    scene->people()->setOwnerActivity("cooking");
    ASSERT_TRUE(scene->ownerNowStatus());
    EXPECT_EQ(*scene->ownerNowStatus(), activity("cooking"));

    OwnerNowStatus status = activity("reading", "busy");
    status.activity.text = "Толстой";
    status.mood = OwnerNowElement("sunny");
    status.place = OwnerNowElement("home");
    scene->applyOwnerNowStatus(status);
    scene->people()->setOwnerActivity("eating");
    OwnerNowStatus expected = status;
    // The whole activity element is replaced, so the custom text goes with the old activity, while
    // availability, mood and place stay.
    expected.activity = OwnerNowElement("eating");
    EXPECT_EQ(*scene->ownerNowStatus(), expected);
    EXPECT_EQ(scene->people()->recentActivityKeys().front(), "eating");
}

TEST_F(ShelfSceneViewNowStatusTest, MoodBucketsAndAnUnknownMood)
{
    struct Case {
        std::string key;
        std::optional<Mood> mood;
    };
    const Case cases[] = { { "exhausted", Mood::tired }, { "no_such_mood", std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto scene = makeScene();
        // Start from a sad head so that the neutral fallback shows.
        OwnerNowStatus down = activity("working");
        down.mood = OwnerNowElement("sad");
        scene->applyOwnerNowStatus(down);
        ASSERT_EQ(scene->ownerMood(), vidar::NowCatalog::moodBucket("sad"));

        // Attached after the sad status, so the single mood report counted below belongs to the
        // second one.
        Reports reports;
        reports.attach(*scene);
        OwnerNowStatus status = activity("working");
        status.mood = OwnerNowElement(c.key);
        scene->applyOwnerNowStatus(status);
        EXPECT_EQ(scene->ownerMood(), c.mood);
        EXPECT_EQ(reports.mood, 1);
        ASSERT_TRUE(reports.lastMood);
        EXPECT_EQ(*reports.lastMood, c.mood);
        // An unknown key leaves the owner without a mood, and the head then shows neutral.
        EXPECT_EQ(rigMood(*scene), c.mood.value_or(Mood::neutral));
    }
}

TEST_F(ShelfSceneViewNowStatusTest, SetOwnerStatusTrimsAndReportsChangesOnly)
{
    auto scene = makeScene();
    Reports reports;
    reports.attach(*scene);
    scene->setOwnerStatus("  на связи \n");
    EXPECT_EQ(scene->people()->owner().status, "на связи");
    EXPECT_EQ(reports.profile, 1);
    EXPECT_EQ(scene->ownerNowAt(), date);
    EXPECT_EQ(scene->studioCaption()->label()->text(), "Ты · на связи");
    // Equal to the stored text after trimming, so nothing is reported.
    scene->setOwnerStatus("на связи");
    EXPECT_EQ(reports.profile, 1);
    // Only whitespace is left to trim away, which clears the status and counts as the second
    // change.
    scene->setOwnerStatus(" \n ");
    EXPECT_FALSE(scene->people()->owner().status);
    EXPECT_EQ(reports.profile, 2);
    EXPECT_EQ(reports.now, 0);
}

TEST_F(ShelfSceneViewNowStatusTest, TheComposerOpensOnTheStoredStatusAndPlacesItself)
{
    auto scene = makeScene();
    scene->applyOwnerNowStatus(activity("gaming"));
    scene->openOwnerProfile();
    scene->openNowComposer(true);
    EXPECT_FALSE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->nowComposer()->isShown());
    EXPECT_EQ(scene->nowComposer()->draft(), activity("gaming"));
    EXPECT_EQ(scene->nowComposer()->heightCap(), scene->popoverHeightCap());
    EXPECT_FALSE(scene->actionScrim()->isHidden());
    EXPECT_EQ(scene->panels().studioConsole->engaged(), vidar::StudioConsoleView::Cell::status);
    EXPECT_EQ(scene->nowComposer()->frame().origin.x,
        vidar::ShelfGeometry::nowComposerX(scene->studioOriginX(), scene->frame().size.width));

    // The composer's own dismissal returns to the profile it was opened from.
    scene->nowComposer()->hide();
    EXPECT_TRUE(scene->actionScrim()->isHidden());
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());

    // Closing it from the shelf never does.
    scene->openNowComposer(true);
    scene->closeNowComposer();
    EXPECT_FALSE(scene->nowComposer()->isShown());
    EXPECT_FALSE(scene->panels().profileView->isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());
}

// The left edge is a centre minus 414, half of 828. With the card's right edge at 1000 the span
// from 78 is 922, wide enough for 828, so the centre is (78 + 1000) / 2 = 539 and the result 125.
// A narrower span uses the scene's centre instead. The result is then held between 4 and the scene
// width minus 832: a 500 wide scene gives 250 − 414 = −164, raised to 4.
TEST(ShelfGeometry, NowComposerX)
{
    struct Case {
        double studioRight, sceneWidth, x;
    };
    const Case cases[] = {
        { 600, 1000, 86 }, // centred on the scene
        { 1000, 1000, 125 }, // centred between the first card and the owner card
        { 600, 500, 4 }, // never left of the margin
        { 600, 1200, 186 }, // centre 600: 600 − 414
        { 900, 1700, 436 }, // 900 − 78 < 828: centred on the scene
        { 1000, 900, 68 }, // centre 539 is capped at 900 − 832
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.studioRight);
        SCOPED_TRACE(c.sceneWidth);
        // The cases give the owner card's right edge, but the function takes its left edge, 92
        // points before it.
        EXPECT_EQ(vidar::ShelfGeometry::nowComposerX(c.studioRight - 92, c.sceneWidth), c.x);
    }
}

} // namespace

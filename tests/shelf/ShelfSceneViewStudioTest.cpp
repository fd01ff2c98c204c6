#include "ShelfSceneFixture.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "rig/HeadStudioView.h"
#include "shelf/ShelfGeometry.h"

namespace {

using vidar::OwnerProfileData;
using vidar::ShelfSceneView;
using vidar::StudioMode;
using Toggle = vidar::SettingsView::Toggle;

class ShelfSceneViewStudioTest : public test::ShelfSceneTest {
protected:
    // Every report, in order, with the profile it carried.
    struct Recorder {
        std::vector<std::string> order;
        std::vector<OwnerProfileData> profiles;

        void attach(ShelfSceneView& scene)
        {
            scene.onOwnerProfileChanged = [this](const OwnerProfileData& profile) {
                order.push_back("profile");
                profiles.push_back(profile);
            };
            scene.onSaveAppearance = [this](const vidar::OwnerAppearance&) { order.push_back("appearance"); };
            scene.onAlwaysOnTopChanged = [this](bool on) { order.push_back(on ? "onTop" : "notOnTop"); };
            scene.onCompactChanged = [this](bool on) { order.push_back(on ? "compact" : "full"); };
            scene.onOwnerMoodChanged = [this](const std::optional<vidar::Mood>&) { order.push_back("mood"); };
        }
    };
};

TEST_F(ShelfSceneViewStudioTest, SavingTheStudioNormalisesTheHandle)
{
    struct Case {
        std::optional<std::string> typed;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        { "sam", "@sam" },
        { "   ", std::nullopt },
        { "@sam ", "@sam" },
        { "@@sam", "@sam" },
        { "@", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(none)"));
        auto scene = makeScene();
        scene->openStudio(StudioMode::identity, false);
        scene->headStudio->setEditedHandle(c.typed);
        scene->headStudio->setEditedName(std::string("  Саша \n"));
        scene->headStudio->onSave(scene->ownerAppearance());
        EXPECT_EQ(scene->ownerHandle(), c.stored);
        EXPECT_EQ(scene->ownerName(), "Саша");
        EXPECT_EQ(scene->ownerProfileData().handle, c.stored);
    }
}

TEST_F(ShelfSceneViewStudioTest, SavingReportsOnceOrTwiceWhenTheTaglineChanged)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    scene->openStudio(StudioMode::identity, false);
    EXPECT_TRUE(scene->headStudio->isShown());
    EXPECT_EQ(scene->headStudio->editedName(), "Вика");
    EXPECT_EQ(scene->studioCard->engaged(), vidar::StudioCardView::Zone::head);
    scene->headStudio->onSave(scene->ownerAppearance());
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "appearance", "profile" }));
    EXPECT_FALSE(scene->headStudio->isShown());

    recorder.order.clear();
    scene->openStudio(StudioMode::identity, false);
    scene->headStudio->setEditedTagline(std::string(" пишу код "));
    scene->headStudio->onSave(scene->ownerAppearance());
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "appearance", "profile", "profile" }));
    EXPECT_EQ(scene->ownerTagline(), "пишу код");
    EXPECT_EQ(recorder.profiles.back().tagline, "пишу код");
}

TEST_F(ShelfSceneViewStudioTest, LeavingTheStudioKeepsTheProfileAndReturnsToIt)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    scene->openOwnerProfile();
    scene->openStudio(StudioMode::identity, true);
    EXPECT_FALSE(scene->profileView->isShown());
    scene->headStudio->setEditedName(std::string("Другая"));
    scene->headStudio->onBack();
    EXPECT_FALSE(scene->headStudio->isShown());
    EXPECT_EQ(scene->ownerName(), "Вика");
    EXPECT_TRUE(recorder.order.empty());
    EXPECT_TRUE(scene->profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());
}

TEST_F(ShelfSceneViewStudioTest, SettingsSwitches)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);

    scene->setSetting(Toggle::compact, true);
    EXPECT_TRUE(scene->isCompact());
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile", "compact" }));
    scene->setSetting(Toggle::compact, false);

    recorder.order.clear();
    scene->setSetting(Toggle::alwaysOnTop, false);
    EXPECT_FALSE(scene->ownerSettings().alwaysOnTop);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "notOnTop", "profile" }));
    EXPECT_FALSE(recorder.profiles.back().settings.alwaysOnTop);

    struct Case {
        Toggle toggle;
        bool vidar::AppSettings::*field;
    };
    const Case cases[] = {
        { Toggle::presence, &vidar::AppSettings::showPresence },
        { Toggle::events, &vidar::AppSettings::showEvents },
        { Toggle::quietHours, &vidar::AppSettings::quietHours },
        { Toggle::showTogether, &vidar::AppSettings::showTogether },
        { Toggle::notifications, &vidar::AppSettings::systemNotifications },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.toggle));
        const bool flipped = !(scene->ownerSettings().*c.field);
        recorder.order.clear();
        scene->setSetting(c.toggle, flipped);
        EXPECT_EQ(scene->ownerSettings().*c.field, flipped);
        EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile" }));
        EXPECT_EQ(recorder.profiles.back().settings.*c.field, flipped);
    }

    recorder.order.clear();
    const auto privacy = scene->ownerSettings().nowPrivacy;
    scene->setNowPrivacy(privacy);
    EXPECT_TRUE(recorder.order.empty());
    const auto other = privacy == vidar::AppSettings::NowPrivacy::friends
        ? vidar::AppSettings::NowPrivacy::nobody
        : vidar::AppSettings::NowPrivacy::friends;
    scene->setNowPrivacy(other);
    EXPECT_EQ(scene->ownerSettings().nowPrivacy, other);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile" }));
}

TEST_F(ShelfSceneViewStudioTest, TheSettingsOpenWithTheOwnersSettings)
{
    auto scene = makeScene();
    scene->openSettings();
    EXPECT_TRUE(scene->settingsView->isShown());
    EXPECT_EQ(scene->settingsView->settings(), scene->ownerSettings());
    EXPECT_EQ(scene->studioConsole->engaged(), vidar::StudioConsoleView::Cell::settings);
    scene->settingsView->onClose();
    EXPECT_FALSE(scene->settingsView->isShown());
    EXPECT_FALSE(scene->studioConsole->engaged());
}

TEST_F(ShelfSceneViewStudioTest, AProfileFromTheServerIsTakenWithoutAReport)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    OwnerProfileData profile = OwnerProfileData::default_();
    profile.name = "";
    profile.handle = "  kai ";
    profile.tagline = " ";
    profile.status = " тут ";
    profile.dnd = true;
    profile.tags = { "код" };
    profile.settings.demoPending = true;
    profile.settings.demoDismissed = false;
    profile.nowStatus = vidar::OwnerNowStatus { vidar::OwnerNowElement("reading") };
    profile.nowStatus->mood = vidar::OwnerNowElement("happy");
    scene->applyOwnerProfile(profile);

    EXPECT_EQ(recorder.order, (std::vector<std::string> { "mood" }));
    EXPECT_FALSE(scene->ownerName());
    EXPECT_EQ(scene->ownerHandle(), "@kai");
    EXPECT_FALSE(scene->ownerTagline());
    EXPECT_EQ(scene->ownerStatus(), "тут");
    EXPECT_TRUE(scene->ownerDND());
    EXPECT_EQ(scene->ownerTags(), profile.tags);
    EXPECT_EQ(scene->ownerMood(), vidar::Mood::sunny);
    EXPECT_EQ(scene->ownerNowStatus(), profile.nowStatus);
    EXPECT_TRUE(scene->demoShown());
    // The now-status arrived without counting as the owner's own change.
    EXPECT_FALSE(scene->ownerNowAt());

    scene->applyOwnerProfile(profile);
    EXPECT_TRUE(scene->demoShown());
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "mood", "mood" }));
}

TEST_F(ShelfSceneViewStudioTest, IdentityAndTaglineSetters)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    scene->setOwnerTagline(std::string(" "));
    EXPECT_TRUE(recorder.order.empty());
    scene->setOwnerTagline(std::string("рисую "));
    EXPECT_EQ(scene->ownerTagline(), "рисую");
    EXPECT_EQ(recorder.order.size(), 1u);

    // Identity reports even without a change.
    scene->setOwnerIdentity(std::string("Вика"), std::string("vika"), {});
    scene->setOwnerIdentity(std::string("Вика"), std::string("@vika"), {});
    EXPECT_EQ(recorder.order.size(), 3u);
    EXPECT_EQ(scene->ownerHandle(), "@vika");

    scene->peekCompact(2);
    EXPECT_FALSE(scene->peekIndex);
}

TEST(ShelfGeometry, OverlayNudge)
{
    const kit::Rect visible { 0, 0, 1000, 800 };
    struct Case {
        std::string name;
        double windowX;
        kit::Rect overlay;
        std::optional<double> shift;
    };
    const Case cases[] = {
        { "inside", 100, { 10, 0, 500, 100 }, std::nullopt },
        { "0.4 beyond the right edge", 100, { 10, 0, 890.4, 100 }, std::nullopt },
        { "30 beyond the right edge", 100, { 10, 0, 920, 100 }, -30 },
        { "20 beyond the left edge", -50, { 30, 0, 200, 100 }, 20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shift = vidar::ShelfGeometry::overlayNudge(c.windowX, c.overlay, visible);
        ASSERT_EQ(shift.has_value(), c.shift.has_value());
        if (shift)
            EXPECT_NEAR(*shift, *c.shift, 1e-9);
    }
}

} // namespace

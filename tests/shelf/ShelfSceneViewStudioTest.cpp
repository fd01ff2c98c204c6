/*
 * Checks how the owner's own data moves through the shelf: edited in the studio, switched in the
 * settings, taken from a server profile, and shown in the profile popover and on the together
 * card. Most tests attach a recorder to a fresh scene, act through the panels or the scene's
 * setters, then compare the order of the reports with the stored owner. That order is part of what
 * is checked, as is silence when nothing changed or the change came from outside. Content is read
 * from what the popover last built, so a check after a change also proves that it was rebuilt. One
 * plain test covers the geometry that shifts an overlay back into view.
 */
#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "panels/ProfileView.h"
#include "rig/HeadStudioView.h"
#include "rig/KawaiiRig.h"
#include "shelf/ShelfGeometry.h"
#include "together/TogetherCardView.h"

namespace shelf_scene_view_studio_test {

using vidar::OwnerProfileData;
using vidar::ShelfSceneView;
using vidar::StudioMode;
using Toggle = vidar::SettingsView::Toggle;
using vidar::ProfileView;
using Plate = vidar::ProfileBento::Plate;
using Action = ProfileView::Action;

// Shares the report recorder and the readers that pull single pieces out of the built profile
// popover, so tests compare content rather than drawing.
class ShelfSceneViewStudioTest : public test::ShelfSceneTest {
protected:
    // Every report, in order, with the profile it carried.
    struct Recorder {
        // One word for each report of any kind, while `profiles` grows only with "profile"
        // reports; the same index in the two lists need not mean the same report.
        std::vector<std::string> order;
        std::vector<OwnerProfileData> profiles;

        // Replaces the scene's callbacks with ones that point back to this recorder, so it must
        // stay where it is while the scene reports. Attached after the scene is made, it does not
        // see reports from the setup.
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

    // Throws when the plate was not built, which fails the test. The reference belongs to the
    // popover's current build, so fetch it again after anything that rebuilds the popover.
    static const ProfileView::Built& plate(const ShelfSceneView& scene, Plate which)
    {
        return scene.panels().profileView->built().at(which);
    }
    static std::string headerName(const ShelfSceneView& scene)
    {
        return std::get<ProfileView::HeaderContent>(plate(scene, Plate::header).content).name;
    }
    static std::optional<std::string> nowLine(const ShelfSceneView& scene)
    {
        return std::get<ProfileView::OwnerNowContent>(plate(scene, Plate::now).content).line;
    }
    // Both steps are checked: a plate that holds no stack, or a row that is no control row, throws
    // instead of giving a wrong value.
    static const ProfileView::ControlRow& controlRow(const ShelfSceneView& scene, size_t row)
    {
        const auto& stack = std::get<ProfileView::StackContent>(plate(scene, Plate::actions).content);
        return std::get<ProfileView::ControlRow>(stack.rows.at(row));
    }
    // The do-not-disturb chip is the first control of the first row. If the rows are rearranged,
    // this is the place to adjust.
    static const ProfileView::StatusChip& dndChip(const ShelfSceneView& scene)
    {
        return std::get<ProfileView::StatusChip>(controlRow(scene, 0).controls.at(0));
    }
};

// Whatever was typed, a stored handle has no surrounding blanks and exactly one leading "@", or is
// absent. "@@sam" becomes "@sam"; "@" and three blanks have nothing left after cleaning and are
// stored as none.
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
        scene->panels().headStudio->setEditedHandle(c.typed);
        // Names are trimmed too, the line break included, but get no prefix.
        scene->panels().headStudio->setEditedName(std::string("  Саша \n"));
        // Calls the studio's save handler with the appearance already stored, so only the typed
        // fields differ.
        scene->panels().headStudio->onSave(scene->people()->owner().appearance);
        EXPECT_EQ(scene->people()->owner().handle, c.stored);
        EXPECT_EQ(scene->people()->owner().name, "Саша");
        // The profile data handed out must carry the cleaned handle as well, not the text as
        // typed.
        EXPECT_EQ(scene->ownerProfileData().handle, c.stored);
    }
}

// A save always reports the appearance and then the profile, even when nothing was edited. A
// changed tagline adds another profile report.
TEST_F(ShelfSceneViewStudioTest, SavingReportsOnceOrTwiceWhenTheTaglineChanged)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    scene->openStudio(StudioMode::identity, false);
    EXPECT_TRUE(scene->panels().headStudio->isShown());
    EXPECT_EQ(scene->panels().headStudio->editedName(), "Вика");
    EXPECT_EQ(scene->panels().studioCard->engaged(), vidar::StudioCardView::Zone::head);
    scene->panels().headStudio->onSave(scene->people()->owner().appearance);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "appearance", "profile" }));
    EXPECT_FALSE(scene->panels().headStudio->isShown());

    // Cleared so that the second save is counted alone.
    recorder.order.clear();
    scene->openStudio(StudioMode::identity, false);
    scene->panels().headStudio->setEditedTagline(std::string(" пишу код "));
    scene->panels().headStudio->onSave(scene->people()->owner().appearance);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "appearance", "profile", "profile" }));
    EXPECT_EQ(scene->people()->owner().tagline, "пишу код");
    // The last of the two profile reports has to contain the new tagline, trimmed, since a
    // listener keeping the latest profile would store that one.
    EXPECT_EQ(recorder.profiles.back().tagline, "пишу код");
}

// Edits live in the studio until they are saved: going back drops the typed name and reports
// nothing.
TEST_F(ShelfSceneViewStudioTest, LeavingTheStudioKeepsTheProfileAndReturnsToIt)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    scene->openOwnerProfile();
    // Passing true ties the studio to the profile it was opened from: the popover closes now and
    // comes back when the studio is left.
    scene->openStudio(StudioMode::identity, true);
    EXPECT_FALSE(scene->panels().profileView->isShown());
    scene->panels().headStudio->setEditedName(std::string("Другая"));
    scene->panels().headStudio->onBack();
    EXPECT_FALSE(scene->panels().headStudio->isShown());
    EXPECT_EQ(scene->people()->owner().name, "Вика");
    EXPECT_TRUE(recorder.order.empty());
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());
}

// Every switch updates the stored settings and reports the profile. Compact and always-on-top also
// have a report of their own, and its place differs: "compact" follows the profile, "notOnTop"
// comes before it.
TEST_F(ShelfSceneViewStudioTest, SettingsSwitches)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);

    scene->setSetting(Toggle::compact, true);
    EXPECT_TRUE(scene->isCompact());
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile", "compact" }));
    // Puts the scene back to full size before the remaining switches are tried; its reports are
    // thrown away by the clear below.
    scene->setSetting(Toggle::compact, false);

    recorder.order.clear();
    scene->setSetting(Toggle::alwaysOnTop, false);
    EXPECT_FALSE(scene->people()->owner().settings.alwaysOnTop);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "notOnTop", "profile" }));
    EXPECT_FALSE(recorder.profiles.back().settings.alwaysOnTop);

    // Ties each switch to the setting it should change, so a switch wired to the wrong field fails
    // under its own trace.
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
        // Starting from the stored value makes each step a real change, whatever the defaults are.
        const bool flipped = !(scene->people()->owner().settings.*c.field);
        recorder.order.clear();
        scene->setSetting(c.toggle, flipped);
        EXPECT_EQ(scene->people()->owner().settings.*c.field, flipped);
        EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile" }));
        EXPECT_EQ(recorder.profiles.back().settings.*c.field, flipped);
    }

    recorder.order.clear();
    // Setting the audience it already has must stay silent. The other value is picked from the
    // current one, so the second call is a change under any default.
    const auto privacy = scene->people()->owner().settings.nowPrivacy;
    scene->people()->setNowPrivacy(privacy);
    EXPECT_TRUE(recorder.order.empty());
    const auto other = privacy == vidar::AppSettings::NowPrivacy::friends
        ? vidar::AppSettings::NowPrivacy::nobody
        : vidar::AppSettings::NowPrivacy::friends;
    scene->people()->setNowPrivacy(other);
    EXPECT_EQ(scene->people()->owner().settings.nowPrivacy, other);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile" }));
}

// Opening the settings copies the stored values into the panel, and marks the console's settings
// cell for as long as the panel is open.
TEST_F(ShelfSceneViewStudioTest, TheSettingsOpenWithTheOwnersSettings)
{
    auto scene = makeScene();
    scene->openSettings();
    EXPECT_TRUE(scene->panels().settingsView->isShown());
    // Every switch and the audience show what is stored.
    const auto& settings = scene->people()->owner().settings;
    const std::pair<Toggle, bool> stored[]
        = { { Toggle::presence, settings.showPresence }, { Toggle::events, settings.showEvents },
              { Toggle::quietHours, settings.quietHours }, { Toggle::alwaysOnTop, settings.alwaysOnTop },
              { Toggle::compact, settings.compact }, { Toggle::showTogether, settings.showTogether },
              { Toggle::notifications, settings.systemNotifications } };
    for (const auto& [toggle, on] : stored)
        EXPECT_EQ(scene->panels().settingsView->isOn(toggle), on);
    EXPECT_EQ(scene->panels().settingsView->selectedPrivacy(), settings.nowPrivacy);
    EXPECT_EQ(scene->panels().studioConsole->engaged(), vidar::StudioConsoleView::Cell::settings);
    scene->panels().settingsView->onClose();
    EXPECT_FALSE(scene->panels().settingsView->isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());
}

// A profile from outside is cleaned like typed input and stored, but not reported as the owner's
// change, or it would be announced as news by the side that just received it.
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
    // Pending and not dismissed is the combination under which the demo is expected to be shown.
    profile.settings.demoPending = true;
    profile.settings.demoDismissed = false;
    profile.nowStatus = vidar::OwnerNowStatus { vidar::OwnerNowElement("reading") };
    profile.nowStatus->mood = vidar::OwnerNowElement("happy");
    scene->applyOwnerProfile(profile);

    // The mood is the one thing reported, because it is derived here from the now-status: "happy"
    // becomes Mood::sunny.
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "mood" }));
    // An empty name and a blank tagline are stored as absent, not as empty text.
    EXPECT_FALSE(scene->people()->owner().name);
    EXPECT_EQ(scene->people()->owner().handle, "@kai");
    EXPECT_FALSE(scene->people()->owner().tagline);
    EXPECT_EQ(scene->people()->owner().status, "тут");
    EXPECT_TRUE(scene->people()->owner().dnd);
    EXPECT_EQ(scene->people()->owner().tags, profile.tags);
    EXPECT_EQ(scene->ownerMood(), vidar::Mood::sunny);
    EXPECT_EQ(scene->ownerNowStatus(), profile.nowStatus);
    EXPECT_TRUE(scene->demoShown());
    // The now-status arrived without counting as the owner's own change.
    EXPECT_FALSE(scene->ownerNowAt());

    // The same profile again must not hide the demo. The mood is reported once more although it
    // did not change, so listeners have to accept repeats.
    scene->applyOwnerProfile(profile);
    EXPECT_TRUE(scene->demoShown());
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "mood", "mood" }));
}

// The tagline setter reports only a change, while the identity setter reports on each call.
TEST_F(ShelfSceneViewStudioTest, IdentityAndTaglineSetters)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    // Trimming turns the blank into no tagline, which is what this owner already has, so there is
    // nothing to report.
    scene->setOwnerTagline(std::string(" "));
    EXPECT_TRUE(recorder.order.empty());
    scene->setOwnerTagline(std::string("рисую "));
    EXPECT_EQ(scene->people()->owner().tagline, "рисую");
    EXPECT_EQ(recorder.order.size(), 1u);

    // Identity reports even without a change.
    scene->setOwnerIdentity(std::string("Вика"), std::string("vika"), {});
    scene->setOwnerIdentity(std::string("Вика"), std::string("@vika"), {});
    // One report from the tagline and two from the identity calls, although "vika" and "@vika" end
    // up as the same handle.
    EXPECT_EQ(recorder.order.size(), 3u);
    EXPECT_EQ(scene->people()->owner().handle, "@vika");

    // Compact was not turned on in this test, and the peek leaves no card index behind.
    scene->peekCompact(2);
    EXPECT_FALSE(scene->peekIndex());
}

TEST_F(ShelfSceneViewStudioTest, TheOwnersProfileHeaderAndNowLine)
{
    // The first optional fields are what is stored before the scene exists; the last three are
    // what the popover should show. A missing handle is shown as empty text, while a missing line
    // stays absent.
    struct Case {
        std::string name;
        std::optional<std::string> ownerName;
        std::optional<std::string> handle;
        std::optional<std::string> status;
        std::optional<vidar::OwnerNowStatus> now;
        std::string header;
        std::string shownHandle;
        std::optional<std::string> line;
    };
    vidar::OwnerNowStatus reading { vidar::OwnerNowElement("reading") };
    // The place has markup in it on purpose: the expected line comes from fullLine() on the same
    // status, so any escaping or stripping on the way to the popover would show up as a
    // difference.
    reading.place = vidar::OwnerNowElement("cafe", std::string("<i>у окна</i>"));
    const auto readingLine = reading.fullLine();
    ASSERT_TRUE(readingLine);
    const Case cases[] = {
        { "named", "Вика", "@vika", std::nullopt, std::nullopt, "Вика", "@vika", std::nullopt },
        { "no name", std::nullopt, std::nullopt, "тут", std::nullopt, "Ты", "", "тут" },
        { "a cleared name", "", std::nullopt, std::nullopt, std::nullopt, "ты", "", std::nullopt },
        { "a now-status wins over the line", "Вика", "@vika", "тут", reading, "Вика", "@vika", readingLine },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerProfileData stored = OwnerProfileData::default_();
        stored.nowStatus = c.now;
        stored.name = c.ownerName;
        stored.handle = c.handle;
        stored.tags = { "код" };
        stored.tagline = "строю";
        stored.status = c.status;
        stored.onboarded = true;
        // Created directly from the stored profile rather than through makeScene, since each case
        // needs a different owner from the start.
        auto scene = ShelfSceneView::create(5, setup(stored));
        scene->openOwnerProfile();
        const auto& view = *scene->panels().profileView;
        EXPECT_TRUE(view.isOwner());
        EXPECT_FALSE(view.friendIndex());
        EXPECT_EQ(headerName(*scene), c.header);
        EXPECT_EQ(
            std::get<ProfileView::HeaderContent>(plate(*scene, Plate::header).content).handle, c.shownHandle);
        // The owner's own words go over unchanged, to be drawn as plain text.
        EXPECT_EQ(nowLine(*scene), c.line);
        // The plate's content is a variant, so the expected value is wrapped in the same type;
        // this compares the kind of content along with the tagline and tags.
        EXPECT_EQ(plate(*scene, Plate::about).content,
            (decltype(ProfileView::Built::content) { ProfileView::AboutContent { "строю", { "код" } } }));
        // The owner has no mutual friends with themselves, so that plate is left out rather than
        // built empty.
        EXPECT_FALSE(view.built().contains(Plate::mutuals));
    }

    // A profile from the server with an empty name reads "Ты" in the open popover.
    auto scene = makeScene();
    scene->openOwnerProfile();
    EXPECT_EQ(headerName(*scene), "Вика");
    OwnerProfileData profile = OwnerProfileData::default_();
    profile.name = "";
    // Here the empty name passes through the cleaning of incoming profiles and becomes absent,
    // which is why the header differs from the "cleared name" case above.
    scene->applyOwnerProfile(profile);
    EXPECT_EQ(headerName(*scene), "Ты");
}

// Compares the two rows of controls exactly, then taps each control and follows it to the panel it
// opens and back.
TEST_F(ShelfSceneViewStudioTest, TheOwnersActionsAndWhatTheyDo)
{
    auto scene = makeScene();
    Recorder recorder;
    recorder.attach(*scene);
    scene->openOwnerProfile();
    // The same popover object is closed, reopened and rebuilt throughout, so this reference holds
    // for the whole test; only its content changes.
    auto& view = *scene->panels().profileView;

    const auto& stack = std::get<ProfileView::StackContent>(plate(*scene, Plate::actions).content);
    EXPECT_EQ(stack.width, 256);
    EXPECT_EQ(stack.rowGap, 8);
    ASSERT_EQ(stack.rows.size(), 2u);
    // A copy on purpose: it still holds the state from before the first tap and serves later as
    // the outdated chip.
    const auto chip = dndChip(*scene);
    EXPECT_EQ(chip.text, "не беспокоить");
    EXPECT_FALSE(chip.active);
    // The width follows from the text, so only a plausible range is checked, and the expected row
    // below is worked out from the actual value.
    EXPECT_GT(chip.width, 60);
    EXPECT_LT(chip.width, 160);
    // The settings button fills what the chip and the 8-wide gap leave of 232: a chip 100 wide
    // would leave 124. The second row comes to the same width with 112 + 8 + 112.
    const ProfileView::ControlRow first {
        { chip, ProfileView::ActionButton { "настройки", Action::openSettings, 232 - chip.width - 8 } }, 8,
        false
    };
    const ProfileView::ControlRow second { { ProfileView::ActionButton { "облик", Action::editLook, 112 },
                                               ProfileView::ActionButton {
                                                   "о себе", Action::editProfile, 112 } },
        8, false };
    EXPECT_EQ(controlRow(*scene, 0), first);
    EXPECT_EQ(controlRow(*scene, 1), second);

    // The chip asks for the opposite of what it showed; the open popover is rebuilt with it lit.
    view.tap(chip);
    EXPECT_TRUE(scene->people()->owner().dnd);
    EXPECT_EQ(recorder.order, (std::vector<std::string> { "profile" }));
    EXPECT_TRUE(recorder.profiles.back().dnd);
    EXPECT_TRUE(view.isShown());
    EXPECT_TRUE(dndChip(*scene).active);
    // The caption under the owner's card tells it too.
    EXPECT_EQ(scene->studioCaption()->label()->text(), "Ты · не беспокоить");
    // A chip built before the change still asks for what it offered then.
    view.tap(chip);
    // Tapping the outdated chip asks for "on" again and leaves it on. A tap that simply flipped
    // the current state would have turned it off here.
    EXPECT_TRUE(scene->people()->owner().dnd);
    // Read afresh from the rebuilt popover, the chip now offers "off".
    view.tap(dndChip(*scene));
    EXPECT_FALSE(scene->people()->owner().dnd);
    EXPECT_FALSE(dndChip(*scene).active);

    view.tap(Action::openSettings);
    EXPECT_TRUE(scene->panels().settingsView->isShown());
    // The settings take the popover's place, so the two are not open together.
    EXPECT_FALSE(view.isShown());

    // The popover has to be opened again because the settings closed it.
    scene->openOwnerProfile();
    view.tap(Action::editLook);
    EXPECT_TRUE(scene->panels().headStudio->isShown());
    EXPECT_EQ(scene->panels().headStudio->mode(), StudioMode::appearance);
    EXPECT_FALSE(scene->panels().settingsView->isShown());
    // Opened from the profile, the studio hands back to the owner's popover on leaving, and on
    // saving as well further down.
    scene->panels().headStudio->onBack();
    EXPECT_TRUE(view.isShown());
    EXPECT_TRUE(view.isOwner());

    view.tap(Action::editProfile);
    EXPECT_EQ(scene->panels().headStudio->mode(), StudioMode::identity);
    scene->panels().headStudio->setEditedName(std::string("Ника"));
    scene->panels().headStudio->onSave(scene->people()->owner().appearance);
    // Saving returns to the profile, which shows the new name.
    EXPECT_TRUE(view.isShown());
    EXPECT_EQ(headerName(*scene), "Ника");
}

// While it is open, the owner's popover is rebuilt after each setter with no need to reopen it.
TEST_F(ShelfSceneViewStudioTest, TheOwnersProfileFollowsChangesWhileOpenAndHangsFromTheStudioCard)
{
    auto scene = makeScene();
    scene->openOwnerProfile();
    // The popover hangs from the owner's own card, and that card shows itself engaged meanwhile.
    EXPECT_EQ(scene->lastProfileAnchor(), scene->panels().studioCard->frame());
    EXPECT_TRUE(scene->panels().studioCard->profileEngaged());

    scene->applyOwnerNowStatus(vidar::OwnerNowStatus { vidar::OwnerNowElement("reading") });
    EXPECT_EQ(nowLine(*scene), scene->ownerNowStatus()->fullLine());
    scene->setOwnerIdentity(std::string("Ника"), std::string("nika"), { "чай" });
    EXPECT_EQ(headerName(*scene), "Ника");
    EXPECT_EQ(std::get<ProfileView::HeaderContent>(plate(*scene, Plate::header).content).handle, "@nika");
    scene->setOwnerTagline(std::string(" пишу код "));
    EXPECT_EQ(plate(*scene, Plate::about).content,
        (decltype(ProfileView::Built::content) { ProfileView::AboutContent { "пишу код", { "чай" } } }));

    // A friend's profile opened over it takes the same popover; the owner's content no longer follows.
    scene->openProfile(1);
    EXPECT_FALSE(scene->panels().profileView->isOwner());
    // The change is still stored, but the popover now belongs to friend 1, so its header must keep
    // that friend's name.
    scene->setOwnerIdentity(std::string("Вика"), std::string("vika"), {});
    EXPECT_EQ(headerName(*scene), "друг");
}

TEST(ShelfGeometry, OverlayNudge)
{
    // Horizontal limits are 0 and 1000. The overlay's position is relative to the window, so its
    // left edge on screen is windowX plus its own x.
    const kit::Rect visible { 0, 0, 1000, 800 };
    struct Case {
        std::string name;
        double windowX;
        kit::Rect overlay;
        std::optional<double> shift;
    };
    // The right edges are 100 + 10 + 890.4 = 1000.4, an overhang small enough to ignore, and 100 +
    // 10 + 920 = 1030, which needs a shift of -30. On the left, -50 + 30 = -20 needs +20.
    const Case cases[] = {
        { "inside", 100, { 10, 0, 500, 100 }, std::nullopt },
        { "0.4 beyond the right edge", 100, { 10, 0, 890.4, 100 }, std::nullopt },
        { "30 beyond the right edge", 100, { 10, 0, 920, 100 }, -30 },
        { "20 beyond the left edge", -50, { 30, 0, 200, 100 }, 20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shift = vidar::ShelfGeometry::overlayNudge(c.windowX, c.overlay, visible);
        // Must stop the test on a mismatch, because both values are read below once one is known
        // to exist.
        ASSERT_EQ(shift.has_value(), c.shift.has_value());
        if (shift) {
            EXPECT_NEAR(*shift, *c.shift, 1e-9);
        }
    }
}

// The owner's head on the together card has to take over a look that arrives with a profile,
// whether or not a session is running and whether or not the style changes.
TEST_F(ShelfSceneViewStudioTest, TheTogetherCardShowsTheOwnerWithTheOwnersOwnLook)
{
    struct Case {
        const char* how;
        std::string style;
        bool inPair;
    };
    const Case cases[] = {
        { "the same style", "kawaii", false },
        { "another style", "sticker", false },
        { "the same style, in a pair", "kawaii", true },
        { "another style, in a pair", "hybrid", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto scene = makeScene();
        // The owner comes after the five friends, so index 5 picks the owner's head among the
        // rigs.
        constexpr int64_t owner = 5;
        // The session starts before the look arrives, so these cases test a change made while the
        // owner is seated.
        if (c.inPair)
            scene->acceptTogether(1, vidar::TogetherActivity::coffee, std::nullopt);
        auto look = vidar::OwnerAppearance::default_();
        look.skinIndex = 3;
        look.hairIndex = 4;
        look.glasses = 2;
        look.styleRaw = c.style;
        // The first run hands the look over with the rest of the profile.
        auto profile = scene->ownerProfileData();
        profile.appearance = look;
        scene->applyOwnerProfile(profile);
        // A head of another style is changed between sessions, never under the owner's eyes.
        if (c.inPair && look.style() != vidar::RigStyle::kawaii) {
            scene->endTogether();
            time.advance(1);
            time.engine.evaluate(time.now());
        }
        // The cast confirms the kind of rig before its preset and style are read; null would mean
        // the owner is drawn by something else.
        const auto* rig = dynamic_cast<const vidar::KawaiiRig*>(
            scene->together()->rigs()[static_cast<size_t>(owner)].get());
        ASSERT_TRUE(rig);
        EXPECT_EQ(rig->preset(), look.preset());
        EXPECT_EQ(rig->style(), look.style());

        // And the next session shows it.
        scene->endTogether();
        // A new partner starts a second session, with the owner listed first.
        scene->acceptTogether(2, vidar::TogetherActivity::work, std::nullopt);
        EXPECT_EQ(scene->together()->members(), (std::vector<int64_t> { owner, 2 }));
        // Fetched again rather than reused, because the earlier pointer does not keep its rig
        // alive if the card has replaced it.
        rig = dynamic_cast<const vidar::KawaiiRig*>(
            scene->together()->rigs()[static_cast<size_t>(owner)].get());
        ASSERT_TRUE(rig);
        EXPECT_EQ(rig->preset(), look.preset());
    }
}

} // namespace shelf_scene_view_studio_test

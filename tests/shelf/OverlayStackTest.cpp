/*
 * Checks the stack that decides which overlays must close when another opens, how far the shown
 * ones reach past the scene, and where the scrims lie. The stack asks callbacks registered per
 * kind whether an overlay is shown and what frame it has, and it closes or opens through its
 * delegate. The Overlays fake plays both parts from the same maps, so a close made through the
 * delegate is visible to the next question the stack asks.
 */
#include "shelf/OverlayStack.h"

#include "panels/ProfileScrim.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using vidar::OverlayKind;
using vidar::OverlayKinds;
using vidar::OverlayStack;
using Kind = OverlayKind;

// Overlays as plain flags and frames, and a delegate that closes and opens them and records the order.
struct Overlays final : OverlayStack::Delegate {
    // A kind not yet in the map reads as false, and one without a frame as a default rectangle, so
    // a test sets only what it needs.
    std::map<Kind, bool> shown;
    std::map<Kind, kit::Rect> frames;
    std::vector<Kind> closed;
    std::vector<Kind> opened;
    // Closing the profile also hides the message composer, as the scene's close steps can.
    bool profileTakesComposer { false };

    // The expectation makes any attempt to close an overlay that is already closed fail the test.
    // The flag is cleared at once so that later steps see the new state.
    void closeOverlay(Kind kind) override
    {
        EXPECT_TRUE(shown[kind]);
        closed.push_back(kind);
        shown[kind] = false;
        if (kind == Kind::profile && profileTakesComposer)
            shown[Kind::composer] = false;
    }
    void openOverlay(Kind kind) override
    {
        EXPECT_FALSE(shown[kind]);
        opened.push_back(kind);
        shown[kind] = true;
    }

    void registerAll(OverlayStack& stack)
    {
        // Covers the kinds numbered 0 to 13 by casting; a kind with a higher number would stay
        // unregistered here.
        for (int i = 0; i < 14; ++i) {
            const auto kind = static_cast<Kind>(i);
            // The callbacks keep a pointer to this object, so it must outlive their use by the
            // stack. The tests declare it first, which destroys it last.
            stack.add(
                kind, [this, kind] { return shown[kind]; }, [this, kind] { return frames[kind]; });
        }
    }
};

TEST(OverlayStack, AnswersWhatIsOpenFromTheRegisteredOverlays)
{
    Overlays overlays;
    OverlayStack stack(overlays);
    // Nothing registered is never open.
    EXPECT_FALSE(stack.isOpen(Kind::history));
    overlays.registerAll(stack);
    EXPECT_FALSE(stack.anyOpen(OverlayStack::subPanels));
    overlays.shown[Kind::nowComposer] = true;
    EXPECT_TRUE(stack.isOpen(Kind::nowComposer));
    EXPECT_TRUE(stack.anyOpen(OverlayStack::subPanels));
    EXPECT_FALSE(stack.anyOpen(OverlayStack::popovers));
    // Sets join with |, and one open member is enough: the profile is closed here, the now
    // composer is open.
    EXPECT_TRUE(stack.anyOpen(OverlayKinds { Kind::profile } | OverlayKinds { Kind::nowComposer }));
    EXPECT_FALSE(stack.anyOpen({}));
}

TEST(OverlayStack, AnOpeningClosesWhatItExcludesInItsOrderAndOnlyWhatIsOpen)
{
    struct Case {
        const char* name;
        OverlayStack::Opening opening;
        std::vector<Kind> open;
        // The expected order of closing, which is the opening's own and not the order of the open
        // list. For a friend's profile the hub is listed before the composer, yet the composer
        // closes first.
        std::vector<Kind> closed;
    };
    using Opening = OverlayStack::Opening;
    const Case cases[] = {
        { "a friend's profile keeps the history and the now composer", Opening::friendProfile,
            { Kind::history, Kind::nowComposer, Kind::hub, Kind::composer }, { Kind::composer, Kind::hub } },
        { "a sub-panel closes its own composer last", Opening::subPanel,
            { Kind::composer, Kind::profile, Kind::pingStrip },
            { Kind::profile, Kind::pingStrip, Kind::composer } },
        { "the owner's profile leaves the picker", Opening::ownerProfile, { Kind::picker, Kind::settings },
            { Kind::settings } },
        { "the search closes the composer first", Opening::friendSearch,
            { Kind::picker, Kind::history, Kind::composer },
            { Kind::composer, Kind::history, Kind::picker } },
        { "the invitation closes the search", Opening::invite, { Kind::friendSearch, Kind::inviteJoin },
            { Kind::friendSearch } },
        { "nothing open, nothing closed", Opening::history, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Overlays overlays;
        OverlayStack stack(overlays);
        overlays.registerAll(stack);
        // The flags are set directly rather than through the stack, so the record of closings
        // starts empty.
        for (Kind kind : c.open)
            overlays.shown[kind] = true;
        stack.closeFor(c.opening);
        EXPECT_EQ(overlays.closed, c.closed);
    }
}

TEST(OverlayStack, AStepThatClosesAnotherOverlayLeavesThatOneAlone)
{
    Overlays overlays;
    overlays.profileTakesComposer = true;
    OverlayStack stack(overlays);
    overlays.registerAll(stack);
    overlays.shown[Kind::profile] = true;
    overlays.shown[Kind::composer] = true;
    // A sub-panel closes the profile before its composer; here the profile takes the composer along.
    stack.closeFor(OverlayStack::Opening::subPanel);
    // The composer was open when closeFor began, so the stack has to ask again before each step. A
    // list of open overlays gathered up front would close the composer a second time and trip the
    // expectation in closeOverlay.
    EXPECT_EQ(overlays.closed, (std::vector<Kind> { Kind::profile }));
}

TEST(OverlayStack, TogglesBetweenOpenAndClosed)
{
    Overlays overlays;
    OverlayStack stack(overlays);
    overlays.registerAll(stack);
    // Each toggle asks the current state: the first opens the settings, the second finds them
    // shown and closes them.
    stack.toggle(Kind::settings);
    stack.toggle(Kind::settings);
    stack.toggle(Kind::history);
    EXPECT_EQ(overlays.opened, (std::vector<Kind> { Kind::settings, Kind::history }));
    EXPECT_EQ(overlays.closed, (std::vector<Kind> { Kind::settings }));
}

TEST(OverlayStack, ReachesOverEveryShownOverlayThatGrowsTheWindow)
{
    Overlays overlays;
    OverlayStack stack(overlays);
    overlays.registerAll(stack);
    // An overlay that never grows the window is registered without a reach.
    bool banner = true;
    stack.add(
        Kind::banner, [&] { return banner; }, nullptr);
    // The banner is shown, but without a frame callback it adds nothing, and with no other overlay
    // shown there is no reach at all.
    EXPECT_EQ(stack.reach(), std::nullopt);

    // Y grows upward here: the history spans -120 to 280 and the ping strip 150 to 570, so
    // together they reach from -120 to 570. The settings would pull the lower end to -900 but are
    // never shown in this test.
    overlays.frames[Kind::history] = { 300, -120, 280, 400 };
    overlays.frames[Kind::pingStrip] = { 100, 150, 200, 420 };
    overlays.frames[Kind::settings] = { 0, -900, 10, 10 };
    overlays.shown[Kind::history] = true;
    overlays.shown[Kind::pingStrip] = true;
    EXPECT_EQ(stack.reach(), (OverlayStack::Reach { -120, 570 }));
    // A popover below the scene alone still reports its top, never less than the scene's edge.
    overlays.shown[Kind::pingStrip] = false;
    // This frame spans -300 to -100. Its upper edge lies below the scene's edge at 0, so 0 is
    // reported instead.
    overlays.frames[Kind::history] = { 300, -300, 280, 200 };
    EXPECT_EQ(stack.reach(), (OverlayStack::Reach { -300, 0 }));

    // The last argument widens the frame on its sides. The history starts at x 300, so with 4
    // points of slack it holds 297 but not 290.
    EXPECT_FALSE(stack.anyHolds(OverlayStack::popovers, { 290, -250 }, 4));
    EXPECT_TRUE(stack.anyHolds(OverlayStack::popovers, { 297, -250 }, 4));
    // The point lies inside the history's frame, but only kinds of the given set are asked.
    EXPECT_FALSE(stack.anyHolds(OverlayStack::subPanels, { 310, -250 }, 4));
    // A kind registered without a reach holds no point.
    EXPECT_FALSE(stack.anyHolds(OverlayKinds { Kind::banner }, { 0, 0 }, 1000));
}

TEST(OverlayStack, ScrimsCoverTheSceneAndWhatTheWindowGrewBelowIt)
{
    Overlays overlays;
    OverlayStack stack(overlays);
    auto catcher = vidar::ProfileScrim::create();
    auto scrim = vidar::ProfileScrim::create();
    catcher->setHidden(true);
    scrim->setHidden(true);
    stack.setScrims(catcher, scrim);
    const kit::Size scene { 992, 420 };

    stack.setDrop(60);
    // The drop is added below the scene: the origin goes to -60 and the height to 420 + 60 = 480,
    // which leaves the top edge at 420.
    EXPECT_EQ(stack.cover(scene), (kit::Rect { 0, -60, 992, 480 }));
    stack.showScrim(*scrim, scene);
    EXPECT_FALSE(scrim->isHidden());
    EXPECT_EQ(scrim->frame(), (kit::Rect { 0, -60, 992, 480 }));

    // A hidden scrim keeps its frame; the shown one follows the drop, its hole in its own coordinates.
    const kit::Rect catcherBefore = catcher->frame();
    stack.setDrop(100);
    // The hole is given in scene coordinates. The scrim starts at y -100, so in its own
    // coordinates the hole moves from 142 up to 242.
    stack.setProfileHole(kit::Rect { 78, 142, 92, 112 });
    stack.fitScrims(scene, 24);
    EXPECT_EQ(catcher->frame(), catcherBefore);
    EXPECT_EQ(scrim->frame(), (kit::Rect { 0, -100, 992, 520 }));
    EXPECT_EQ(scrim->hole(), (kit::Rect { 78, 242, 92, 112 }));
    stack.setProfileHole(std::nullopt);
    stack.fitScrims(scene, 24);
    EXPECT_EQ(scrim->hole(), std::nullopt);
}

} // namespace

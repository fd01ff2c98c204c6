/*
 * Checks three things on the profile view and its scrim without rendering: the state they hold,
 * the callbacks they fire and the calls they log. The profile is driven directly through
 * configure, show, tap and hide, and its getters are read between the steps. The scrim is put in a
 * small headless window so that a real click can reach it, and its log is then compared line by
 * line.
 */
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/FriendSearchView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;

TEST(PanelStandIns, TheProfileKnowsItsFriendUntilItHides)
{
    auto profile = ProfileView::create();
    // Hiding a profile that was never configured must leave no line in its call log.
    profile->hide();
    EXPECT_TRUE(profile->calls().lines().empty());
    profile->configure(3, "Оля", "olya", std::nullopt, {}, {}, {}, nullptr, false, true, nullptr);
    EXPECT_EQ(profile->friendIndex(), 3);
    EXPECT_FALSE(profile->isOwner());
    profile->show({ 78, 142, 92, 112 }, { 992, 420 }, std::nullopt, std::nullopt);
    EXPECT_TRUE(profile->isShown());
    // An assertion that stops the test, because the next line dereferences the plan.
    ASSERT_TRUE(profile->plan());
    EXPECT_FALSE(profile->plan()->liftsCard);
    profile->hide();
    EXPECT_FALSE(profile->friendIndex());
    EXPECT_FALSE(profile->plan());
    // The point lies inside the rectangle given to show, so only the hidden state can turn the hit
    // away.
    EXPECT_FALSE(profile->hits({ 100, 150 }));
}

TEST(PanelStandIns, TheProfilesButtonsAndChipFireTheirCallbacks)
{
    auto profile = ProfileView::create();
    std::vector<std::string> fired;
    // Builds callbacks that append their own name. The name is captured by copy because each
    // callback outlives the call that made it.
    const auto note = [&fired](std::string name) { return [&fired, name] { fired.push_back(name); }; };
    profile->onPing = note("ping");
    profile->onBubble = note("bubble");
    profile->onTogether = note("together");
    profile->onSetOnShelf = note("shelf");
    profile->onUnfriend = note("unfriend");
    profile->onBlock = note("block");
    profile->onOpenSettings = note("settings");
    profile->onEditLook = note("look");
    profile->onEditProfile = note("about");
    profile->onToggleDND = [&fired](bool on) { fired.push_back(on ? "dnd on" : "dnd off"); };
    using Action = ProfileView::Action;
    for (const auto action : { Action::ping, Action::bubble, Action::together, Action::setOnShelf,
             Action::unfriend, Action::block, Action::openSettings, Action::editLook, Action::editProfile })
        profile->tap(action);
    // The chip reports the state it asks for, not the one it shows: tapped while off it gives "dnd
    // on", tapped while on "dnd off".
    profile->tap(ProfileView::statusChip("не беспокоить", false));
    profile->tap(ProfileView::statusChip("не беспокоить", true));
    EXPECT_EQ(fired,
        (std::vector<std::string> { "ping", "bubble", "together", "shelf", "unfriend", "block", "settings",
            "look", "about", "dnd on", "dnd off" }));

    // The chip is as wide as its word needs.
    EXPECT_LT(
        ProfileView::statusChip("тихо", false).width, ProfileView::statusChip("не беспокоить", false).width);
    // The width depends on the word alone, so switching the state does not resize the chip.
    EXPECT_EQ(ProfileView::statusChip("тихо", false).width, ProfileView::statusChip("тихо", true).width);

    profile->setOwner();
    EXPECT_TRUE(profile->isOwner());
    EXPECT_FALSE(profile->friendIndex());
    // The owner's now plate is there even without a line: it invites to set one.
    EXPECT_TRUE(profile->ownerNowPlate(std::nullopt));
}

TEST(PanelStandIns, AClickOnTheScrimReportsAndHolesAreKept)
{
    kit::HeadlessWindowHost host({ 200, 200 });
    auto scrim = ProfileScrim::create();
    scrim->setFrame({ 0, 0, 200, 200 });
    host.contentView().addSubview(scrim);
    int clicks = 0;
    scrim->onClick = [&] { ++clicks; };
    host.click({ 50, 50 });
    EXPECT_EQ(clicks, 1);
    scrim->setHole(kit::Rect { 10, 20, 92, 112 }, 24);
    EXPECT_EQ(scrim->hole(), (kit::Rect { 10, 20, 92, 112 }));
    scrim->setHole(std::nullopt, 0);
    EXPECT_FALSE(scrim->hole());
    // The log holds the two hole changes and nothing for the frame or the click. Clearing the hole
    // is logged without a radius.
    EXPECT_EQ(scrim->calls().lines(),
        (std::vector<std::string> { "setHole(10 20 92 112, radius: 24)", "setHole(nil)" }));
}

} // namespace

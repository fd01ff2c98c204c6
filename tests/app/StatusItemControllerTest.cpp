#include "app/StatusItemController.h"

#include "core/CallRecord.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "kit/headless/HeadlessStatusItem.h"
#include "kit/headless/HeadlessUserDefaults.h"
#include "kit/services/Menu.h"
#include "rig/TickLoop.h"
#include "shelf/ScreenPlacement.h"
#include "shelf/ShelfPanel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace status_item_controller_test {

using vidar::StatusItemController;
using vidar::TickLoop;
using State = kit::MenuItem::State;

const kit::Rect kScreenFrame { 0, 0, 1920, 1080 };
// The visible frame equals the whole frame, so no edge is reserved and a position can be judged
// against the plain screen size. The display UUID comes back in the key the shelf's frame is saved
// under.
const kit::Screen kScreen {
    .name = "A", .frame = kScreenFrame, .visibleFrame = kScreenFrame, .displayUUID = "AAAA-1"
};

// The titles of a menu's visible items, a separator as "—".
std::vector<std::string> titles(const kit::Menu& menu)
{
    std::vector<std::string> result;
    for (const auto& item : menu.items()) {
        // Hidden items are left out, so a position in this list can differ from the one in
        // menu.items().
        if (!item->isHidden())
            result.push_back(item->isSeparatorItem() ? "—" : item->title());
    }
    return result;
}

// The titles of a menu's checked items.
std::vector<std::string> checked(const kit::Menu& menu)
{
    std::vector<std::string> result;
    for (const auto& item : menu.items()) {
        if (item->state() == State::on)
            result.push_back(item->title());
    }
    return result;
}

// Member order matters: the placement is built from the defaults and the screens, and the
// controller is given the shelf, the placement and the clock. Declared after these, the controller
// is destroyed before them.
class StatusItemControllerTest : public ::testing::Test {
protected:
    StatusItemControllerTest()
    {
        shelf = vidar::ShelfPanel::create(
            5,
            [](const kit::Rect& frame) {
                auto panel = std::make_unique<kit::HeadlessPanel>(frame);
                panel->setScreen(kScreen);
                return panel;
            },
            &screens);
        // The shelf starts out shown, the state in which the first menu item offers to hide it.
        shelf->panel().orderFront();
        auto item = std::make_unique<kit::HeadlessStatusItem>();
        // The plain pointer is taken before the item is moved into the controller; from then on
        // the tests reach the tray only through it.
        tray = item.get();
        controller = std::make_unique<StatusItemController>(
            std::move(item), *shelf, placement, clock, [this] { calls.add("quit()"); });
    }

    // The submenu of the main menu's item titled `title`, opened as the tray opens it.
    kit::Menu& submenu(std::string_view title)
    {
        // Opening matters as well as finding: check marks are brought up to date when the submenu
        // opens, so a test that wants the old marks reads the menu from the controller instead.
        auto item = tray->open({ title });
        EXPECT_TRUE(item && item->submenu());
        return *item->submenu();
    }

    // Every callback records its call.
    void recordCallbacks()
    {
        // Not done in the constructor, so that a test can also run the choices with no callback
        // set. Only quitting is recorded from the start, as the controller takes it when built.
        auto& c = *controller;
        c.onToggleCompact = [this] { calls.add("toggleCompact()"); };
        c.onOwnerDND
            = [this](bool on) { calls.add(std::string("ownerDND(") + (on ? "true" : "false") + ")"); };
        // A missing key is written as "nil", which tells clearing the status from choosing an
        // activity.
        c.onOwnerActivity = [this](const std::optional<std::string>& key) {
            calls.add("ownerActivity(" + key.value_or("nil") + ")");
        };
        c.onMockTimescale
            = [this](double x) { calls.add("mockTimescale(" + core::CallRecord::number(x) + ")"); };
        c.onIncomingTogether = [this] { calls.add("incomingTogether()"); };
        c.onReplayOnboarding = [this] { calls.add("replayOnboarding()"); };
        c.onSignOut = [this] { calls.add("signOut()"); };
    }

    kit::HeadlessScreens screens { { kScreen } };
    kit::HeadlessUserDefaults defaults;
    vidar::ScreenPlacement placement { defaults, screens };
    std::unique_ptr<vidar::ShelfPanel> shelf;
    // The tests hold the clock together with the controller, so a profile chosen in the menu can
    // be read back from it and its advances can be stepped by hand.
    std::shared_ptr<TickLoop> clock = std::make_shared<TickLoop>(TickLoop::LogOutput { {}, {} });
    kit::HeadlessStatusItem* tray { nullptr };
    std::unique_ptr<StatusItemController> controller;
    core::CallRecord calls;
};

TEST_F(StatusItemControllerTest, TheMenuHasItsEntriesInOrder)
{
    EXPECT_EQ(tray->symbolName(), "person.2");
    EXPECT_EQ(tray->accessibilityDescription(), "Vidar");
    auto& menu = *tray->menu();
    EXPECT_EQ(&menu, &controller->menu());
    EXPECT_EQ(titles(menu),
        (std::vector<std::string> { "Скрыть полку", "Компактный режим", "Положение", "—", "Статус", "—",
            "Мок-жизнь", "Тик-луп (debug)", "—", "Входящий together-инвайт (debug)",
            "Онбординг заново (debug)", "—", "Выйти из Vidar" }));
    // Signing out is hidden until the live side makes it possible.
    EXPECT_TRUE(controller->signOutItem().isHidden());
    EXPECT_EQ(controller->signOutItem().title(), "Выйти из аккаунта…");
    // titles() skips the hidden item, so its place just before the last one is checked by index.
    EXPECT_EQ(menu.items()[menu.numberOfItems() - 2].get(), &controller->signOutItem());
    EXPECT_EQ(menu.items().back()->keyEquivalent(), "q");

    EXPECT_EQ(titles(submenu("Положение")),
        (std::vector<std::string> {
            "Снизу по центру", "Снизу слева", "Снизу справа", "Сверху слева", "Сверху справа" }));
    // The represented objects, not the titles, say which preset an item stands for; a changed
    // title must leave these strings as they are.
    std::vector<kit::RepresentedObject> presets;
    for (const auto& item : submenu("Положение").items())
        presets.push_back(item->representedObject());
    EXPECT_EQ(presets,
        (std::vector<kit::RepresentedObject> { std::string("bottomCenter"), std::string("bottomLeft"),
            std::string("bottomRight"), std::string("topLeft"), std::string("topRight") }));
    // The positions never carry a check mark.
    EXPECT_TRUE(checked(submenu("Положение")).empty());

    auto& timescales = submenu("Мок-жизнь");
    EXPECT_EQ(titles(timescales),
        (std::vector<std::string> { "1× (реальное время)", "10×", "60× (минута в секунду)" }));
    // The scale is held as a number, while presets, profiles and activities are held as strings.
    EXPECT_EQ(timescales.items()[2]->representedObject(), kit::RepresentedObject(60.0));

    auto& profiles = submenu("Тик-луп (debug)");
    EXPECT_EQ(titles(profiles),
        (std::vector<std::string> { "Авто (ambient ⇄ hover)", "—", "Ambient · 24 fps", "Onset/hover · 60 fps",
            "Frozen · 12 fps", "Night · 8 fps", "Idle владельца · 3 fps", "Compact · пауза", "—",
            "advance: 0.0/с · цель 24" }));
    // Separators count as items: the automatic entry is 0, the first separator 1, and the profiles
    // run from 2, which puts the owner's idle one at 6.
    EXPECT_EQ(profiles.items()[6]->representedObject(), kit::RepresentedObject(std::string("ownerIdle")));
    EXPECT_FALSE(controller->rateItem().isEnabled());
    EXPECT_EQ(profiles.items().back().get(), &controller->rateItem());
}

TEST_F(StatusItemControllerTest, TheStatusSubmenuListsQuickActivities)
{
    struct Case {
        std::vector<std::string> recent;
        std::vector<std::string> listed;
    };
    // At most the first three recent keys are listed, and sleeping is added when it is not among
    // them. With working, eating, sleeping and gaming the third is sleeping already, so three
    // entries come out; with working, eating, gaming and around the last is cut and sleeping makes
    // four.
    const Case cases[] = {
        { { "working", "eating", "sleeping", "gaming" }, { "💼 Working", "🍽 Eating", "😴 Sleeping" } },
        { { "working" }, { "💼 Working", "😴 Sleeping" } },
        { {}, { "😴 Sleeping" } },
        { { "working", "eating", "gaming", "around" },
            { "💼 Working", "🍽 Eating", "🎮 Gaming", "😴 Sleeping" } },
        // A key the catalogue does not know leaves no placeholder, and does not let a fourth one in.
        { { "juggling", "eating", "sleepy" }, { "🍽 Eating", "😴 Sleeping" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.recent));
        controller->recentActivityKeys = c.recent;
        auto expected = c.listed;
        expected.insert(expected.end(), { "—", "Не беспокоить", "Снять статус" });
        EXPECT_EQ(titles(submenu("Статус")), expected);
        EXPECT_EQ(controller->quickActivities().size(), c.listed.size());
    }
    // The keys of the last case are still set: the unknown "juggling" is dropped, so eating comes
    // first. The represented object carries a prefix before the key.
    EXPECT_EQ(submenu("Статус").items()[0]->representedObject(),
        kit::RepresentedObject(std::string("activity:eating")));
}

TEST_F(StatusItemControllerTest, TheStatusChecksFollowTheOwnersStateWhenTheSubmenuOpens)
{
    recordCallbacks();
    EXPECT_TRUE(checked(submenu("Статус")).empty());

    controller->currentActivityKey = "working";
    controller->currentDND = true;
    EXPECT_EQ(checked(submenu("Статус")), (std::vector<std::string> { "💼 Working", "Не беспокоить" }));

    // Choosing an activity passes its key; the check moves only once the owner's status changed and
    // the submenu opens again.
    EXPECT_TRUE(tray->choose({ "Статус", "🍽 Eating" }));
    EXPECT_EQ(calls.lines().back(), "ownerActivity(eating)");
    // Read without opening, so the marks are still those of the last opening.
    EXPECT_EQ(checked(controller->statusMenu()), (std::vector<std::string> { "💼 Working", "Не беспокоить" }));
    controller->currentActivityKey = "eating";
    EXPECT_EQ(checked(controller->statusMenu()), (std::vector<std::string> { "💼 Working", "Не беспокоить" }));
    EXPECT_EQ(checked(submenu("Статус")), (std::vector<std::string> { "🍽 Eating", "Не беспокоить" }));

    // The application refreshes the owner's state first each time a menu opens: a change made
    // elsewhere shows at once.
    controller->onMenuWillOpen = [this] {
        // The hook has to run before the marks are worked out; otherwise this opening would still
        // show eating and the do-not-disturb mark.
        controller->currentDND = false;
        controller->currentActivityKey.reset();
    };
    EXPECT_TRUE(checked(submenu("Статус")).empty());
    EXPECT_TRUE(tray->choose({ "Статус", "Не беспокоить" }));
    EXPECT_EQ(calls.lines().back(), "ownerDND(true)");
    // The hook left the field false, so the choice turns it on, and the field agrees with the
    // value passed to the callback.
    EXPECT_TRUE(controller->currentDND);
}

TEST_F(StatusItemControllerTest, TimeScaleAndProfileChecksFollowTheChoices)
{
    recordCallbacks();
    // 10 is checked before anything is chosen, and no profile is pinned.
    EXPECT_EQ(checked(submenu("Мок-жизнь")), (std::vector<std::string> { "10×" }));
    EXPECT_EQ(checked(submenu("Тик-луп (debug)")), (std::vector<std::string> { "Авто (ambient ⇄ hover)" }));

    EXPECT_TRUE(tray->choose({ "Мок-жизнь", "60× (минута в секунду)" }));
    EXPECT_EQ(calls.lines().back(), "mockTimescale(60)");
    // The controller sets this field itself; the callback here only records the call.
    EXPECT_EQ(controller->mockTimescale, 60);
    EXPECT_EQ(checked(submenu("Мок-жизнь")), (std::vector<std::string> { "60× (минута в секунду)" }));

    EXPECT_TRUE(tray->choose({ "Тик-луп (debug)", "Night · 8 fps" }));
    EXPECT_EQ(controller->pinnedProfile, TickLoop::Profile::night);
    EXPECT_EQ(clock->profile(), TickLoop::Profile::night);
    EXPECT_EQ(checked(submenu("Тик-луп (debug)")), (std::vector<std::string> { "Night · 8 fps" }));
    // No advance has been stepped, so the measured part stays at 0.0 while the target follows the
    // pinned profile.
    EXPECT_EQ(controller->rateItem().title(), "advance: 0.0/с · цель 8");

    EXPECT_TRUE(tray->choose({ "Тик-луп (debug)", "Авто (ambient ⇄ hover)" }));
    EXPECT_EQ(controller->pinnedProfile, std::nullopt);
    // Going back to automatic clears the pin and also returns the clock from night to ambient.
    EXPECT_EQ(clock->profile(), TickLoop::Profile::ambient);
    EXPECT_EQ(checked(submenu("Тик-луп (debug)")), (std::vector<std::string> { "Авто (ambient ⇄ hover)" }));
}

TEST_F(StatusItemControllerTest, TheRateLineShowsTheMeasuredRateAndTheTarget)
{
    // 120 advances over 5.008 s: a measured 23.96 in the ambient profile.
    const double step = 1 / 23.96;
    // The first step only gives the starting time; the 120 after it are the advances that are
    // measured.
    clock->step(0);
    for (int i = 1; i <= 120; ++i)
        clock->step(i * step);
    ASSERT_NEAR(clock->measuredRate(), 23.96, 1e-9);
    tray->open({ "Тик-луп (debug)" });
    // The measured 23.96 is rounded to one decimal, giving 24.0, while the target is written
    // without decimals.
    EXPECT_EQ(controller->rateItem().title(), "advance: 24.0/с · цель 24");
}

TEST_F(StatusItemControllerTest, TheFirstItemShowsOrHidesTheShelf)
{
    auto& window = shelf->panel();
    window.orderOut();
    // The item is looked up by its new title, so the title must have followed the window, which
    // was hidden behind the controller's back. It is one item with two titles, not two items.
    EXPECT_EQ(tray->open({ "Показать полку" }).get(), &controller->toggleItem());
    EXPECT_TRUE(tray->choose({ "Показать полку" }));
    EXPECT_TRUE(window.isVisible());
    // Showing the shelf from the menu must not take the keyboard from the window that has it.
    EXPECT_FALSE(window.isKey());

    EXPECT_EQ(tray->open({ "Скрыть полку" }).get(), &controller->toggleItem());
    EXPECT_TRUE(tray->choose({ "Скрыть полку" }));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(StatusItemControllerTest, APositionPresetPlacesAndSavesTheShelf)
{
    EXPECT_TRUE(tray->choose({ "Положение", "Сверху справа" }));
    const auto frame = shelf->window().frame();
    // At the top right of the window's screen, within the clamp's slack.
    EXPECT_GT(frame.origin.x + frame.size.width, kScreenFrame.size.width - 100);
    // The y axis points up, so the top is the large end: the frame's upper edge must lie above 980
    // of 1080.
    EXPECT_GT(frame.origin.y + frame.size.height, kScreenFrame.size.height - 100);
    EXPECT_TRUE(defaults.string("shelf.frame.AAAA-1").has_value());

    EXPECT_TRUE(tray->choose({ "Положение", "Снизу слева" }));
    EXPECT_LT(shelf->window().frame().origin.x, 100);
    EXPECT_LT(shelf->window().frame().origin.y, 100);
}

TEST_F(StatusItemControllerTest, EachChoiceReachesItsCallback)
{
    recordCallbacks();
    // It starts hidden, so it is shown here before it is chosen.
    controller->signOutItem().setHidden(false);
    struct Case {
        std::vector<std::string_view> path;
        const char* call;
    };
    const Case cases[] = {
        { { "Компактный режим" }, "toggleCompact()" },
        { { "Статус", "Снять статус" }, "ownerActivity(nil)" },
        { { "Статус", "Не беспокоить" }, "ownerDND(true)" },
        { { "Статус", "😴 Sleeping" }, "ownerActivity(sleeping)" },
        { { "Мок-жизнь", "1× (реальное время)" }, "mockTimescale(1)" },
        { { "Входящий together-инвайт (debug)" }, "incomingTogether()" },
        { { "Онбординг заново (debug)" }, "replayOnboarding()" },
        { { "Выйти из аккаунта…" }, "signOut()" },
        { { "Выйти из Vidar" }, "quit()" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Cleared for each case, so the comparison below also catches a choice that sets off a
        // second callback.
        calls.clear();
        const bool ran
            = c.path.size() == 1 ? tray->choose({ c.path[0] }) : tray->choose({ c.path[0], c.path[1] });
        EXPECT_TRUE(ran);
        EXPECT_EQ(calls.lines(), std::vector<std::string> { c.call });
    }
}

TEST_F(StatusItemControllerTest, UnsetCallbacksAndOddValuesDoNothing)
{
    // No callback set: the choices run and nothing breaks.
    for (auto path : { "Компактный режим", "Входящий together-инвайт (debug)", "Онбординг заново (debug)" })
        EXPECT_TRUE(tray->choose({ path }));
    EXPECT_TRUE(tray->choose({ "Статус", "Не беспокоить" }));
    // The field changes even when there is no callback to tell.
    EXPECT_TRUE(controller->currentDND);

    recordCallbacks();
    struct Case {
        kit::RepresentedObject value;
        const char* call;
    };
    // The key is the last non-empty part between colons: "::gaming:" gives gaming. Where no part
    // is left, or the value is a number, there must be no call at all, since a call without a key
    // would clear the owner's status.
    const Case cases[] = {
        { std::string("activity:working"), "ownerActivity(working)" },
        { std::string("::gaming:"), "ownerActivity(gaming)" },
        // Empty parts are dropped: the prefix alone is the last part.
        { std::string("activity:"), "ownerActivity(activity)" },
        { std::string(":"), nullptr },
        { std::string(""), nullptr },
        { 10.0, nullptr },
    };
    // The item belongs to no menu; the actions are called on it directly, which allows values the
    // menu itself never holds.
    auto item = kit::MenuItem::create("x");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.call ? c.call : "none"));
        calls.clear();
        item->setRepresentedObject(c.value);
        controller->setActivity(*item);
        EXPECT_EQ(calls.lines(), c.call ? std::vector<std::string> { c.call } : std::vector<std::string> {});
    }
    // A profile or a preset that is no raw value changes nothing.
    item->setRepresentedObject(std::string("Night"));
    // The capital letter is enough to make the name unknown, and the same string is no preset
    // either.
    controller->setProfile(*item);
    EXPECT_EQ(controller->pinnedProfile, std::nullopt);
    const auto frame = shelf->window().frame();
    controller->applyPreset(*item);
    EXPECT_EQ(shelf->window().frame(), frame);
}

} // namespace status_item_controller_test

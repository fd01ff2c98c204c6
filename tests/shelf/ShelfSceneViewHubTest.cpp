/*
 * Checks the together hub as the shelf fills, places and answers it. The scene turns its seats,
 * list friends, invitations and current session into the hub's contents, and the hub hands the
 * user's choices back through callbacks that change the scene and usually rebuild the hub. One hub
 * view serves a whole test, so a reference to it stays good across closing and reopening. The
 * build value from the probe tells a rebuilt hub from an untouched one. The last two tests drag
 * rows with real mouse events in a host window, where rebuilding has to wait until the carry is
 * over.
 */
#include "HubProbe.h"
#include "ShelfSceneFixture.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/ProfileView.h"
#include "shelf/ShelfPanel.h"
#include "together/FriendRowView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace shelf_scene_view_hub_test {

using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using vidar::TogetherHubView;
using vidar::VitalMode;
using Tab = TogetherHubView::Tab;
using Cell = vidar::StudioConsoleView::Cell;

// Gives the same id for the same number, so an expected order can be written as uuid(1), uuid(2).
// Only the last byte differs: uuid(0) ends in 1 and uuid(4) in 5.
core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[6] = 0x40;
    u.data[15] = static_cast<uint8_t>(n + 1);
    return u;
}

class ShelfSceneViewHubTest : public test::ShelfSceneTest {
protected:
    // Five friends, all awake and seated by id, and two friends in the list (Оля awake, Пётр asleep).
    std::shared_ptr<ShelfSceneView> makeHubScene()
    {
        auto scene = makeScene(5);
        std::vector<ShelfSceneView::CardState> states;
        for (const char* name : { "Аня", "Боб", "Вика", "Гоша", "Даша" })
            states.push_back({ .name = name, .mode = VitalMode::awake(1) });
        scene->apply(states);
        scene->applyFriendIds({ uuid(0), uuid(1), uuid(2), uuid(3), uuid(4) }, {});
        // List friends are numbered after the seats. With five seats Оля becomes index 5 and Пётр
        // index 6, the numbers used throughout these tests.
        scene->setListFriends({ listed("Оля", "@olya", true), listed("Пётр", "@petr", false) });
        return scene;
    }
    // Both list friends get the same text for what they are doing, so a different text in the hub
    // must come from the scene. The user id is random and differs on each call, even for the same
    // name.
    static ShelfSceneView::AddedFriendInput listed(std::string name, std::string handle, bool alive)
    {
        return { .name = std::move(name),
            .handle = std::move(handle),
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = 1,
            .nowText = "гуляю",
            .alive = alive,
            .userId = core::randomUuid(),
            .isBot = false };
    }
    static std::vector<int64_t> indices(const TogetherHubView& hub)
    {
        std::vector<int64_t> found;
        for (const auto& item : hub.friends())
            found.push_back(item.index);
        return found;
    }
    // The index must be one the hub lists, because the search result is used directly, with no
    // case for a friend who is not found.
    static const TogetherHubView::FriendItem& item(const TogetherHubView& hub, int64_t index)
    {
        const auto& friends = hub.friends();
        return *std::ranges::find(friends, index, &TogetherHubView::FriendItem::index);
    }
};

TEST_F(ShelfSceneViewHubTest, TheHubListsPresentSlotsInFeedOrderThenTheList)
{
    auto scene = makeHubScene();
    scene->applyPinnedOrder({ uuid(3), uuid(1), uuid(0), uuid(2), uuid(4) });
    EXPECT_EQ(scene->hubFriendIndices(), (std::vector<int64_t> { 3, 1, 0, 2, 4, 5, 6 }));
    scene->setPresentSlots(std::set<int64_t> { 0, 3 });
    // Slots 1, 2 and 4 are absent, so the pinned order 3, 1, 0, 2, 4 shrinks to 3, 0 with its
    // sequence kept. The list friends are not slots and stay at the end.
    EXPECT_EQ(scene->hubFriendIndices(), (std::vector<int64_t> { 3, 0, 5, 6 }));
    scene->openTogetherHub(false);
    EXPECT_EQ(indices(*scene->panels().togetherHub), (std::vector<int64_t> { 3, 0, 5, 6 }));
}

TEST_F(ShelfSceneViewHubTest, ItemsFollowTheShelfInMockAndLiveMode)
{
    for (bool live : { false, true }) {
        SCOPED_TRACE(live ? "live" : "mock");
        auto scene = makeHubScene();
        // Setting this callback is what makes the scene live. It is done before the hub opens,
        // because the items carry the shelf toggle from the moment they are built.
        if (live)
            scene->onSetFriendOnShelf = [](int64_t, bool) {};
        // Боб sits in a friends' pair elsewhere; Гоша is asleep.
        scene->applyRemotePairs(
            { vidar::RemoteRoom::pair(1, 2, TogetherActivity::coffee, std::nullopt, date) });
        // The names and modes are applied a second time to put Гоша to sleep; the helper had left
        // all five awake.
        auto states = std::vector<ShelfSceneView::CardState> {};
        for (const char* name : { "Аня", "Боб", "Вика" })
            states.push_back({ .name = name, .mode = VitalMode::awake(1) });
        states.push_back({ .name = "Гоша", .mode = VitalMode::night() });
        states.push_back({ .name = "Даша", .mode = VitalMode::awake(1) });
        scene->apply(states);
        scene->openTogetherHub(false);
        const auto& hub = *scene->panels().togetherHub;

        const auto& anya = item(hub, 0);
        EXPECT_EQ(anya.name, "Аня");
        EXPECT_TRUE(anya.alive);
        EXPECT_TRUE(anya.pinnable);
        EXPECT_TRUE(anya.onShelf);
        EXPECT_EQ(anya.shelfToggle, live);
        EXPECT_EQ(anya.nowText, scene->people()->friendRosterLine(0));
        // Боб and Вика are awake but already sit together, so neither can be invited. The hub
        // shows that through the same flag that is false for a sleeper, while only Гоша is marked
        // as sleeping.
        EXPECT_FALSE(item(hub, 1).alive);
        EXPECT_FALSE(item(hub, 2).alive);
        EXPECT_TRUE(item(hub, 3).sleeping);
        EXPECT_FALSE(item(hub, 3).alive);
        // Friends off the shelf are never offered: the room's panel cannot take them.
        const auto& olya = item(hub, 5);
        EXPECT_EQ(olya.name, "Оля");
        EXPECT_FALSE(olya.alive);
        EXPECT_FALSE(olya.pinnable);
        EXPECT_FALSE(olya.onShelf);
        EXPECT_FALSE(olya.sleeping);
        EXPECT_EQ(olya.nowText, "гуляю");
        EXPECT_EQ(olya.shelfToggle, live);
        // Пётр was given the same text as Оля, but he is asleep, so the scene puts its own word in
        // its place.
        EXPECT_EQ(item(hub, 6).nowText, "спит");
        // The rows carry the shelf word only while the live side seats.
        const auto rows = scene->panels().togetherHub->shelfRows();
        // Only the five seated friends have shelf rows. The two from the list are not among them,
        // in either mode.
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0]->shelfButton() != nullptr, live);
    }
}

TEST_F(ShelfSceneViewHubTest, RequestsPendingRequestsAndTheSessionGoIn)
{
    auto scene = makeHubScene();
    scene->receiveFriendInvite(
        { .id = 7, .name = "Юки", .handle = "@yuki", .tagline = std::nullopt, .tags = {}, .presetStep = 2 });
    scene->requestFriend("@sam");
    scene->requestTogether(2, TogetherActivity::study, std::nullopt);
    scene->openTogetherHub(true);
    auto& hub = *scene->panels().togetherHub;
    EXPECT_EQ(hub.tab(), Tab::together);
    EXPECT_EQ(hub.incoming(), (std::vector<TogetherHubView::IncomingItem> { { 7, "Юки", "@yuki" } }));
    // A pending together request waits for the friend's answer.
    std::vector<std::string> texts;
    // Only the direct children of the document view are searched, and those that are not labels
    // are skipped by the cast.
    for (const auto& view : hub.doc()->subviews()) {
        if (auto* label = dynamic_cast<kit::Label*>(view.get()))
            texts.push_back(label->text());
    }
    EXPECT_NE(std::ranges::find(texts, "ждём Вика…"), texts.end());
    // A request alone is not a session: the hub has none to show until somebody accepts.
    EXPECT_FALSE(hub.scene().has_value());

    scene->declineTogether(2);
    // The pair starting closes the hub; opened again it shows the session.
    scene->acceptTogether(0, TogetherActivity::study, std::nullopt);
    EXPECT_FALSE(hub.isShown());
    scene->openTogetherHub(false);
    ASSERT_TRUE(hub.scene().has_value());
    EXPECT_EQ(hub.scene()->members, scene->together()->members());
    EXPECT_TRUE(hub.scene()->includesOwner);
    EXPECT_EQ(hub.scene()->title, scene->togetherTitle(scene->together()->members()));

    // The friends tab shows the owner's own friend request waiting.
    hub.onSwitchTab(Tab::friends);
    // Switching the tab fills the document again, so the texts gathered from the other tab are
    // thrown away before the new ones are read.
    texts.clear();
    for (const auto& view : hub.doc()->subviews()) {
        if (auto* label = dynamic_cast<kit::Label*>(view.get()))
            texts.push_back(label->text());
    }
    EXPECT_NE(std::ranges::find(texts, "ждём @sam…"), texts.end());
}

TEST_F(ShelfSceneViewHubTest, OpeningClosesTheOtherPopoversAndPlacesTheHubBesideTheOwnersCard)
{
    auto scene = makeHubScene();
    scene->openHistory();
    ASSERT_TRUE(scene->panels().historyPanel->isShown());
    std::vector<std::optional<ShelfSceneView::OverlayExtent>> extents;
    // Installed only after the history panel is open, so the list starts with what the console's
    // click causes. The last entry is the extent left once the switch to the hub is finished.
    scene->onOverlayExtent = [&](const auto& extent) { extents.push_back(extent); };

    scene->panels().studioConsole->onSelect(Cell::friends);

    auto& hub = *scene->panels().togetherHub;
    EXPECT_TRUE(hub.isShown());
    EXPECT_FALSE(scene->panels().historyPanel->isShown());
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::friends);
    const kit::Rect frame = hub.frame();
    // The right edge lines up with that of the owner's card, 92 wide, and the left edge lies 300
    // further left but never below 4. An owner's card at 700, for example, would put the hub
    // between 492 and 792.
    EXPECT_EQ(frame.minX(), std::max(4.0, scene->studioOriginX() + 92 - 300));
    EXPECT_EQ(frame.maxX(), scene->studioOriginX() + 92);
    EXPECT_EQ(frame.minY(), scene->popoverY(frame.height()));
    ASSERT_FALSE(extents.empty());
    ASSERT_TRUE(extents.back().has_value());
    // The reported extent has to reach down at least as far as the hub does, so that the hub's
    // lower edge is not left outside it.
    EXPECT_LE(extents.back()->bottom, frame.minY());

    // The console's cell closes it again.
    scene->panels().studioConsole->onSelect(Cell::friends);
    EXPECT_FALSE(hub.isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged().has_value());
}

TEST_F(ShelfSceneViewHubTest, TheTabSurvivesClosingAndChangesOnlyWhenAsked)
{
    auto scene = makeHubScene();
    scene->openTogetherHub(false);
    EXPECT_EQ(scene->panels().togetherHub->tab(), Tab::friends);
    scene->panels().togetherHub->onSwitchTab(Tab::together);
    EXPECT_EQ(scene->togetherHubTab(), Tab::together);
    EXPECT_EQ(scene->panels().togetherHub->tab(), Tab::together);
    scene->closeTogetherHub();
    // Toggling opens the hub without naming a tab, so the one chosen before closing must come
    // back. Passing false to openTogetherHub keeps the tab in the same way, while true always
    // leads to the together tab.
    scene->toggleTogetherHub();
    EXPECT_TRUE(scene->panels().togetherHub->isShown());
    EXPECT_EQ(scene->panels().togetherHub->tab(), Tab::together);
    scene->panels().togetherHub->onSwitchTab(Tab::friends);
    scene->closeTogetherHub();
    scene->openTogetherHub(true);
    EXPECT_EQ(scene->panels().togetherHub->tab(), Tab::together);
}

TEST_F(ShelfSceneViewHubTest, AReloadWhileHiddenRebuildsWithoutMovingIt)
{
    auto scene = makeHubScene();
    scene->openTogetherHub(false);
    scene->closeTogetherHub();
    // An origin the layout would not choose serves as a marker. It must survive the rebuild of the
    // hidden hub and give way to the proper place on the next opening.
    scene->panels().togetherHub->setFrameOrigin({ 500, 500 });
    const auto built = test::hubBuild(*scene);
    // The tab segment's answer rebuilds whether the hub is shown or not.
    scene->panels().togetherHub->onSwitchTab(Tab::together);
    EXPECT_NE(test::hubBuild(*scene), built);
    EXPECT_EQ(scene->panels().togetherHub->tab(), Tab::together);
    EXPECT_EQ(scene->panels().togetherHub->frame().origin, (kit::Point { 500, 500 }));
    scene->openTogetherHub(false);
    EXPECT_NE(scene->panels().togetherHub->frame().origin, (kit::Point { 500, 500 }));
}

TEST_F(ShelfSceneViewHubTest, ANoticeGoesToTheOpenHub)
{
    auto scene = makeHubScene();
    scene->openTogetherHub(false);
    scene->showNotice("позвали");
    EXPECT_EQ(scene->panels().togetherHub->notice()->text(), "позвали");
    // The notice has one place at a time: with the hub open it is shown there, and the owner's
    // card gets none.
    EXPECT_FALSE(scene->studioNotice().has_value());
    scene->closeTogetherHub();
    EXPECT_TRUE(scene->panels().togetherHub->noticeBox()->isHidden());
}

// Each of the hub's answers, through the callbacks the shelf bound at construction.
TEST_F(ShelfSceneViewHubTest, EveryHubCallbackReachesTheShelf)
{
    auto scene = makeHubScene();
    auto& hub = *scene->panels().togetherHub;
    scene->openTogetherHub(false);

    // onInvite opens the pick panel's door for the friend and the pill's activity.
    hub.onInvite(1, TogetherActivity::work);
    EXPECT_TRUE(scene->panels().togetherPick->isShown());
    EXPECT_EQ(scene->panels().togetherPick->activity(), TogetherActivity::work);
    EXPECT_EQ(scene->panels().togetherPick->invited(), (std::vector<int64_t> { 1 }));

    // onLeave: nothing unless the owner sits on the card, then the report and the end.
    int leaves = 0;
    scene->onLeaveTogether = [&] { ++leaves; };
    // Nobody sits together yet, so the callback must neither report nor end anything. The same
    // call counts once the owner has joined, and that one report comes together with the end of
    // the session.
    hub.onLeave();
    EXPECT_EQ(leaves, 0);
    scene->acceptTogether(0, TogetherActivity::study, std::nullopt);
    ASSERT_TRUE(scene->isOwnerTogether());
    hub.onLeave();
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(scene->isOwnerTogether());

    // Index 6 is a friend from the list and not a seat, so the profile has to open for friends
    // without a card as well.
    hub.onOpenProfile(6);
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 6);
    EXPECT_FALSE(hub.isShown());

    // The profile closed the hub, so it is opened again; otherwise the check that the friend
    // search closes it would pass without proving anything.
    scene->openTogetherHub(false);
    hub.onAddFriend();
    EXPECT_TRUE(scene->panels().friendSearch->isShown());
    EXPECT_FALSE(hub.isShown());

    scene->openTogetherHub(false);
    scene->receiveFriendInvite(
        { .id = 7, .name = "Юки", .handle = "@yuki", .tagline = std::nullopt, .tags = {}, .presetStep = 2 });
    scene->receiveFriendInvite(
        { .id = 8, .name = "Лео", .handle = "@leo", .tagline = std::nullopt, .tags = {}, .presetStep = 2 });
    // Two invitations are waiting so that declining one can be seen to leave the other. Accepting
    // the second empties the list and adds its sender as the last friend in the hub.
    hub.onDeclineIncoming(8);
    EXPECT_EQ(hub.incoming().size(), 1u);
    hub.onAcceptIncoming(7);
    EXPECT_TRUE(hub.incoming().empty());
    EXPECT_EQ(test::hubNames(*scene).back(), "Юки");

    std::vector<std::pair<int64_t, bool>> seats;
    scene->onSetFriendOnShelf = [&](int64_t index, bool on) { seats.push_back({ index, on }); };
    hub.onSetOnShelf(5, true);
    EXPECT_EQ(seats, (std::vector<std::pair<int64_t, bool>> { { 5, true } }));

    std::vector<std::vector<core::Uuid>> pinned;
    scene->onOwnerProfileChanged = [&](const vidar::OwnerProfileData& p) { pinned.push_back(p.pinnedOrder); };
    // The second number is the friend's new position: taking 0 out of 0, 1, 2, 3, 4 and putting it
    // at position 2 gives 1, 2, 0, 3, 4. Only the five seats appear in the stored order, not the
    // friends from the list.
    hub.onReorderFriend(0, 2);
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0], (std::vector<core::Uuid> { uuid(1), uuid(2), uuid(0), uuid(3), uuid(4) }));
    // The shelf's new order is the hub's.
    EXPECT_EQ(indices(hub).front(), 1);

    // onCarryFinished rebuilds the shown hub and replays a moment held back meanwhile.
    const auto built = test::hubBuild(*scene);
    hub.onCarryFinished();
    EXPECT_NE(test::hubBuild(*scene), built);

    hub.onSwitchTab(Tab::together);
    EXPECT_EQ(hub.tab(), Tab::together);

    hub.onClose();
    EXPECT_FALSE(hub.isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged().has_value());
}

TEST_F(ShelfSceneViewHubTest, NoRebuildDuringACarryAndTheStuckCarryIsCancelled)
{
    auto scene = makeHubScene();
    scene->openTogetherHub(false);
    kit::HeadlessWindowHost host { { 992, 700 } };
    host.contentView().addSubview(scene);
    auto& hub = *scene->panels().togetherHub;
    auto row = hub.shelfRows()[0];
    // Passing null converts to window coordinates, which are the ones the host's mouse events use.
    const kit::Point press = row->convertPointToView(row->bounds().center(), nullptr);
    host.mouseDown(press);
    // Twenty points are enough to turn the press into a carry. The button is not released, so the
    // carry is still open when new data arrives.
    host.dragMouse({ press.x, press.y - 20 });
    ASSERT_TRUE(hub.carry().has_value());
    EXPECT_TRUE(scene->isReordering());

    const auto built = test::hubBuild(*scene);
    // Пётр is dropped from the list while the row is held. Rebuilding now would replace the row
    // under the pointer, so the scene keeps the new list and shows it only when the carry ends,
    // with Оля as the last name.
    scene->setListFriends({ listed("Оля", "@olya", true) });
    EXPECT_EQ(test::hubBuild(*scene), built);

    // The button came up where the row never heard it.
    scene->cancelStuckRowCarry();
    EXPECT_FALSE(hub.carry().has_value());
    EXPECT_FALSE(scene->isReordering());
    EXPECT_NE(test::hubBuild(*scene), built);
    EXPECT_EQ(test::hubNames(*scene).back(), "Оля");
    // The cancelled carry must also give back the cursor it had set, since no release will come to
    // do it.
    EXPECT_FALSE(host.cursors().current().has_value());
}

// The whole gesture through the shelf window's content view: the second row carried 40 points down.
TEST_F(ShelfSceneViewHubTest, CarryingTheSecondRowDownReordersTheShelfAndStoresTheOrder)
{
    auto scene = makeHubScene();
    kit::HeadlessWindowHost host { { 992, 700 } };
    auto content = vidar::ShelfContentView::create({ 0, 0, 992, 700 });
    content->addSubview(scene);
    // Clicks inside the content view are directed by the scene's own hitView, so the gesture takes
    // the same route as in the shelf window. The scene is held weakly, and the resolver answers
    // null once it is gone.
    content->cardHitResolver = [weak = std::weak_ptr(scene)](kit::Point point) -> kit::View* {
        auto scene = weak.lock();
        return scene ? scene->hitView(point) : nullptr;
    };
    host.contentView().addSubview(content);
    std::vector<std::vector<core::Uuid>> pinned;
    scene->onOwnerProfileChanged = [&](const vidar::OwnerProfileData& p) { pinned.push_back(p.pinnedOrder); };
    scene->openTogetherHub(false);
    // Confirms that rows and friends start with the same numbers, so the second row below is
    // friend 1.
    ASSERT_EQ(scene->feedOrder(), (std::vector<int64_t> { 0, 1, 2, 3, 4 }));

    auto row = scene->panels().togetherHub->shelfRows()[1];
    const kit::Point press = row->convertPointToView(row->bounds().center(), nullptr);
    host.mouseDown(press);
    host.dragMouse({ press.x, press.y - 20 });
    // The drag goes down in two steps, and 40 points in all move the row by exactly one place,
    // past friend 2. The order is reported once, on release, and not for each step.
    host.dragMouse({ press.x, press.y - 40 });
    host.mouseUp({ press.x, press.y - 40 });

    EXPECT_EQ(scene->feedOrder(), (std::vector<int64_t> { 0, 2, 1, 3, 4 }));
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0], (std::vector<core::Uuid> { uuid(0), uuid(2), uuid(1), uuid(3), uuid(4) }));
    // The hub was rebuilt in the new order and no carry is left.
    EXPECT_FALSE(scene->panels().togetherHub->carry().has_value());
    EXPECT_EQ(indices(*scene->panels().togetherHub), (std::vector<int64_t> { 0, 2, 1, 3, 4, 5, 6 }));
    // The press and release on the row were a carry, so they must not also count as a click that
    // opens the friend's profile.
    EXPECT_FALSE(scene->panels().profileView->isShown());
}

} // namespace shelf_scene_view_hub_test

/*
 * Checks a hub panel with a tab bar and a scrolling document: its layout in exact points, its
 * answers to clicks, its notice and fades, and the dragging of shelf rows into a new order. Tests
 * pass lists to configure(), which rebuilds the document, then read the result by view type or
 * send pointer events through a headless window. Views found before a rebuild should be looked up
 * again after it. The hub reports choices through callbacks and leaves it to its owner to act on
 * them. A second fixture starts with a shown shelf and logs those callbacks for the drag tests.
 */
#include "together/TogetherHubView.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/SymbolImageView.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "rig/CloseGlyphButton.h"
#include "support/AnimationTime.h"
#include "together/FriendRowView.h"
#include "together/HubControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vidar;
using Item = TogetherHubView::FriendItem;
using Tab = TogetherHubView::Tab;

// Makes a friend who sits on the shelf and can be picked; passing false for alive gives one who
// cannot. The shelfToggle flag is not set here, so tests that need the shelf word in the row set
// it themselves.
Item shelfFriend(int64_t index, std::string name, bool alive = true)
{
    return { .index = index,
        .name = std::move(name),
        .alive = alive,
        .nowText = "код",
        .pinnable = true,
        .onShelf = true };
}

// Makes a friend outside the shelf. The flags not named here keep the defaults of the item type.
Item listFriend(int64_t index, std::string name)
{
    return { .index = index, .name = std::move(name), .nowText = "спит" };
}

// Collects the document's direct children of one type, in subview order. Nested views, such as the
// buttons inside a request row, are not found. The pointers own nothing, so they must not be used
// after the document has let go of the views.
template <typename T> std::vector<T*> docViews(const TogetherHubView& hub)
{
    std::vector<T*> found;
    for (const auto& view : hub.doc()->subviews()) {
        if (auto* typed = dynamic_cast<T*>(view.get()))
            found.push_back(typed);
    }
    return found;
}

// Lists the labels that lie straight in the document, such as section titles and waiting lines.
// Text inside friend rows and pills is left out, because docViews() does not look deeper.
std::vector<std::string> docTexts(const TogetherHubView& hub)
{
    std::vector<std::string> texts;
    for (auto* label : docViews<kit::Label>(hub))
        texts.push_back(label->text());
    return texts;
}

// Gives each test its own hub on the hand-driven clock, with a shorter way to call configure().
class TogetherHubViewTest : public test::AnimationTimeTest {
protected:
    // Lets a test name just the arguments it cares about. They go by position, so a test for a
    // later one has to spell out those before it, as the pending handle test does. The final
    // argument of the real call is passed as null throughout.
    void configure(Tab tab, std::vector<Item> friends,
        std::vector<TogetherHubView::IncomingItem> incoming = {},
        std::optional<TogetherHubView::SceneInfo> scene = std::nullopt,
        std::optional<std::string> pendingName = std::nullopt,
        std::optional<std::string> pendingHandle = std::nullopt, std::vector<std::string> otherPairs = {})
    {
        hub->configure(tab, friends, incoming, scene, pendingName, pendingHandle, otherPairs, nullptr);
    }

    // Starts hidden, and that matters: the height is held and the scroll offset kept only while
    // the hub is shown.
    std::shared_ptr<TogetherHubView> hub = TogetherHubView::create();
};

// ---- Construction, tabs and height ----

TEST_F(TogetherHubViewTest, IsBuiltHiddenOnTheFriendsTab)
{
    EXPECT_EQ(hub->frame(), (kit::Rect { 0, 0, 300, 168 }));
    EXPECT_FALSE(hub->isShown());
    EXPECT_EQ(hub->alpha(), 0);
    EXPECT_EQ(hub->tab(), Tab::friends);
    EXPECT_EQ(hub->layer()->cornerRadius(), 17);
    EXPECT_EQ(hub->layer()->backgroundColor(), kit::Color::fromRGB255(18, 18, 24));
    EXPECT_EQ(hub->stickyHeight(), 0);
    EXPECT_FALSE(hub->selectedFriend().has_value());
}

TEST_F(TogetherHubViewTest, WithNobodyTheFriendsTabHoldsOnlyTheFindRowAndIs87High)
{
    int added = 0;
    hub->onAddFriend = [&] { ++added; };
    configure(Tab::friends, {});
    // The height adds up as 8 of margin, 39 of document, 8 of gap, 24 of tab bar and 8 of margin.
    // The 39 are 7 above the find row, its own 30 and 2 below.
    EXPECT_EQ(hub->frame().size, (kit::Size { 300, 87 }));
    EXPECT_EQ(hub->tabBarHost()->frame(), (kit::Rect { 0, 55, 300, 24 }));
    EXPECT_EQ(hub->scroll()->frame(), (kit::Rect { 5, 8, 290, 39 }));
    EXPECT_EQ(hub->doc()->frame().size, (kit::Size { 290, 39 }));
    const auto adds = docViews<AddFriendRowView>(*hub);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0]->frame(), (kit::Rect { 0, 7, 290, 30 }));
    // The tab bar first: two segments and the close button, then the document's controls.
    ASSERT_EQ(hub->interactives().size(), 4u);
    EXPECT_EQ(hub->interactives()[2].get(), hub->closeButton().get());
    EXPECT_EQ(hub->interactives()[3].get(), adds[0]);
    EXPECT_EQ(hub->closeButton()->frame().origin, (kit::Point { 266, -1 }));
}

TEST_F(TogetherHubViewTest, TheTabBarShowsTheActiveSegmentAndAsksToSwitchOnlyToTheOther)
{
    std::vector<Tab> asked;
    int closed = 0;
    hub->onSwitchTab = [&](Tab tab) { asked.push_back(tab); };
    hub->onClose = [&] { ++closed; };
    for (Tab tab : { Tab::friends, Tab::together }) {
        SCOPED_TRACE(tab == Tab::friends ? "friends" : "together");
        configure(tab, {});
        const auto& bar = hub->tabBarHost()->subviews();
        ASSERT_EQ(bar.size(), 3u);
        auto* friendsSegment = dynamic_cast<TabSegmentView*>(bar[0].get());
        auto* togetherSegment = dynamic_cast<TabSegmentView*>(bar[1].get());
        ASSERT_TRUE(friendsSegment && togetherSegment);
        // Two segments of 84 with a gap of 4 run from x 64 to 236, which leaves 64 on either side
        // of the 300 wide hub.
        EXPECT_EQ(friendsSegment->frame(), (kit::Rect { 64, 0, 84, 24 }));
        EXPECT_EQ(togetherSegment->frame(), (kit::Rect { 152, 0, 84, 24 }));
        EXPECT_EQ(friendsSegment->label()->text(), "Друзья");
        EXPECT_EQ(togetherSegment->label()->text(), "Вместе");
        EXPECT_EQ(friendsSegment->isActive(), tab == Tab::friends);
        auto* active = tab == Tab::friends ? friendsSegment : togetherSegment;
        EXPECT_EQ(active->layer()->backgroundColor(), kit::Color::fromHex(0xFFB37A, 0.16));
        EXPECT_EQ(active->label()->textColor(), kit::Color::fromHex(0xFFC49A));
    }

    kit::HeadlessWindowHost host { { 400, 300 } };
    host.contentView().addSubview(hub);
    configure(Tab::friends, {});
    hub->show({ 0, 0 });
    // Finds the view anew for each click and converts its centre to window coordinates, which is
    // what the host's click takes.
    const auto centre = [&](size_t i) {
        const auto& view = hub->tabBarHost()->subviews()[i];
        return view->convertPointToView(view->bounds().center(), nullptr);
    };
    // The first segment is the tab already open, so its click must not ask for a switch.
    host.click(centre(0));
    EXPECT_TRUE(asked.empty());
    host.click(centre(1));
    EXPECT_EQ(asked, (std::vector { Tab::together }));
    // The hub does not switch by itself.
    EXPECT_EQ(hub->tab(), Tab::friends);
    host.click(centre(2));
    EXPECT_EQ(closed, 1);
}

TEST_F(TogetherHubViewTest, TheHeightStopsAt368AndNeverShrinksWhileShown)
{
    std::vector<Item> many;
    for (int64_t i = 0; i < 12; ++i)
        many.push_back(shelfFriend(i, "Друг " + std::to_string(i)));
    configure(Tab::friends, many);
    // 2 + 16 + 12 rows of 37 + 6 + 5 + 30 + 2.
    EXPECT_EQ(hub->doc()->frame().size, (kit::Size { 290, 2 + 16 + 12 * 37 + 6 + 5 + 30 + 2 }));
    // Unlimited, the 505 high document plus 48 points around it would need 553. The limit of 368
    // leaves 320 for the scroll view, so the list has to scroll.
    EXPECT_EQ(hub->frame().height(), 368);
    EXPECT_EQ(hub->scroll()->frame(), (kit::Rect { 5, 8, 290, 320 }));
    EXPECT_TRUE(hub->scroll()->canScroll());

    hub->show({ 0, 0 });
    configure(Tab::together, { shelfFriend(0, "Аня") });
    // One friend needs far less room, but the sticky height holds the shown hub at the tallest it
    // has been, so it does not jump when the tab changes.
    EXPECT_EQ(hub->frame().height(), 368);
    EXPECT_EQ(hub->stickyHeight(), 368);
    EXPECT_EQ(hub->scroll()->visibleOrigin().y, 0);

    hub->hide();
    EXPECT_EQ(hub->stickyHeight(), 0);
    // The sticky height went back to 0 with hide(), so this rebuild measures the content alone and
    // gives the 87 of an empty list.
    configure(Tab::friends, {});
    EXPECT_EQ(hub->frame().height(), 87);
}

TEST_F(TogetherHubViewTest, ARebuildOfTheShownTabKeepsTheScrollAndAnotherTabStartsAtTheTop)
{
    std::vector<Item> many;
    for (int64_t i = 0; i < 12; ++i)
        many.push_back(shelfFriend(i, "Друг"));
    configure(Tab::friends, many);
    hub->show({ 0, 0 });
    // An offset of 100 is within reach: the document is 505 high in a view of 320, so up to 185
    // can be scrolled.
    hub->scroll()->scrollToPoint({ 0, 100 });
    configure(Tab::friends, many);
    EXPECT_EQ(hub->scroll()->visibleOrigin().y, 100);
    // A visit to the other tab is enough to lose the offset, even though the friends tab returns
    // with the same rows.
    configure(Tab::together, many);
    configure(Tab::friends, many);
    EXPECT_EQ(hub->scroll()->visibleOrigin().y, 0);
    // Hidden, a rebuild starts at the top too.
    hub->scroll()->scrollToPoint({ 0, 100 });
    hub->hide();
    configure(Tab::friends, many);
    EXPECT_EQ(hub->scroll()->visibleOrigin().y, 0);
}

// ---- The friends tab ----

TEST_F(TogetherHubViewTest, TheFriendsTabStacksRequestsShelfAndOtherFriends)
{
    // The friend outside the shelf is passed between the two on it, so the hub has to sort them
    // into sections and cannot just follow the order of the list.
    configure(Tab::friends, { shelfFriend(0, "Аня"), listFriend(5, "Боб"), shelfFriend(2, "Вика") },
        { { .id = 7, .name = "Юки", .handle = "@yuki" } });

    const auto requests = docViews<IncomingInviteRowView>(*hub);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->frame(), (kit::Rect { 0, 2, 290, 38 }));
    const auto rows = docViews<FriendRowView>(*hub);
    ASSERT_EQ(rows.size(), 3u);
    // The shelf keeps its order and comes first; the rest follow under their own title.
    EXPECT_EQ(rows[0]->friendIndex, 0);
    EXPECT_EQ(rows[1]->friendIndex, 2);
    EXPECT_EQ(rows[2]->friendIndex, 5);
    // Rows follow each other at 37 points: 60, 97, and the shelf ends at 134. Another 22 make room
    // for the second title, so the last row starts at 156 and ends its step at 193. After 11 more
    // comes the find row at 204, and its 30 plus 2 close the document at 236.
    EXPECT_EQ(rows[0]->frame().origin, (kit::Point { 0, 60 }));
    EXPECT_EQ(rows[1]->frame().origin, (kit::Point { 0, 97 }));
    EXPECT_EQ(rows[2]->frame().origin, (kit::Point { 0, 156 }));
    EXPECT_EQ(hub->shelfTop(), 60);
    ASSERT_EQ(hub->shelfRows().size(), 2u);
    // Two rows on the shelf have an order to change, so they can be carried. A friend outside the
    // shelf has no place in that order.
    EXPECT_TRUE(rows[0]->carriable);
    EXPECT_FALSE(rows[2]->carriable);
    const auto texts = docTexts(*hub);
    EXPECT_EQ(texts,
        (std::vector<std::string> {
            "на полке · перенесите строку, чтобы менять порядок", "остальные друзья" }));
    const auto adds = docViews<AddFriendRowView>(*hub);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0]->frame().minY(), 204);
    EXPECT_EQ(hub->doc()->frame().height(), 236);

    // The request's buttons, then each row after its shelf word, in order.
    std::vector<kit::View*> expected { requests[0]->acceptButton().get(), requests[0]->declineButton().get(),
        rows[0], rows[1], rows[2], adds[0] };
    std::vector<kit::View*> interactives;
    // Skips the two segments and the close button, which come before the document's controls.
    for (size_t i = 3; i < hub->interactives().size(); ++i)
        interactives.push_back(hub->interactives()[i].get());
    EXPECT_EQ(interactives, expected);
}

TEST_F(TogetherHubViewTest, OneFriendOnTheShelfHasTheShortTitleAndNoGrip)
{
    // A lone shelf row has nowhere else to go, so the title drops its hint about moving rows and
    // the row has no grip.
    configure(Tab::friends, { shelfFriend(0, "Аня") });
    EXPECT_EQ(docTexts(*hub), (std::vector<std::string> { "на полке" }));
    const auto rows = docViews<FriendRowView>(*hub);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->carriable);
    EXPECT_EQ(rows[0]->grip(), nullptr);
}

TEST_F(TogetherHubViewTest, APendingFriendRequestReplacesTheFindRow)
{
    configure(Tab::friends, {}, {}, std::nullopt, std::nullopt, std::string("@ann"));
    EXPECT_TRUE(docViews<AddFriendRowView>(*hub).empty());
    const auto labels = docViews<kit::Label>(*hub);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text(), "ждём @ann…");
    EXPECT_EQ(labels[0]->frame().origin, (kit::Point { 14, 15 }));
    // The label starts at 15, which is 7 + 8, and the document ends 2 points below it. A label 14
    // high would give a document of 31.
    EXPECT_EQ(hub->doc()->frame().height(), 7 + labels[0]->frame().height() + 8 + 2);
}

TEST_F(TogetherHubViewTest, FriendRowsReserveRoomForTheirGripAndShelfWord)
{
    struct Case {
        const char* name;
        bool carriable;
        bool toggle;
        bool onShelf;
    };
    const Case cases[] = {
        { "plain", false, false, false },
        { "grip", true, false, true },
        { "word on", false, true, true },
        { "word off", false, true, false },
        { "grip and word", true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Item item = shelfFriend(1, "Аня");
        item.onShelf = c.onShelf;
        item.shelfToggle = c.toggle;
        // The row is built without a hub, so the grip and the shelf word can be combined freely
        // through the flag and the item.
        auto row = FriendRowView::create(item, std::nullopt, 290, c.carriable);
        EXPECT_EQ(row->frame(), (kit::Rect { 0, 0, 290, 34 }));
        // Counts the room taken on the right before the title gets the rest: 22 for a grip, then
        // the word's width plus 6. With both and a word 50 wide this comes to 78, and the title is
        // 290 - 61 - 78 = 151 wide.
        double reserve = 0;
        if (c.carriable) {
            ASSERT_NE(row->grip(), nullptr);
            EXPECT_EQ(row->grip()->frame(), (kit::Rect { 250, 8, 18, 18 }));
            EXPECT_EQ(row->grip()->tintColor(), kit::Color::white(0.32));
            reserve = 22;
        }
        if (c.toggle) {
            ASSERT_NE(row->shelfButton(), nullptr);
            EXPECT_EQ(row->shelfButton()->label()->text(), c.onShelf ? "убрать" : "на полку");
            const kit::Rect word = row->shelfButton()->frame();
            EXPECT_EQ(word.height(), 18);
            EXPECT_EQ(word.width(), row->shelfButton()->label()->frame().width() + 16);
            // The word lies to the left of the grip, so reserve may hold just the grip's share at
            // this point. A word 50 wide next to a grip starts at 290 - 22 - 50 - 22 - 2 = 194.
            EXPECT_EQ(word.minX(), 290 - 22 - word.width() - reserve - 2);
            EXPECT_EQ(word.minY(), 8);
            ASSERT_EQ(row->arrowButtons.size(), 1u);
            EXPECT_EQ(row->arrowButtons[0].get(), row->shelfButton().get());
            // Added only after the word's own position was checked, because from here on the sum
            // is used for the title.
            reserve += word.width() + 6;
        } else {
            EXPECT_TRUE(row->arrowButtons.empty());
        }
        EXPECT_EQ(row->titleLabel()->frame().minX(), 39);
        // The title loses the same width that the controls take, so a long name is cut short and
        // does not run under them. With a grip alone it is 290 - 61 - 22 = 207 wide.
        EXPECT_EQ(row->titleLabel()->frame().width(), 290 - 61 - reserve);
        const kit::Rect chevron = row->chevron()->frame();
        EXPECT_EQ(chevron.maxX(), 282);
        EXPECT_EQ(row->chevron()->text(), "›");
    }
}

TEST_F(TogetherHubViewTest, FriendRowsShowPresenceSleepAndTheStateLine)
{
    Item awake = shelfFriend(0, "Аня");
    Item asleep = listFriend(5, "Боб");
    asleep.sleeping = true;
    asleep.nowText = "";
    auto awakeRow = FriendRowView::create(awake, std::nullopt, 290, false);
    // This row gets a picture and the other does not, so the two cover both kinds of head as well
    // as both kinds of presence.
    auto asleepRow = FriendRowView::create(asleep, kit::Image(88, 88), 290, false);

    EXPECT_EQ(awakeRow->alpha(), 1);
    EXPECT_EQ(asleepRow->alpha(), 0.62);
    EXPECT_EQ(awakeRow->dot()->backgroundColor(), kit::Color::fromHex(0x7ED08A));
    EXPECT_EQ(asleepRow->dot()->backgroundColor(), kit::Color::white(0.3));
    // The dot's box ends at x 30, as the 26 wide head starting at 4 does, so the dot lies over a
    // corner of the head.
    EXPECT_EQ(awakeRow->dot()->frame(), (kit::Rect { 22, 4, 8, 8 }));
    EXPECT_EQ(awakeRow->dot()->borderWidth(), 1.5);
    EXPECT_EQ(awakeRow->head()->frame(), (kit::Rect { 4, 4, 26, 26 }));
    // Without a head image the placeholder shows.
    EXPECT_EQ(awakeRow->head()->backgroundColor(), kit::Color::white(0.12));
    EXPECT_EQ(awakeRow->head()->contents(), nullptr);
    EXPECT_NE(asleepRow->head()->contents(), nullptr);
    // An empty state line leaves out the separator.
    EXPECT_EQ(awakeRow->titleLabel()->text(), "Аня  ·  код");
    EXPECT_EQ(asleepRow->titleLabel()->text(), "Боб");
    EXPECT_EQ(awakeRow->titleLabel()->lineBreakMode(), kit::LineBreakMode::truncatingTail);
}

TEST_F(TogetherHubViewTest, ARequestRowNamesTheSenderOrTheHandleAndHoldsTwoButtons)
{
    auto named = IncomingInviteRowView::create({ .id = 1, .name = "Юки", .handle = "@yuki" }, 290);
    // Without a name the handle takes its place, so the sentence still says who is asking.
    auto unnamed = IncomingInviteRowView::create({ .id = 2, .name = "", .handle = "@leo" }, 290);
    EXPECT_EQ(named->textLabel()->text(), "Юки хочет дружить");
    EXPECT_EQ(unnamed->textLabel()->text(), "@leo хочет дружить");
    EXPECT_EQ(named->frame(), (kit::Rect { 0, 0, 290, 38 }));
    EXPECT_EQ(named->layer()->backgroundColor(), kit::Color::fromHex(0xFFB37A, 0.1));
    EXPECT_EQ(named->textLabel()->frame().minX(), 12);
    // The text ends at 226, which is 4 short of the accept button. The two buttons of 26 also
    // leave 4 points between them and 4 to the end of the row.
    EXPECT_EQ(named->textLabel()->frame().width(), 214);
    EXPECT_EQ(named->acceptButton()->frame(), (kit::Rect { 230, 6, 26, 26 }));
    EXPECT_EQ(named->declineButton()->frame(), (kit::Rect { 260, 6, 26, 26 }));
    EXPECT_TRUE(named->acceptButton()->isWarm());
    EXPECT_FALSE(named->declineButton()->isWarm());
    EXPECT_EQ(named->acceptButton()->layer()->backgroundColor(), kit::Color::fromHex(0x7ED08A, 0.9));
    EXPECT_EQ(named->declineButton()->layer()->backgroundColor(), kit::Color::white(0.12));
}

TEST_F(TogetherHubViewTest, SmallControlsHaveTheirSizes)
{
    auto add = AddFriendRowView::create(290);
    EXPECT_EQ(add->frame(), (kit::Rect { 0, 0, 290, 30 }));
    EXPECT_EQ(add->layer()->backgroundColor(), kit::Color::white(0.06));
    auto leave = LeaveButtonView::create();
    EXPECT_EQ(leave->frame().size, (kit::Size { 50, 20 }));
    auto word = WordButton::create("убрать");
    // The label decides the width of the worded controls, so the tests measure it and do not fix a
    // number: 16 points of padding for the shelf word and 14 for the activity pill.
    EXPECT_EQ(word->frame().size, (kit::Size { word->label()->frame().width() + 16, 18 }));
    EXPECT_EQ(word->label()->frame().minX(), 8);
    auto pill = ActivityPillView::create(TogetherActivity::coffee, true);
    EXPECT_EQ(pill->label()->text(), "☕️ кофе");
    EXPECT_EQ(pill->frame().size, (kit::Size { pill->label()->frame().width() + 14, 20 }));
    EXPECT_EQ(pill->label()->frame().minX(), 7);
    EXPECT_EQ(pill->alpha(), 1);
    EXPECT_EQ(ActivityPillView::create(TogetherActivity::coffee, false)->alpha(), 0.4);
    auto pick = HeadPickView::create(shelfFriend(0, "Аня", false), std::nullopt, false);
    EXPECT_EQ(pick->frame().size, (kit::Size { 26, 26 }));
    EXPECT_EQ(pick->alpha(), 0.35);
    EXPECT_EQ(pick->circle()->borderWidth(), 1);
    EXPECT_EQ(pick->circle()->borderColor(), kit::Color::white(0.25));
    // The ring follows setSelected() even for a friend who is not alive. Keeping such a head from
    // being picked is therefore not the ring's job.
    pick->setSelected(true);
    EXPECT_EQ(pick->circle()->borderWidth(), 2);
    EXPECT_EQ(pick->circle()->borderColor(), kit::Color::fromHex(0xFFB37A, 0.95));
}

TEST_F(TogetherHubViewTest, ControlsFireOnlyWithinTheirSlopAndUndoTheirPressEitherWay)
{
    kit::HeadlessWindowHost host { { 300, 200 } };
    struct Case {
        const char* name;
        std::shared_ptr<HubTapView> view;
        // How many points past the view's edge a release may land and still count as a tap.
        double slop;
        // The scale while pressed; 1 for controls that show their press otherwise or not at all.
        double pressedScale;
    };
    const Case cases[] = {
        { "mini", MiniButton::create("✓", true), 4, 0.9 },
        { "leave", LeaveButtonView::create(), 4, 0.94 },
        { "pill", ActivityPillView::create(TogetherActivity::work, true), 4, 0.94 },
        { "pick", HeadPickView::create(shelfFriend(0, "Аня"), std::nullopt, false), 4, 0.92 },
        { "word", WordButton::create("на полку"), 4, 1 },
        { "add", AddFriendRowView::create(200), 2, 1 },
        { "tab", TabSegmentView::create("Друзья", false, 84), 2, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        c.view->onTap = [&] { ++taps; };
        c.view->setFrameOrigin({ 40, 40 });
        host.contentView().addSubview(c.view);
        const kit::Rect frame = c.view->frame();
        const kit::Point inside = frame.center();
        host.mouseDown(inside);
        // The m11 entry is the horizontal scale, so a control that shrinks while pressed shows it
        // here.
        EXPECT_NEAR(c.view->layer()->transform().m11, c.pressedScale, 1e-9);
        // Releases half a point inside the limit here and half a point beyond it below. With a
        // slop of 4, 3.5 points past the edge fires and 4.5 does not, so the count stays at 1.
        host.mouseUp({ frame.maxX() + c.slop - 0.5, inside.y });
        EXPECT_EQ(taps, 1);
        EXPECT_NEAR(c.view->layer()->transform().m11, 1, 1e-9);
        host.mouseDown(inside);
        host.mouseUp({ frame.maxX() + c.slop + 0.5, inside.y });
        EXPECT_EQ(taps, 1);
        // The next control is put at the same place, so this one has to leave the window or the
        // two would overlap.
        c.view->removeFromSuperview();
    }
}

TEST_F(TogetherHubViewTest, PressFeedbackByFill)
{
    kit::HeadlessWindowHost host { { 300, 200 } };
    auto word = WordButton::create("на полку");
    auto add = AddFriendRowView::create(200);
    add->setFrameOrigin({ 0, 100 });
    host.contentView().addSubview(word);
    host.contentView().addSubview(add);
    host.mouseDown(word->frame().center());
    EXPECT_EQ(word->layer()->backgroundColor(), kit::Color::white(0.18));
    // This release is far from the word, so it is no tap, yet the resting fill has to come back.
    // The find row below is released inside and must do the same.
    host.mouseUp({ 280, 190 });
    EXPECT_EQ(word->layer()->backgroundColor(), kit::Color::white(0.08));
    host.mouseDown(add->frame().center());
    EXPECT_EQ(add->layer()->backgroundColor(), kit::Color::white(0.12));
    host.mouseUp(add->frame().center());
    EXPECT_EQ(add->layer()->backgroundColor(), kit::Color::white(0.06));
}

TEST_F(TogetherHubViewTest, DisabledPillsAndPicksOfSleepersNeitherShrinkNorFire)
{
    kit::HeadlessWindowHost host { { 300, 200 } };
    int taps = 0;
    // The two are dead for different reasons: the pill is created disabled, and the head belongs
    // to a friend who is not alive.
    std::shared_ptr<HubTapView> views[] = { ActivityPillView::create(TogetherActivity::work, false),
        HeadPickView::create(shelfFriend(0, "Аня", false), std::nullopt, false) };
    for (const auto& view : views) {
        view->onTap = [&] { ++taps; };
        view->setFrameOrigin({ 50, 50 });
        host.contentView().addSubview(view);
        host.mouseDown(view->frame().center());
        // The scale is read while the button is down. It must stay at 1, so that a dead control
        // does not look as if it answered.
        EXPECT_NEAR(view->layer()->transform().m11, 1, 1e-9);
        host.mouseUp(view->frame().center());
        view->removeFromSuperview();
    }
    EXPECT_EQ(taps, 0);
}

// ---- The together tab ----

TEST_F(TogetherHubViewTest, TheTogetherTabPicksAFriendAndSendsTheInvitationWithAPill)
{
    std::vector<std::pair<int64_t, TogetherActivity>> invites;
    hub->onInvite = [&](int64_t friendIndex, TogetherActivity activity) {
        invites.push_back({ friendIndex, activity });
    };
    configure(Tab::together, { shelfFriend(0, "Аня", false), shelfFriend(1, "Боб"), shelfFriend(2, "Вика") });
    // The first friend in the list is not alive, so the default choice falls on the next one.
    EXPECT_EQ(hub->selectedFriend(), 1);
    EXPECT_EQ(docTexts(*hub), (std::vector<std::string> { "позвать" }));
    const auto picks = docViews<HeadPickView>(*hub);
    ASSERT_EQ(picks.size(), 3u);
    // Heads are 26 wide with 7 between them, so they start 33 apart: 8, 41 and 74.
    EXPECT_EQ(picks[0]->frame().origin, (kit::Point { 8, 18 }));
    EXPECT_EQ(picks[1]->frame().origin, (kit::Point { 41, 18 }));
    EXPECT_EQ(picks[2]->frame().origin, (kit::Point { 74, 18 }));
    EXPECT_FALSE(picks[0]->isSelected());
    EXPECT_TRUE(picks[1]->isSelected());
    // Without the unlock the locked activity has no pill.
    const auto pills = docViews<ActivityPillView>(*hub);
    ASSERT_EQ(pills.size(), 5u);
    EXPECT_EQ(pills[0]->activity(), TogetherActivity::idle);
    EXPECT_EQ(pills[0]->frame().origin, (kit::Point { 6, 48 }));
    // Repeats the flow layout to predict each place. A pill starts 6 after the one before it,
    // unless it would pass x 286: at x 200 a pill 90 wide would end at 290, so it goes to x 6 on a
    // new line. The x > 6 part leaves the first pill of a line where it is, whatever its width.
    double x = 6;
    double bottom = 0;
    for (auto* pill : pills) {
        if (x > 6 && x + pill->frame().width() > 286)
            x = 6;
        EXPECT_EQ(pill->frame().minX(), x);
        EXPECT_LE(pill->frame().maxX(), 286);
        x += pill->frame().width() + 6;
        bottom = std::max(bottom, pill->frame().maxY());
    }
    EXPECT_EQ(hub->doc()->frame().height(), bottom + 2);

    kit::HeadlessWindowHost host { { 400, 300 } };
    host.contentView().addSubview(hub);
    hub->show({ 0, 0 });
    const auto centre
        = [](const kit::View* view) { return view->convertPointToView(view->bounds().center(), nullptr); };
    // A sleeper's head cannot be picked.
    host.click(centre(docViews<HeadPickView>(*hub)[0]));
    EXPECT_EQ(hub->selectedFriend(), 1);
    host.click(centre(docViews<HeadPickView>(*hub)[2]));
    EXPECT_EQ(hub->selectedFriend(), 2);
    EXPECT_TRUE(docViews<HeadPickView>(*hub)[2]->isSelected());
    EXPECT_FALSE(docViews<HeadPickView>(*hub)[1]->isSelected());
    // The pill sends the invitation straight away, and it must carry the friend picked by the
    // click above and not the default choice.
    host.click(centre(docViews<ActivityPillView>(*hub)[3]));
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0].first, 2);
    EXPECT_EQ(invites[0].second, TogetherActivity::coffee);

    // Has to be set before configure(), which is what builds the pills. The sixth pill appears in
    // that rebuild.
    hub->unlocks = { "coffee_break" };
    configure(Tab::together, { shelfFriend(1, "Боб") });
    EXPECT_EQ(docViews<ActivityPillView>(*hub).size(), 6u);
}

TEST_F(TogetherHubViewTest, TheSelectionStaysWithAnAliveFriendElseMovesToTheFirstAliveOne)
{
    configure(Tab::together, { shelfFriend(0, "Аня"), shelfFriend(1, "Боб"), shelfFriend(2, "Вика") });
    ASSERT_EQ(hub->selectedFriend(), 0);
    hub->show({ 0, 0 });
    kit::HeadlessWindowHost host { { 400, 300 } };
    host.contentView().addSubview(hub);
    const auto pick = docViews<HeadPickView>(*hub)[2];
    // Picks the last head with a real click, so the cases below begin with a choice that differs
    // from the default.
    host.click(pick->convertPointToView(pick->bounds().center(), nullptr));
    ASSERT_EQ(hub->selectedFriend(), 2);

    struct Case {
        const char* name;
        std::vector<Item> friends;
        std::optional<int64_t> selected;
    };
    // The cases share one hub and build on each other: each starts from the choice the one before
    // left, which is 2, 2, 0 and then none. Changing their order would change what they test.
    const Case cases[] = {
        { "still listed and alive", { shelfFriend(0, "Аня"), shelfFriend(2, "Вика") }, 2 },
        { "fell asleep", { shelfFriend(0, "Аня"), shelfFriend(1, "Боб"), shelfFriend(2, "Вика", false) }, 0 },
        { "nobody alive", { shelfFriend(0, "Аня", false), shelfFriend(1, "Боб", false) }, std::nullopt },
        { "the first alive one", { shelfFriend(0, "Аня", false), shelfFriend(1, "Боб") }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure(Tab::together, c.friends);
        EXPECT_EQ(hub->selectedFriend(), c.selected);
    }
}

TEST_F(TogetherHubViewTest, WithNobodyAliveEveryPickAndPillIsFaintAndDead)
{
    int invites = 0;
    hub->onInvite = [&](int64_t, TogetherActivity) { ++invites; };
    // With nobody alive there is no selection, and an activity without a friend has nobody to go
    // to, so the pills are switched off along with the heads.
    configure(Tab::together, { shelfFriend(0, "Аня", false), shelfFriend(1, "Боб", false) });
    EXPECT_FALSE(hub->selectedFriend().has_value());
    for (auto* pick : docViews<HeadPickView>(*hub))
        EXPECT_EQ(pick->alpha(), 0.35);
    for (auto* pill : docViews<ActivityPillView>(*hub)) {
        EXPECT_EQ(pill->alpha(), 0.4);
        EXPECT_FALSE(pill->isEnabled());
    }
    // Only the tab bar takes clicks.
    EXPECT_EQ(hub->interactives().size(), 3u);
}

TEST_F(TogetherHubViewTest, HeadPicksBeyondTheWidthWrapAndThePillsMoveDown)
{
    std::vector<Item> friends;
    for (int64_t i = 0; i < 10; ++i)
        friends.push_back(shelfFriend(i, "Друг"));
    configure(Tab::together, friends);
    const auto picks = docViews<HeadPickView>(*hub);
    ASSERT_EQ(picks.size(), 10u);
    // Eight heads of 26 with gaps of 7 fit in 286 points from x 8.
    EXPECT_EQ(picks[7]->frame().origin, (kit::Point { 239, 18 }));
    EXPECT_EQ(picks[8]->frame().origin, (kit::Point { 8, 51 }));
    EXPECT_EQ(picks[9]->frame().origin, (kit::Point { 41, 51 }));
    const auto pills = docViews<ActivityPillView>(*hub);
    // The heads start at 18 and a single line of them puts the pills 30 lower, at 48. The second
    // line adds its step of 33, which gives 81.
    EXPECT_EQ(pills[0]->frame().minY(), 18 + 30 + 33);
    double bottom = 0;
    for (auto* pill : pills)
        bottom = std::max(bottom, pill->frame().maxY());
    EXPECT_EQ(hub->doc()->frame().height(), bottom + 2);
}

TEST_F(TogetherHubViewTest, TheSessionRowShowsTheMembersAndTheLeaveButtonOnlyWithTheOwner)
{
    int left = 0;
    hub->onLeave = [&] { ++left; };
    // Member 5 is not in the friend list passed below, yet the row is expected to show a head for
    // each of the two members.
    const TogetherHubView::SceneInfo withOwner {
        .title = "ты и Аня · учитесь", .members = { 5, 0 }, .includesOwner = true
    };
    configure(Tab::together, { shelfFriend(0, "Аня") }, {}, withOwner, std::nullopt, std::nullopt,
        { "Боб и Вика · пьют кофе · 5m" });
    EXPECT_EQ(docTexts(*hub),
        (std::vector<std::string> { "вместе сейчас", "Боб и Вика · пьют кофе · 5m", "позвать" }));
    // The leave button sits inside the session row, where docViews() does not look, so it is found
    // among the hub's interactive views. The row is then reached as its superview.
    const auto leaves = [&] {
        std::vector<LeaveButtonView*> found;
        for (const auto& view : hub->interactives()) {
            if (auto* leave = dynamic_cast<LeaveButtonView*>(view.get()))
                found.push_back(leave);
        }
        return found;
    };
    ASSERT_EQ(leaves().size(), 1u);
    auto* row = leaves()[0]->superview();
    EXPECT_EQ(row->frame(), (kit::Rect { 6, 18, 278, 26 }));
    // The button is 50 by 20. It ends 2 points before the end of the 278 wide row and is centred
    // in its height of 26, since (26 - 20) / 2 is 3.
    EXPECT_EQ(leaves()[0]->frame().origin, (kit::Point { 226, 3 }));
    const auto& heads = row->layer()->sublayers();
    ASSERT_GE(heads.size(), 2u);
    // Added from the last member to the first, so the first lies on top.
    EXPECT_EQ(heads[0]->frame(), (kit::Rect { 16, 2, 22, 22 }));
    EXPECT_EQ(heads[0]->opacity(), 0.85);
    EXPECT_EQ(heads[1]->frame(), (kit::Rect { 2, 2, 22, 22 }));
    EXPECT_EQ(heads[1]->opacity(), 1);
    // The other pairs' line follows the session, then the picker.
    const auto labels = docViews<kit::Label>(*hub);
    // The session row ends at 44 and this line starts 6 below it. The line ends at 64, and the
    // next title follows 11 points later at 75.
    EXPECT_EQ(labels[1]->frame(), (kit::Rect { 10, 50, 270, 14 }));
    EXPECT_EQ(labels[2]->frame().minY(), 75);

    kit::HeadlessWindowHost host { { 400, 300 } };
    host.contentView().addSubview(hub);
    hub->show({ 0, 0 });
    host.click(leaves()[0]->convertPointToView(leaves()[0]->bounds().center(), nullptr));
    EXPECT_EQ(left, 1);

    // This scene leaves includesOwner at its default, so the row is still asked for but must come
    // without a button to leave.
    configure(
        Tab::together, {}, {}, TogetherHubView::SceneInfo { .title = "Боб и Вика", .members = { 1, 2 } });
    EXPECT_TRUE(leaves().empty());
}

TEST_F(TogetherHubViewTest, APendingTogetherRequestReplacesThePicker)
{
    // While an invitation waits for its answer, the heads and pills are gone, so a second one
    // cannot be sent from here. What is left is the section title and the waiting line.
    configure(Tab::together, { shelfFriend(0, "Аня") }, {}, std::nullopt, std::string("Аня"));
    EXPECT_TRUE(docViews<HeadPickView>(*hub).empty());
    EXPECT_TRUE(docViews<ActivityPillView>(*hub).empty());
    const auto labels = docViews<kit::Label>(*hub);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1]->text(), "ждём Аня…");
    EXPECT_EQ(labels[1]->frame().origin, (kit::Point { 10, 18 }));
}

// ---- Notice, showing, hit testing ----

TEST_F(TogetherHubViewTest, TheNoticeShowsFor6SecondsAndANewOneRestartsIt)
{
    configure(Tab::friends, {});
    hub->showNotice("позвали");
    ASSERT_FALSE(hub->noticeBox()->isHidden());
    EXPECT_EQ(hub->notice()->text(), "позвали");
    const double fitted = hub->notice()->fittingSize().width;
    const kit::Rect box = hub->noticeBox()->frame();
    // The box is 20 points wider than the text but at most 276, which leaves 12 on either side of
    // the 300 wide hub. A text of 100 gives a box of 120 starting at 90.
    EXPECT_EQ(box.width(), std::min(fitted + 20, 276.0));
    EXPECT_EQ(box.minX(), (300 - box.width()) / 2);
    EXPECT_EQ(box.minY(), 5);
    EXPECT_EQ(hub->notice()->textColor(), kit::Color::fromHex(0xFFC96B));

    time.advance(4);
    hub->showNotice("ещё");
    // 9.9 seconds have passed since the first notice, more than its 6, so the box can be visible
    // only if the second call started the time again. The next 0.2 seconds take the second notice
    // to 6.1.
    time.advance(5.9);
    EXPECT_FALSE(hub->noticeBox()->isHidden());
    time.advance(0.2);
    EXPECT_TRUE(hub->noticeBox()->isHidden());

    // 300 letters need more than the limit, so the width stops at 276. The empty text that follows
    // hides the box at once, without waiting for the time to run out.
    hub->showNotice(std::string(300, 'x'));
    EXPECT_EQ(hub->noticeBox()->frame().width(), 276);
    hub->showNotice("");
    EXPECT_TRUE(hub->noticeBox()->isHidden());
}

TEST_F(TogetherHubViewTest, ShowRevealsOnceAndHideFadesAndClearsTheNotice)
{
    configure(Tab::friends, {});
    hub->show({ 40, 150 });
    EXPECT_TRUE(hub->isShown());
    EXPECT_FALSE(hub->isHidden());
    EXPECT_EQ(hub->alpha(), 1);
    EXPECT_EQ(hub->frame().origin, (kit::Point { 40, 150 }));
    // The anchor is off centre for the reveal, and the frame still has to start at the point given
    // to show(), as checked just before.
    EXPECT_EQ(hub->layer()->anchorPoint(), (kit::Point { 0.5, 0.2 }));
    const auto* spring = dynamic_cast<const kit::SpringAnimation*>(hub->layer()->animation("reveal"));
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->damping, 16);
    EXPECT_EQ(spring->stiffness, 420);
    EXPECT_EQ(spring->mass, 0.9);
    ASSERT_NE(hub->layer()->animation("fade"), nullptr);
    EXPECT_DOUBLE_EQ(hub->layer()->animation("fade")->duration, 0.14);
    // On a hub already shown, show() moves it to the new origin.
    hub->show({ 60, 150 });
    EXPECT_EQ(hub->frame().origin, (kit::Point { 60, 150 }));

    hub->showNotice("позвали");
    // Layers already on screen animate their changes.
    kit::Transaction::flush();
    hub->hide();
    EXPECT_FALSE(hub->isShown());
    EXPECT_TRUE(hub->noticeBox()->isHidden());
    // The value is 0 at once, and the animation on the layer covers the way there in 0.12 seconds.
    // The view counts as hidden only after that, which is why isHidden() is checked once 0.2
    // seconds have gone by.
    EXPECT_EQ(hub->alpha(), 0);
    ASSERT_NE(hub->layer()->animation("opacity"), nullptr);
    EXPECT_DOUBLE_EQ(hub->layer()->animation("opacity")->duration, 0.12);
    time.advance(0.2);
    time.engine.evaluate(time.now());
    EXPECT_TRUE(hub->isHidden());
}

TEST_F(TogetherHubViewTest, HitTestingFindsControlsWithinTwoPointsThenTheListThenNothing)
{
    configure(Tab::friends, { shelfFriend(0, "Аня"), shelfFriend(1, "Боб") },
        { { .id = 7, .name = "Юки", .handle = "@yuki" } });
    hub->show({ 0, 0 });
    auto* request = docViews<IncomingInviteRowView>(*hub)[0];
    // Hit testing takes points in the hub's own coordinates, so points inside nested rows and
    // buttons are converted first.
    const auto at
        = [&](const kit::View& view, kit::Point local) { return view.convertPointToView(local, hub.get()); };
    struct Case {
        const char* name;
        kit::Point point;
        // Null means that the point belongs to nothing in the hub.
        const kit::View* expected;
    };
    // A control also answers up to 2 points outside its box, as accept does at x -1.5. A point in
    // the list that hits no control gives the scroll view. The margin at y 3 lies before the
    // scroll view's start at 8 and gives null, as does a point outside the hub.
    const Case cases[] = {
        { "accept", at(*request->acceptButton(), { 13, 13 }), request->acceptButton().get() },
        { "accept's slop", at(*request->acceptButton(), { -1.5, 13 }), request->acceptButton().get() },
        { "the request's text", at(*request, { 40, 19 }), hub->scroll().get() },
        { "a friend row", at(*docViews<FriendRowView>(*hub)[1], { 100, 17 }),
            docViews<FriendRowView>(*hub)[1] },
        { "the close button", at(*hub->closeButton(), { 13, 13 }), hub->closeButton().get() },
        { "the margin", { 150, 3 }, nullptr },
        { "outside", { 400, 400 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hub->interactiveView(c.point), c.expected);
    }
}

TEST_F(TogetherHubViewTest, RequestButtonsAndShelfWordsAnswerWithTheirIds)
{
    std::vector<std::string> calls;
    hub->onAcceptIncoming = [&](int64_t id) { calls.push_back("accept " + std::to_string(id)); };
    hub->onDeclineIncoming = [&](int64_t id) { calls.push_back("decline " + std::to_string(id)); };
    hub->onSetOnShelf = [&](int64_t index, bool on) {
        calls.push_back("shelf " + std::to_string(index) + (on ? " on" : " off"));
    };
    hub->onOpenProfile = [&](int64_t index) { calls.push_back("profile " + std::to_string(index)); };
    // The request and the two friends have different numbers, 7, 0 and 5, so a callback that
    // brought the wrong one would show in the log.
    Item seated = shelfFriend(0, "Аня");
    seated.shelfToggle = true;
    Item listed = listFriend(5, "Боб");
    listed.shelfToggle = true;
    configure(Tab::friends, { seated, listed }, { { .id = 7, .name = "Юки", .handle = "@yuki" } });
    kit::HeadlessWindowHost host { { 400, 400 } };
    host.contentView().addSubview(hub);
    hub->show({ 0, 0 });
    const auto centre
        = [](const kit::View& view) { return view.convertPointToView(view.bounds().center(), nullptr); };
    auto* request = docViews<IncomingInviteRowView>(*hub)[0];
    host.click(centre(*request->acceptButton()));
    host.click(centre(*request->declineButton()));
    const auto rows = docViews<FriendRowView>(*hub);
    // The word asks for the opposite of the friend's present state: off for the one on the shelf
    // and on for the other.
    host.click(centre(*rows[0]->shelfButton()));
    host.click(centre(*rows[1]->shelfButton()));
    // The shelf word lies inside the row. The exact list below holds a single profile call, so the
    // clicks on the words did not open a profile as well.
    host.click(centre(*rows[1]));
    EXPECT_EQ(calls,
        (std::vector<std::string> { "accept 7", "decline 7", "shelf 0 off", "shelf 5 on", "profile 5" }));
}

// ---- Carrying shelf rows ----

class TogetherHubCarryTest : public TogetherHubViewTest {
protected:
    // Puts the hub in a window with three shelf rows that can be carried and one friend outside
    // the shelf. The callbacks write to one log, so a test can check their order and that no other
    // one of them fired. The flush has to come after show(), because the lift and slide tests look
    // for animations that only layers already on screen get.
    TogetherHubCarryTest()
    {
        host.contentView().addSubview(hub);
        hub->onReorderFriend = [this](int64_t friendIndex, int64_t rank) {
            events.push_back("reorder " + std::to_string(friendIndex) + " " + std::to_string(rank));
        };
        hub->onCarryFinished = [this] { events.push_back("finished"); };
        hub->onOpenProfile = [this](int64_t index) { events.push_back("profile " + std::to_string(index)); };
        configure(Tab::friends,
            { shelfFriend(0, "Аня"), shelfFriend(1, "Боб"), shelfFriend(2, "Вика"), listFriend(5, "Гоша") });
        hub->show({ 0, 0 });
        // Layers already on screen animate their changes.
        kit::Transaction::flush();
    }

    // Asks the hub each time, so it also holds after a rebuild. The list keeps its order during a
    // carry: row(0) is still the dragged row when it lies lower on the screen. The index must be
    // within the shelf, as nothing checks it.
    FriendRowView& row(size_t i) const { return *hub->shelfRows()[i]; }
    kit::Point centre(const kit::View& view) const
    {
        return view.convertPointToView(view.bounds().center(), nullptr);
    }
    // Presses the row and drags the pointer `dy` points down the screen from the press.
    kit::Point pressAndDrag(const kit::View& view, double dy, double dx = 0)
    {
        const kit::Point press = centre(view);
        host.mouseDown(press);
        // Window y grows upwards while y in the document grows downwards, so moving down the
        // screen subtracts dy here and adds it to the row. The button stays pressed, and the
        // returned point lets a test measure later moves and the release from the same start.
        host.dragMouse({ press.x + dx, press.y - dy });
        return press;
    }

    kit::HeadlessWindowHost host { { 400, 400 } };
    // One line of text for each callback, in the order of the calls, so a single comparison covers
    // the kind of call, the friend and the rank.
    std::vector<std::string> events;
};

TEST_F(TogetherHubCarryTest, FourPointsOrLessStayAClickThatOpensTheProfile)
{
    // Exactly 4 points do not start a carry yet; the distance has to be greater.
    const kit::Point press = pressAndDrag(row(1), 4);
    EXPECT_FALSE(hub->carry().has_value());
    EXPECT_FALSE(row(1).carrying);
    // The distance is measured in a straight line: 2.8 both ways is about 3.96 and stays below 4,
    // although the two add up to 5.6.
    host.dragMouse({ press.x + 2.8, press.y - 2.8 });
    EXPECT_FALSE(hub->carry().has_value());
    host.mouseUp({ press.x, press.y - 4 });
    EXPECT_EQ(events, (std::vector<std::string> { "profile 1" }));
    EXPECT_FALSE(host.cursors().current().has_value());

    // A row that is not carriable stays a click whatever the drag.
    auto& other = *docViews<FriendRowView>(*hub)[3];
    const kit::Point otherPress = pressAndDrag(other, 10);
    EXPECT_FALSE(hub->carry().has_value());
    host.mouseUp({ otherPress.x, otherPress.y - 10 });
    EXPECT_EQ(events.back(), "profile 5");
}

TEST_F(TogetherHubCarryTest, BeyondFourPointsTheRowLiftsFollowsAndTheHandCloses)
{
    const double startY = row(0).frame().minY();
    const kit::Point press = pressAndDrag(row(0), 4.5);
    ASSERT_TRUE(hub->carry().has_value());
    EXPECT_EQ(hub->carry()->from, 0);
    // After 4.5 points the row has not covered half of the 37 point step, so its rank is still the
    // place it came from.
    EXPECT_EQ(hub->carry()->rank, 0);
    EXPECT_EQ(hub->carry()->startY, startY);
    EXPECT_TRUE(row(0).carrying);
    EXPECT_EQ(host.cursors().current(), kit::PointerShape::closedHand);
    EXPECT_EQ(row(0).layer()->zPosition(), 10);
    EXPECT_EQ(row(0).layer()->shadowOpacity(), 0.45);
    EXPECT_EQ(row(0).layer()->shadowRadius(), 8);
    EXPECT_EQ(row(0).layer()->shadowOffset(), (kit::Size { 0, -2 }));
    EXPECT_EQ(row(0).layer()->backgroundColor(), kit::Color::white(0.1));
    ASSERT_NE(row(0).layer()->animation("shadowOpacity"), nullptr);
    EXPECT_DOUBLE_EQ(row(0).layer()->animation("shadowOpacity")->duration, 0.14);
    // The offset is always from the press, and the row follows it at once.
    host.dragMouse({ press.x, press.y - 20 });
    // Exactly 20 from the start and not 24.5: the earlier move does not add to this one.
    EXPECT_EQ(row(0).frame().minY(), startY + 20);
    // The carried row must have no animation of its position, or it would trail behind the
    // pointer. The lift is animated, and so are the neighbours.
    EXPECT_EQ(row(0).layer()->animation("position"), nullptr);
}

TEST_F(TogetherHubCarryTest, TheCarriedRowStaysInsideTheSectionAndItsRankRoundsHalvesAway)
{
    const double top = hub->shelfTop();
    // One press serves the whole table, because each drag is measured from the press and not from
    // the case before.
    const kit::Point press = pressAndDrag(row(1), 10);
    struct Case {
        double dy;
        double y;
        int64_t rank;
    };
    // Row 1 starts one pitch (37) below the top.
    const Case cases[] = {
        { -200, top, 0 },
        { -18.5, top + 18.5, 1 },
        { -18.6, top + 18.4, 0 },
        { 18.4, top + 55.4, 1 },
        { 18.5, top + 55.5, 2 },
        { 500, top + 74, 2 },
    };
    // The rank is the row's distance from the top divided by 37 and rounded: 55.5 / 37 is 1.5 and
    // gives 2, 18.5 / 37 is 0.5 and gives 1, and 18.4 falls just short and gives 0. The row itself
    // is held between the first place and the last, 74 below the top, so the long drags end at
    // ranks 0 and 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dy);
        host.dragMouse({ press.x, press.y - c.dy });
        EXPECT_NEAR(row(1).frame().minY(), c.y, 1e-9);
        EXPECT_EQ(hub->carry()->rank, c.rank);
    }
}

TEST_F(TogetherHubCarryTest, NeighboursSlideOutOfTheWayInAnEaseOutOf016Seconds)
{
    const double top = hub->shelfTop();
    pressAndDrag(row(0), 40);
    // 40 / 37 is about 1.08, which rounds to 1.
    EXPECT_EQ(hub->carry()->rank, 1);
    // Row 1 closes the gap row 0 left; row 2 stays below the target.
    EXPECT_EQ(row(1).frame().minY(), top);
    EXPECT_EQ(row(2).frame().minY(), top + 74);
    // The frame already gives the final place, as checked above. Only the animation shows the row
    // on its way there.
    const auto* slide = row(1).layer()->animation("position");
    ASSERT_NE(slide, nullptr);
    EXPECT_DOUBLE_EQ(slide->duration, 0.16);
    EXPECT_EQ(slide->timingFunction, kit::TimingFunction::easeOut());
}

TEST_F(TogetherHubCarryTest, DroppedOneSlotLowerItAsksForTheNewRankThenFinishes)
{
    const kit::Point press = pressAndDrag(row(0), 40);
    host.mouseUp({ press.x, press.y - 40 });
    // The new rank is reported before the end of the carry, so an owner that refreshes when it
    // hears the end already has the new order.
    EXPECT_EQ(events, (std::vector<std::string> { "reorder 0 1", "finished" }));
    EXPECT_FALSE(hub->carry().has_value());
    EXPECT_FALSE(host.cursors().current().has_value());
    EXPECT_EQ(row(0).layer()->zPosition(), 0);
    EXPECT_EQ(row(0).layer()->shadowOpacity(), 0);
    // The row stays where it was dropped: the shelf rebuilds the hub.
    EXPECT_EQ(row(0).frame().minY(), hub->shelfTop() + 40);
}

TEST_F(TogetherHubCarryTest, DroppedOnItsOwnPlaceItSpringsBackWithoutAReorder)
{
    const double startY = row(0).frame().minY();
    const kit::Point press = pressAndDrag(row(0), 30);
    // 30 / 37 is about 0.81 and rounds to 1, so the row has really taken another place. Back at 8
    // points it is about 0.22, which gives rank 0 again.
    EXPECT_EQ(hub->carry()->rank, 1);
    host.dragMouse({ press.x, press.y - 8 });
    EXPECT_EQ(hub->carry()->rank, 0);
    EXPECT_EQ(row(0).frame().minY(), startY + 8);
    // A frame is drawn with the row where the pointer left it.
    kit::Transaction::flush();
    host.mouseUp({ press.x, press.y - 8 });
    // The end of the carry is reported even when nothing changed, so an owner that waits for it is
    // not left waiting. No profile opens either, although the row was released where it came from.
    EXPECT_EQ(events, (std::vector<std::string> { "finished" }));
    EXPECT_EQ(row(0).frame().minY(), startY);
    const auto* back = row(0).layer()->animation("position");
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->duration, 0.16);
    EXPECT_EQ(back->timingFunction, kit::TimingFunction::standard());
}

TEST_F(TogetherHubCarryTest, ACancelledCarryPutsEverythingBackAndFiresNothing)
{
    const double top = hub->shelfTop();
    // 60 / 37 is about 1.62 and rounds to 2, so both neighbours have made way and the cancel has
    // three rows to put back.
    const kit::Point press = pressAndDrag(row(0), 60);
    ASSERT_EQ(row(1).frame().minY(), top);
    hub->cancelCarry();
    EXPECT_FALSE(hub->carry().has_value());
    EXPECT_FALSE(row(0).carrying);
    // With the press forgotten, the release further down has nothing to complete and cannot turn
    // into a click.
    EXPECT_FALSE(row(0).pressOrigin.has_value());
    EXPECT_FALSE(host.cursors().current().has_value());
    EXPECT_EQ(row(0).frame().minY(), top);
    EXPECT_EQ(row(1).frame().minY(), top + 37);
    EXPECT_EQ(row(2).frame().minY(), top + 74);
    // The release that follows is no click either.
    host.mouseUp({ press.x, press.y - 60 });
    EXPECT_TRUE(events.empty());
    // The full list of cursor shapes is checked as well, so the closed hand is gone and not just
    // covered by another shape.
    EXPECT_TRUE(host.cursors().shapes().empty());
}

TEST_F(TogetherHubCarryTest, HidingOrRebuildingTheHubCancelsTheCarry)
{
    for (bool rebuild : { false, true }) {
        SCOPED_TRACE(rebuild ? "rebuild" : "hide");
        // The first round ends with the hub hidden, so the second has to show it again before it
        // can press a row.
        hub->show({ 0, 0 });
        const kit::Point press = pressAndDrag(row(0), 40);
        ASSERT_TRUE(hub->carry().has_value());
        // Both ways of ending the carry come while the button is still down. The rebuild also
        // changes the shelf, from three rows to two.
        if (rebuild)
            configure(Tab::friends, { shelfFriend(0, "Аня"), shelfFriend(1, "Боб") });
        else
            hub->hide();
        EXPECT_FALSE(hub->carry().has_value());
        EXPECT_FALSE(host.cursors().current().has_value());
        host.mouseUp({ press.x, press.y - 40 });
        // The log is not emptied between the rounds, so neither round may report a reorder, an end
        // or a profile, even after the late release.
        EXPECT_TRUE(events.empty());
        // Brings back three rows, so the next round starts from the same shelf.
        configure(Tab::friends, { shelfFriend(0, "Аня"), shelfFriend(1, "Боб"), shelfFriend(2, "Вика") });
    }
}

} // namespace

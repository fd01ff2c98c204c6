/*
 * Checks the shelf's two ways of answering a point against each other: hitView names the view a
 * click would reach, while resolvePointer says whether the window takes the pointer and updates
 * the hover as it goes. The first two tests run on one ordered table of surfaces, whose callbacks
 * put each surface under a shared point and take it away again. The later tests open a note, a
 * popover, a profile, a sub-panel, a drag or the ladder row on a scene and probe chosen points.
 * Because resolvePointer changes hover, the order of calls within a test matters: a card is
 * hovered first, then the state that should keep or end that hover is entered.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/BubbleComposerView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/UnreadCardView.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/HeadStudioView.h"
#include "shelf/ShelfPlaceholderView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherInviteBanner.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// Which surface of the shelf gets the pointer and the click where several lie under it, and what an
// open profile, an open card sub-panel and a drag in progress do to that.

namespace shelf_scene_hit_order_test {

using vidar::ShelfSceneView;
using Scene = std::shared_ptr<ShelfSceneView>;

// The view or one of its descendants: a panel answers with its control under the point or itself.
bool within(const kit::View* hit, const kit::View& view)
{
    // Climbs from the hit view through its superviews, so a button deep inside a panel counts as
    // the panel. A null hit never enters the loop and gives false, which lets callers pass the
    // result of hitView unchecked.
    for (const kit::View* v = hit; v; v = v->superview())
        if (v == &view)
            return true;
    return false;
}

std::string nameOf(const ShelfSceneView& scene, const kit::View* hit);

// Supplies the table of surfaces and a scene with an empty corner to stack them in. The callbacks
// in the table hold the scene by reference, so the scene has to outlive the table made for it.
class ShelfSceneHitOrderTest : public test::ShelfSceneTest {
protected:
    // Every surface the click order knows, from the first to the last, each put under `p` by `place`
    // and taken away by `remove`; `view` is what a click at `p` reaches while it is the first there.
    struct Surface {
        // Also the key by which the pointer test looks up surfaces to exempt, so renaming a row
        // means renaming it in that set too.
        std::string name;
        std::function<void()> place;
        std::function<void()> remove;
        // A function rather than a pointer because some views, such as the new-slot card, are put
        // into the scene by `place`; ask for it only after placing.
        std::function<const kit::View*()> view;
    };

    // Puts a view's frame around `p`: centred on it, at least 60 points wide and high.
    static void around(kit::View& view, kit::Point p)
    {
        // A freshly shown panel may be smaller than the probes need, so each side is raised to 60
        // while larger sides are kept. For a 40 by 100 view and p at (30, 340) the size becomes 60
        // by 100 and the origin (0, 290), leaving p in the middle.
        kit::Size size = view.frame().size;
        size = { std::max(size.width, 60.0), std::max(size.height, 60.0) };
        view.setFrame({ { p.x - size.width / 2, p.y - size.height / 2 }, size });
    }
    template <class Panel> static void showAround(Panel& panel, kit::Point p)
    {
        // The frame is set after showing, so the centred frame is the one that counts, whatever
        // position or size the panel took when it was shown.
        panel.show({ p.x - 30, p.y - 30 });
        around(panel, p);
    }

    // The sequence of rows is itself the expectation: a row must win the click over each row below
    // it. A new surface therefore belongs at its place in the click order, not at the end.
    // Building the table changes nothing in the scene; only calling the callbacks does.
    std::vector<Surface> surfaces(ShelfSceneView& s, kit::Point p)
    {
        auto card = [&s](int64_t slot) -> kit::View& { return *s.cards()[static_cast<size_t>(slot)]; };
        return {
            { "history popover", [&s, p] { showAround(*s.panels().historyPanel, p); },
                [&s] { s.panels().historyPanel->hide(); }, [&s] { return s.panels().historyPanel.get(); } },
            { "unread popover", [&s, p] { showAround(*s.panels().unreadPanel, p); },
                [&s] { s.panels().unreadPanel->hide(); }, [&s] { return s.panels().unreadPanel.get(); } },
            { "together hub", [&s, p] { showAround(*s.panels().togetherHub, p); },
                [&s] { s.panels().togetherHub->hide(); }, [&s] { return s.panels().togetherHub.get(); } },
            { "head studio", [&s, p] { showAround(*s.panels().headStudio, p); },
                [&s] { s.panels().headStudio->hide(); }, [&s] { return s.panels().headStudio.get(); } },
            { "settings", [&s, p] { showAround(*s.panels().settingsView, p); },
                [&s] { s.panels().settingsView->hide(); }, [&s] { return s.panels().settingsView.get(); } },
            { "ladder slot",
                [&s, p] {
                    s.ladderSlots()[0]->setHidden(false);
                    around(*s.ladderSlots()[0], p);
                },
                [&s] { s.ladderSlots()[0]->setHidden(true); }, [&s] { return s.ladderSlots()[0].get(); } },
            { "demo card",
                [&s, p] {
                    s.setDemoShown(true);
                    // The offsets 46 and 56 used below are half of 92 by 112, the size that the
                    // new-slot and unread rows give their cards, so p falls in the middle of a
                    // card that size.
                    s.demoCard()->setHidden(false);
                    // Its close button sits in a corner, away from the point.
                    s.demoCard()->setFrameOrigin({ p.x - 46, p.y - 56 });
                },
                [&s] { s.setDemoShown(false); }, [&s] { return s.demoCard().get(); } },
            { "invitation-join card", [&s, p] { showAround(*s.panels().inviteJoin, p); },
                [&s] { s.panels().inviteJoin->hide(); }, [&s] { return s.panels().inviteJoin.get(); } },
            { "invitation popover", [&s, p] { showAround(*s.panels().invitePanel, p); },
                [&s] { s.panels().invitePanel->hide(); }, [&s] { return s.panels().invitePanel.get(); } },
            { "friend search", [&s, p] { showAround(*s.panels().friendSearch, p); },
                [&s] { s.panels().friendSearch->hide(); }, [&s] { return s.panels().friendSearch.get(); } },
            { "together invitation banner", [&s, p] { showAround(*s.panels().togetherInviteBanner, p); },
                [&s] { s.panels().togetherInviteBanner->hide(); },
                [&s] { return s.panels().togetherInviteBanner.get(); } },
            { "together end pill",
                [&s, p] {
                    // Only its 3-point margin lies under the point.
                    s.panels().togetherEnd->show({ p.x + 2, p.y - 10 });
                    // With p at x 30 the pill spans 32 to 72, so p is 2 points left of its frame
                    // and only a margin wider than that can catch the click. Vertically p is at
                    // the middle of the 20-point height.
                    s.panels().togetherEnd->setFrame({ { p.x + 2, p.y - 10 }, { 40, 20 } });
                },
                [&s] { s.panels().togetherEnd->hide(); }, [&s] { return s.panels().togetherEnd.get(); } },
            { "room tray", [&s, p] { showAround(*s.panels().roomTray, p); },
                [&s] { s.panels().roomTray->hide(); }, [&s] { return s.panels().roomTray.get(); } },
            { "action tray", [&s, p] { showAround(*s.panels().actionTray, p); },
                [&s] { s.panels().actionTray->hide(); }, [&s] { return s.panels().actionTray.get(); } },
            { "placeholder",
                [&s, p] {
                    s.panels().placeholder->setHidden(false);
                    around(*s.panels().placeholder, p);
                },
                [&s] { s.panels().placeholder->setHidden(true); },
                [&s] { return s.panels().placeholder.get(); } },
            { "chat note",
                [&s, p, card] {
                    // Card 0 stands under the point so that its note covers it.
                    card(0).setFrameOrigin({ p.x - 46, p.y - 112 - 6 - 10 });
                    // For p at y 340 the card's origin is at 212, and a height of 112 puts its top
                    // edge at 324. The point is then 16 above the card, where only the note can
                    // reach it. The expected view is still the card, since a click on a note is
                    // answered by the card that carries it.
                    s.setCardNote(
                        0, ShelfSceneView::CardNote { ShelfSceneView::CardNote::Together { "кофе" } }, false);
                },
                [&s] { s.deleteSentNote(0); }, [card] { return &card(0); } },
            { "hovered card",
                [this, &s, p, card] {
                    // Hovering moves the owner's group aside; it is put back where it stood.
                    const kit::Point owner = s.panels().studioCard->frame().origin;
                    // Both origins have to be read before the hover starts. In the stacked test
                    // the owner's card and console already stand under p by now, and leaving them
                    // shifted would make their own rows fail later.
                    const kit::Point console = s.panels().studioConsole->frame().origin;
                    s.setHovered(3);
                    // Lets a second of virtual time pass so the movement started by the hover is
                    // over before the origins are written back; an animation still running could
                    // move them again.
                    time.advance(1);
                    s.panels().studioCard->setFrameOrigin(owner);
                    s.panels().studioConsole->setFrameOrigin(console);
                    // The slide is subtracted because the card appears shifted by it. With a slide
                    // of 10 and p at x 30 the origin goes to -26, and the shifted card starts at
                    // -16, again 46 left of p. The slide is read after hovering, as the hover can
                    // change it.
                    card(3).setFrameOrigin({ p.x - 46 - s.cards()[3]->slideTarget(), p.y - 56 });
                },
                [card] { card(3).setHidden(true); }, [card] { return &card(3); } },
            { "new-slot card",
                [&s, p] {
                    // The probe puts a card into the scene directly, without going through
                    // whatever normally creates one. With p at x 30 its frame then starts at 33,
                    // so the click is caught 3 points outside it.
                    test::ShelfSceneProbe::setNewCard(s, vidar::CardView::create(0));
                    // Only its 4-point margin lies under the point.
                    s.panels().newCard->setFrame({ { p.x + 3, p.y - 56 }, { 92, 112 } });
                },
                [&s] { s.panels().newCard->setHidden(true); }, [&s] { return s.panels().newCard.get(); } },
            { "together card",
                [&s, p] {
                    s.together()->show({ 1, 5 }, true);
                    s.together()->setHidden(false);
                    around(*s.together(), p);
                },
                [&s] { s.together()->setHidden(true); }, [&s] { return s.together().get(); } },
            { "unread card",
                [&s, p] {
                    test::ShelfSceneProbe::setUnreadCard(s, vidar::UnreadCardView::create());
                    // The frame ends at p.x - 3: for p at x 30 it spans -65 to 27. So this row too
                    // is reached through a margin, this time on the right side of the card.
                    s.panels().unreadCard->setFrame({ { p.x - 95, p.y - 56 }, { 92, 112 } });
                },
                [&s] {
                    // This row is taken away by moving it far to the right, past the places where
                    // the cleared scene parks its cards and console, instead of hiding it.
                    s.panels().unreadCard->setFrameOrigin({ 2500, 142 });
                },
                [&s] { return s.panels().unreadCard.get(); } },
            { "owner console",
                [&s, p] {
                    s.panels().studioConsole->setFrameOrigin({ p.x - 30, p.y - 56 });
                },
                [&s] { s.panels().studioConsole->setHidden(true); },
                [&s] { return s.panels().studioConsole.get(); } },
            { "owner card",
                [&s, p] {
                    s.panels().studioCard->setFrameOrigin({ p.x - 46, p.y - 56 });
                },
                [&s] { s.panels().studioCard->setHidden(true); },
                [&s] { return s.panels().studioCard.get(); } },
            { "card",
                [&s, p, card] {
                    // In the stacked test this row is placed first, before card 3 is hovered, so
                    // the slide read here is the one the card has at that moment.
                    card(2).setFrameOrigin({ p.x - 46 - s.cards()[2]->slideTarget(), p.y - 56 });
                },
                [card] { card(2).setHidden(true); }, [card] { return &card(2); } },
        };
    }

    // The point every surface is stacked on: left of the card row and above it, clear of everything
    // the scene puts there by itself, also while a card or the pair is hovered.
    static constexpr kit::Point stackPoint { 30, 340 };

    // A scene whose cards, owner card and console stand far to the right, out of the way.
    Scene makeClearedScene()
    {
        // The cards all get the same origin, since only their distance from the stack point
        // matters. Rows that need a card, the owner's card or the console bring that one back
        // themselves.
        auto scene = makeScene();
        for (const auto& card : scene->cards())
            card->setFrameOrigin({ 2000, 142 });
        scene->panels().studioCard->setFrameOrigin({ 2200, 142 });
        scene->panels().studioConsole->setFrameOrigin({ 2300, 142 });
        return scene;
    }
};

// Used only for the failure message. It compares exact views, so a hit on a control inside a card
// reads as "another view" rather than as the card.
std::string nameOf(const ShelfSceneView& scene, const kit::View* hit)
{
    if (!hit)
        return "nothing";
    for (size_t i = 0; i < scene.cards().size(); ++i)
        if (hit == scene.cards()[i].get())
            return "card " + std::to_string(i);
    return "another view";
}

// Peels a full stack from the top: the surface first in the table must take the click, then it is
// removed and the next must take the same click. Once the history popover is hidden, for example,
// the unread popover has to answer.
TEST_F(ShelfSceneHitOrderTest, WhereSurfacesOverlapTheClickGoesToTheFirstInTheOrder)
{
    auto scene = makeClearedScene();
    const kit::Point p = stackPoint;
    // An empty point is the precondition; a view already there could win over a row or be left at
    // the end.
    ASSERT_EQ(scene->hitView(p), nullptr);
    auto order = surfaces(*scene, p);
    // Stacked from the last to the first, so that the surfaces placed later win.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        it->place();
    for (const auto& surface : order) {
        SCOPED_TRACE(surface.name);
        const kit::View* hit = scene->hitView(p);
        EXPECT_TRUE(within(hit, *surface.view())) << "the click went to " << nameOf(*scene, hit);
        surface.remove();
    }
    // With the last row removed the point must be empty again, which shows that each removal
    // really took its surface out of the way.
    EXPECT_EQ(scene->hitView(p), nullptr);
}

TEST_F(ShelfSceneHitOrderTest, EverySurfaceAloneTakesThePointerAndTheClick)
{
    // Each surface by itself: the window takes the pointer over it and the click reaches it. (The
    // popovers that the pointer does not count, the room and action trays, the end pill and the chat
    // note's own resolution, take the click only.)
    const std::set<std::string> clickOnly { "room tray", "action tray", "together end pill" };
    // This scene only serves to count the rows. Each row then gets a scene of its own, so hover,
    // notes or cards left by one row cannot affect the next.
    auto probe = makeClearedScene();
    const size_t count = surfaces(*probe, stackPoint).size();
    for (size_t i = 0; i < count; ++i) {
        auto scene = makeClearedScene();
        auto all = surfaces(*scene, stackPoint);
        const auto& surface = all[i];
        SCOPED_TRACE(surface.name);
        surface.place();
        // Kept from before the removal, so the later check is made against the same view that took
        // the click.
        const auto view = surface.view();
        EXPECT_TRUE(within(scene->hitView(stackPoint), *view));
        // Only names in the set skip the pointer check. The chat note is not among them, so it has
        // to take the pointer as well as the click.
        if (!clickOnly.contains(surface.name)) {
            EXPECT_TRUE(scene->resolvePointer(stackPoint));
        }
        surface.remove();
        EXPECT_FALSE(within(scene->hitView(stackPoint), *view));
        // Holds for the click-only rows too: after the removal nothing at the point may take the
        // pointer.
        EXPECT_FALSE(scene->resolvePointer(stackPoint));
    }
}

TEST_F(ShelfSceneHitOrderTest, AChatNoteWinsTheResolutionOverTheCardUnderIt)
{
    auto scene = makeScene();
    scene->setCardNote(1, ShelfSceneView::CardNote { ShelfSceneView::CardNote::Together { "кофе" } }, false);
    auto& noted = *scene->cards()[1];
    // The note's rectangle is in the card's own coordinates, so the card's origin is added to get
    // a point the scene understands. It has a value only once a note has been set.
    const kit::Rect note = noted.sentNoteRect()->offsetBy(noted.frame().origin.x, noted.frame().origin.y);
    // Card 2 hovered and swollen reaches over card 1's note.
    ASSERT_TRUE(scene->resolvePointer(scene->cards()[2]->frame().center()));
    ASSERT_EQ(scene->hoveredIndex(), 2);
    const kit::Point onNote { note.midX(), note.midY() };
    // The pointer is taken although no card counts as hovered any more: moving onto the note ends
    // card 2's hover and sets the flag on card 1 instead.
    EXPECT_TRUE(scene->resolvePointer(onNote));
    EXPECT_TRUE(noted.noteHovered());
    EXPECT_FALSE(scene->hoveredIndex());
    EXPECT_EQ(scene->hitView(onNote), &noted);
    // Off the note the flag goes again.
    EXPECT_FALSE(scene->resolvePointer({ 40, 400 }));
    EXPECT_FALSE(noted.noteHovered());
}

TEST_F(ShelfSceneHitOrderTest, PopoversTakeThePointerFourPointsOutsideTheirFramesButClicksOnlyInside)
{
    struct Case {
        const char* name;
        std::function<kit::View&(ShelfSceneView&)> open;
    };
    // Takes a pointer to a member of the panels and returns the function that opens that panel, so
    // one loop can cover panels of different types.
    auto shown = [](auto member) {
        return [member](ShelfSceneView& s) -> kit::View& {
            auto& panel = *(s.panels().*member);
            panel.show({ 600, 280 });
            // Panels without a usable width are widened, otherwise the point 2 inside the right
            // edge could miss the frame altogether.
            if (panel.frame().size.width < 60)
                panel.setFrameSize({ 60, 60 });
            return panel;
        };
    };
    const Case cases[] = {
        { "history", shown(&vidar::ShelfPanels::historyPanel) },
        { "unread", shown(&vidar::ShelfPanels::unreadPanel) },
        { "hub", shown(&vidar::ShelfPanels::togetherHub) },
        { "studio", shown(&vidar::ShelfPanels::headStudio) },
        { "settings", shown(&vidar::ShelfPanels::settingsView) },
        { "banner", shown(&vidar::ShelfPanels::togetherInviteBanner) },
        { "friend search", shown(&vidar::ShelfPanels::friendSearch) },
        { "invitation", shown(&vidar::ShelfPanels::invitePanel) },
        { "invitation join", shown(&vidar::ShelfPanels::inviteJoin) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeClearedScene();
        kit::View& panel = c.open(*scene);
        const kit::Rect frame = panel.frame();
        const double y = frame.midY();
        // The probes bracket the 4-point margin from both sides. A frame from 600 to 660 takes the
        // pointer at 663.5 and 596.5 but not at 664.5 and 595.5. They lie at mid-height, so only
        // the horizontal distance decides.
        EXPECT_TRUE(scene->resolvePointer({ frame.maxX() + 3.5, y }));
        EXPECT_TRUE(scene->resolvePointer({ frame.minX() - 3.5, y }));
        EXPECT_FALSE(scene->resolvePointer({ frame.maxX() + 4.5, y }));
        EXPECT_FALSE(scene->resolvePointer({ frame.minX() - 4.5, y }));
        // A click just outside the frame is not the panel's.
        EXPECT_FALSE(within(scene->hitView({ frame.maxX() + 2, y }), panel));
        EXPECT_TRUE(within(scene->hitView({ frame.maxX() - 2, y }), panel));
    }
}

TEST_F(ShelfSceneHitOrderTest, AnOpenProfileTakesEveryPointAndSendsStrayClicksToItsScrim)
{
    struct Case {
        const char* name;
        bool owner;
    };
    for (const Case c : { Case { "friend's profile", false }, Case { "owner's profile", true } }) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        // Gives the open profile something to end: card 3 is hovered through the pointer and the
        // owner's card directly, since one pointer cannot rest on both.
        ASSERT_TRUE(scene->resolvePointer(scene->cards()[3]->frame().center()));
        scene->panels().studioCard->setHovered(vidar::StudioCardView::Zone::head);
        if (c.owner)
            scene->openOwnerProfile();
        else
            scene->openProfile(1);
        ASSERT_TRUE(scene->panels().profileView->isShown());
        const kit::View* scrim = scene->overlays().profileScrim().get();

        // Anywhere in the window the pointer is taken, and the hover of cards and owner controls ends.
        EXPECT_TRUE(scene->resolvePointer({ 40, 400 }));
        EXPECT_FALSE(scene->hoveredIndex());
        EXPECT_FALSE(scene->panels().studioCard->hovered());
        // Pointing at the card that was hovered before must not start its hover again while the
        // profile is open.
        EXPECT_TRUE(scene->resolvePointer(scene->cards()[3]->frame().center()));
        EXPECT_FALSE(scene->hoveredIndex());

        // The shown friend's card, the owner's card for the owner's profile, else the scrim.
        const kit::Point friendCard = scene->cards()[1]->frame().center();
        EXPECT_EQ(scene->hitView(friendCard), c.owner ? scrim : scene->cards()[1].get());
        // Any other card: the scrim, or the profile's plate where one stands over the card.
        int64_t scrimmed = 0;
        for (const int64_t other : { 2, 3, 4 }) {
            SCOPED_TRACE(other);
            const kit::Point center = scene->cards()[other]->frame().center();
            const kit::View* hit = scene->hitView(center);
            EXPECT_NE(hit, scene->cards()[other].get());
            // A plate over the card's centre may rightly take the click, so the scrim is demanded
            // only where no plate lies.
            if (!scene->panels().profileView->hits(center)) {
                EXPECT_EQ(hit, scrim);
                ++scrimmed;
            }
        }
        // Guards against an empty check: if plates covered all three centres, the scrim would
        // never have been compared.
        EXPECT_GT(scrimmed, 0);
        const kit::Point ownerCard = scene->panels().studioCard->frame().center();
        EXPECT_EQ(scene->hitView(ownerCard), c.owner ? scene->panels().studioCard.get() : scrim);
        EXPECT_EQ(scene->hitView({ 40, 400 }), scrim);
    }
}

TEST_F(ShelfSceneHitOrderTest, AnOpenSubPanelKeepsTheCardHoverAndSendsStrayClicksToItsScrim)
{
    auto scene = makeScene();
    const kit::Point onCard = scene->cards()[2]->frame().center();
    ASSERT_TRUE(scene->resolvePointer(onCard));
    scene->panels().studioConsole->setHovered(vidar::StudioConsoleView::Cell::history);
    scene->openPingPanel(2);
    ASSERT_TRUE(scene->panels().pingStrip->isShown());
    const kit::View* scrim = scene->overlays().actionScrim().get();

    EXPECT_TRUE(scene->resolvePointer({ 40, 400 }));
    // Unlike an open profile, the sub-panel leaves card 2 hovered even with the pointer on empty
    // space, while the console's hover ends.
    EXPECT_EQ(scene->hoveredIndex(), 2);
    EXPECT_FALSE(scene->panels().studioConsole->hovered());
    // The strip takes its clicks; the card under it and empty space go to the scrim that closes it.
    const kit::Rect strip = scene->panels().pingStrip->frame();
    EXPECT_TRUE(within(scene->hitView(strip.center()), *scene->panels().pingStrip));
    EXPECT_EQ(scene->hitView({ 40, 400 }), scrim);
    EXPECT_EQ(scene->hitView(scene->cards()[0]->frame().center()), scrim);
    EXPECT_EQ(scene->hitView(scene->panels().studioCard->frame().center()), scrim);
}

TEST_F(ShelfSceneHitOrderTest, WhileACardIsDraggedThePointerIsTakenAndNoHoverChanges)
{
    auto scene = makeScene();
    // Only friends with ids can be carried along the row.
    std::vector<std::optional<core::Uuid>> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(core::randomUuid());
    scene->applyFriendIds(ids, {});
    ASSERT_TRUE(scene->resolvePointer(scene->cards()[1]->frame().center()));
    ASSERT_TRUE(scene->cards()[1]->onDragBegin());
    // Read after the drag has begun, so the test demands only that the hover stays as it is,
    // whichever value the start of the drag left.
    const auto hovered = scene->hoveredIndex();
    const kit::Point elsewhere { 40, 400 };
    // The same empty point is asked again after the drag ends and must then be refused, so it is
    // the drag alone that takes the pointer here.
    EXPECT_TRUE(scene->resolvePointer(elsewhere));
    EXPECT_EQ(scene->hoveredIndex(), hovered);
    EXPECT_TRUE(scene->resolvePointer(scene->panels().studioCard->frame().center()));
    EXPECT_FALSE(scene->panels().studioCard->hovered());
    EXPECT_EQ(scene->hoveredIndex(), hovered);
    scene->cards()[1]->onDragEnd();
    EXPECT_FALSE(scene->resolvePointer(elsewhere));
}

TEST_F(ShelfSceneHitOrderTest, TheLadderRowLightsTheSlotUnderThePointerAndTakesItsClick)
{
    auto scene = makeScene();
    scene->setPresentSlots(std::set<int64_t> { 0 });
    scene->relayout(false);
    const auto& slots = scene->ladderSlots();
    // The steps read the frames of these two slots, so the test stops here unless both are shown
    // after the relayout.
    ASSERT_FALSE(slots[0]->isHidden());
    ASSERT_FALSE(slots[1]->isHidden());
    struct Step {
        const char* name;
        kit::Point at;
        bool taken;
        // Expected hover of the first and second slot, in that order.
        std::vector<bool> lit;
        const kit::View* click;
    };
    const kit::Rect first = slots[0]->frame();
    const kit::Rect second = slots[1]->frame();
    // The steps share one scene and run in sequence, so each also checks that the light of the one
    // before goes out: from the first slot to the second it must change from {true, false} to
    // {false, true}. One point above the row is already outside, without the margin that popovers
    // have.
    const Step steps[] = {
        { "first slot", first.center(), true, { true, false }, slots[0].get() },
        { "second slot", second.center(), true, { false, true }, slots[1].get() },
        { "the second's left edge", { second.minX() + 0.5, second.midY() }, true, { false, true },
            slots[1].get() },
        { "just above the row", { second.midX(), second.maxY() + 1 }, false, { false, false }, nullptr },
        { "first again", first.center(), true, { true, false }, slots[0].get() },
        { "far away", { 40, 400 }, false, { false, false }, nullptr },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(scene->resolvePointer(step.at), step.taken);
        EXPECT_EQ((std::vector<bool> { slots[0]->isHovered(), slots[1]->isHovered() }), step.lit);
        EXPECT_EQ(scene->hitView(step.at), step.click);
    }
}

} // namespace shelf_scene_hit_order_test

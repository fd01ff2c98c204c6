#include "PanelProbe.h"
#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "core/Uuid.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "model/HistoryEntry.h"
#include "panels/ActionButton.h"
#include "panels/HistoryPanelView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "together/TogetherCardView.h"

namespace shelf_scene_view_profiles_test {

using vidar::AppCategory;
using vidar::KawaiiRig;
using vidar::OwnerAppearance;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::ProfileView;
using vidar::VitalMode;
using CardState = vidar::ShelfSceneView::CardState;
using FriendProfile = vidar::ShelfSceneView::FriendProfile;
using Facet = ProfileView::Facet;
using Plate = vidar::ProfileBento::Plate;
using Action = ProfileView::Action;

class ShelfSceneViewProfilesTest : public test::ShelfSceneTest {
protected:
    static CardState named(std::string name, VitalMode mode = VitalMode::awake(1))
    {
        return CardState { .name = std::move(name), .mode = mode };
    }
    static OwnerAppearance look(int64_t hair, std::string style = "kawaii")
    {
        OwnerAppearance appearance = OwnerAppearance::default_();
        appearance.hairStyle = hair;
        appearance.styleRaw = std::move(style);
        return appearance;
    }
    static std::shared_ptr<KawaiiRig> rig(const vidar::ShelfSceneView& scene, size_t slot)
    {
        return std::dynamic_pointer_cast<KawaiiRig>(scene.headRigs()[slot]);
    }
    static const ProfileView::StackContent& stack(const ProfileView& view, Plate plate)
    {
        return std::get<ProfileView::StackContent>(view.built().at(plate).content);
    }
    static std::vector<std::string> titles(const ProfileView::Row& row)
    {
        std::vector<std::string> result;
        for (const auto& button : std::get<ProfileView::ActionRow>(row).buttons)
            result.push_back(button.title);
        return result;
    }
};

TEST_F(ShelfSceneViewProfilesTest, ProfilesReplaceSlotsWithinBothListsWithOneLeadingAt)
{
    struct Case {
        std::string given;
        std::string stored;
    };
    const Case cases[] = {
        { "@anya", "@anya" },
        { "anya", "@anya" },
        { "@@anya", "@anya" },
        { "  kris ", "@kris" },
        { "", "" },
        { "@", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto scene = makeScene(2);
        const FriendProfile given { .handle = c.given, .tagline = "строю", .tags = { "кофе" } };
        // A third profile has no slot and is left out.
        scene->setFriendProfiles({ given, given, given });
        ASSERT_EQ(scene->slots().size(), 2u);
        EXPECT_EQ(scene->slots()[1].profile,
            (FriendProfile { .handle = c.stored, .tagline = "строю", .tags = { "кофе" } }));
    }
    auto scene = makeScene(3);
    scene->setFriendProfiles({ { .handle = "@mia" } });
    EXPECT_EQ(scene->slots()[0].profile.handle, "@mia");
    EXPECT_EQ(scene->slots()[2].profile, FriendProfile { .handle = "" });
}

TEST_F(ShelfSceneViewProfilesTest, AnOwnLookMorphsAHeadOfItsStyleFirstQuietlyThenWithAPop)
{
    auto scene = makeScene();
    auto loop = std::make_shared<vidar::TickLoop>(vidar::TickLoop::LogOutput { {}, {} });
    scene->registerIn(loop);
    const auto original = rig(*scene, 1);
    const auto together = [&] { return std::dynamic_pointer_cast<KawaiiRig>(scene->together()->rigs()[1]); };
    const auto togetherOriginal = together();

    scene->setFriendAppearance(look(3), 1);
    EXPECT_EQ(rig(*scene, 1), original);
    EXPECT_EQ(original->preset(), look(3).preset());
    EXPECT_EQ(original->rootLayer()->animation("restyle"), nullptr);
    // The slot's head on the together card takes the look too, in place.
    EXPECT_EQ(together(), togetherOriginal);
    EXPECT_EQ(together()->preset(), look(3).preset());

    scene->setFriendAppearance(look(4), 1);
    EXPECT_EQ(rig(*scene, 1), original);
    EXPECT_EQ(original->preset(), look(4).preset());
    EXPECT_NE(original->rootLayer()->animation("restyle"), nullptr);

    EXPECT_EQ(together()->preset(), look(4).preset());

    // The same look again changes nothing at all.
    togetherOriginal->rootLayer()->removeAllAnimations();
    scene->setFriendAppearance(look(4), 1);
    EXPECT_EQ(togetherOriginal->rootLayer()->animation("restyle"), nullptr);

    // A look of another style builds a new head on the card.
    scene->setFriendAppearance(look(4, "sticker"), 1);
    const auto sticker = rig(*scene, 1);
    ASSERT_NE(sticker, nullptr);
    EXPECT_NE(sticker, original);
    EXPECT_EQ(sticker->style(), vidar::RigStyle::sticker);
    EXPECT_EQ(scene->cards()[1]->hostedRigLayer(), sticker->rootLayer());
    EXPECT_EQ(scene->people()->friendAppearances().at(1), look(4, "sticker"));
    ASSERT_NE(together(), togetherOriginal);
    EXPECT_EQ(together()->style(), vidar::RigStyle::sticker);
    // The other slots keep their heads.
    EXPECT_EQ(rig(*scene, 0)->preset(), vidar::RigPreset::slot(0));
    // Outside the shelf nothing is stored.
    scene->setFriendAppearance(look(3), 5);
    scene->setFriendAppearance(look(3), -1);
    EXPECT_EQ(scene->people()->friendAppearances().size(), 1u);
}

TEST_F(ShelfSceneViewProfilesTest, ClearingGivesTheDefaultHeadBackOnlyToASlotWithALook)
{
    auto scene = makeScene();
    const auto original = rig(*scene, 2);
    const auto togetherOriginal = scene->together()->rigs()[2];
    scene->clearFriendAppearance(2);
    EXPECT_EQ(rig(*scene, 2), original);
    EXPECT_EQ(scene->together()->rigs()[2], togetherOriginal);

    scene->setFriendAppearance(look(2, "hybrid"), 2);
    scene->clearFriendAppearance(2);
    const auto restored = rig(*scene, 2);
    EXPECT_NE(restored, original);
    EXPECT_EQ(restored->preset(), vidar::RigPreset::slot(2));
    EXPECT_EQ(restored->style(), vidar::RigStyle::kawaii);
    EXPECT_EQ(scene->cards()[2]->hostedRigLayer(), restored->rootLayer());
    EXPECT_TRUE(scene->people()->friendAppearances().empty());
    // The together card's head of the slot went back to the default look as well.
    const auto together = std::dynamic_pointer_cast<KawaiiRig>(scene->together()->rigs()[2]);
    ASSERT_NE(together, nullptr);
    EXPECT_NE(together, togetherOriginal);
    EXPECT_EQ(together->preset(), vidar::RigPreset::slot(2));
    EXPECT_EQ(together->style(), vidar::RigStyle::kawaii);
}

TEST_F(ShelfSceneViewProfilesTest, ANewHeadGetsTheSceneAndRefreshesWhatShowsHeads)
{
    auto scene = makeScene();
    auto s = named("Аня");
    s.now = AppCategory::gaming;
    scene->apply({ s, named("Боря") });
    scene->panels().historyPanel->show({ 0, 0 });
    scene->openProfile(0);
    // Opening the profile again reads what the friend sent meanwhile.
    auto sent = [&](int64_t slot) {
        return scene->history()
            ->append(vidar::HistoryEntry { .id = core::randomUuid(),
                .ts = date,
                .friendIndex = slot,
                .name = "Аня",
                .kind = vidar::HistoryEntry::Kind::reaction("🔥") })
            .id;
    };
    auto isRead = [&](const core::Uuid& id) { return scene->history()->entry(id)->isRead(); };
    const auto fromAnya = sent(0);
    scene->setFriendAppearance(look(1, "sticker"), 0);
    EXPECT_EQ(rig(*scene, 0)->currentScene(), vidar::SceneFamily::gaming);
    EXPECT_TRUE(scene->sceneHydrated().contains(0));
    // The shown history panel was rebuilt: it shows what Аня sent, now read, without highlight.
    EXPECT_TRUE(test::shownIds(*scene->panels().historyPanel).contains(fromAnya));
    EXPECT_TRUE(test::highlightedIds(*scene->panels().historyPanel).empty());
    EXPECT_TRUE(isRead(fromAnya));
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 0);
    // A profile of another friend is left alone.
    const auto fromBorya = sent(1);
    scene->setFriendAppearance(look(1, "sticker"), 1);
    EXPECT_FALSE(isRead(fromBorya));
    EXPECT_EQ(scene->profileFriendShown(), 0);
    // So is the owner's profile, though it took the place of this friend's in the same view.
    scene->openOwnerProfile();
    const auto again = sent(0);
    scene->setFriendAppearance(look(2, "sticker"), 0);
    EXPECT_FALSE(isRead(again));
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());
}

TEST_F(ShelfSceneViewProfilesTest, ASingleNowStatusEvent)
{
    const OwnerNowStatus walking { OwnerNowElement("walking") };
    const OwnerNowStatus reading { OwnerNowElement("reading") };
    // A key the catalogue does not know, without a text of its own: it has no line.
    const OwnerNowStatus unknown { OwnerNowElement("no_such_key") };
    const auto walkingLine = OwnerNowStatus::line(vidar::NowElementKind::activity, walking.activity);
    const auto readingLine = OwnerNowStatus::line(vidar::NowElementKind::activity, reading.activity);
    ASSERT_TRUE(walkingLine && readingLine);

    auto scene = makeScene();
    scene->apply({ named("Аня") });
    scene->applyFriendNowStatus(0, walking, date - 60);
    EXPECT_EQ(scene->slots()[0].nowStatus, walking);
    EXPECT_EQ(scene->slots()[0].nowStatusAt, date - 60);
    EXPECT_EQ(scene->slots()[0].status, walkingLine);
    EXPECT_EQ(scene->lastFooter().at(0), "Аня · " + *walkingLine);

    // Older than what is shown: ignored.
    scene->applyFriendNowStatus(0, reading, date - 120);
    EXPECT_EQ(scene->slots()[0].nowStatus, walking);
    // Without a time: replaces the status and forgets the time.
    scene->applyFriendNowStatus(0, reading, std::nullopt);
    EXPECT_EQ(scene->slots()[0].nowStatus, reading);
    EXPECT_EQ(scene->slots()[0].nowStatusAt, std::nullopt);
    EXPECT_EQ(scene->slots()[0].status, readingLine);
    // No line for the activity: the card keeps its line.
    scene->applyFriendNowStatus(0, unknown, date);
    EXPECT_EQ(scene->slots()[0].nowStatus, unknown);
    EXPECT_EQ(scene->slots()[0].status, readingLine);
    // No status at all: the line goes.
    scene->applyFriendNowStatus(0, std::nullopt, date);
    EXPECT_EQ(scene->slots()[0].status, std::nullopt);
    EXPECT_EQ(scene->lastFooter().at(0), "Аня");
    // Outside the shelf: nothing.
    scene->applyFriendNowStatus(5, walking, date);
    scene->applyFriendNowStatus(-1, walking, date);

    // An open profile of this friend is rebuilt with the new line.
    scene->openProfile(0);
    scene->applyFriendNowStatus(0, walking, date);
    const auto& now
        = std::get<ProfileView::NowContent>(scene->panels().profileView->built().at(Plate::now).content);
    EXPECT_EQ(now.facets.back().text, *walkingLine + " · обновлено now");
}

TEST_F(ShelfSceneViewProfilesTest, NowFacets)
{
    const OwnerNowStatus walking { OwnerNowElement("walking") };
    const auto line = *OwnerNowStatus::line(vidar::NowElementKind::activity, walking.activity);
    const auto dot = ProfileView::presenceDot();
    struct Case {
        const char* what;
        VitalMode mode;
        std::optional<AppCategory> now;
        bool headphones;
        bool status;
        std::vector<Facet> facets;
    };
    const Case cases[] = {
        { "asleep", VitalMode::night(), AppCategory::listening, true, true,
            { { "🌙", "спит", std::nullopt } } },
        { "idle", VitalMode::awake(1), std::nullopt, false, false, { { "", "на месте", dot } } },
        { "coding with music", VitalMode::awake(1), AppCategory::coding, true, false,
            { { "💻", "код", std::nullopt }, { "🎧", "lo-fi", std::nullopt } } },
        { "listening", VitalMode::awake(1), AppCategory::listening, true, false,
            { { "🎧", "музыка", std::nullopt } } },
        { "gaming with a status", VitalMode::awake(1), AppCategory::gaming, false, true,
            { { "🎮", "игра", std::nullopt }, { "", line + " · обновлено 5m", std::nullopt } } },
        { "drawing", VitalMode::dozing(), AppCategory::drawing, false, false,
            { { "🎨", "рисует", std::nullopt } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = makeScene();
        auto s = CardState { .name = "Аня", .mode = c.mode, .now = c.now, .headphones = c.headphones };
        scene->apply({ s });
        if (c.status)
            scene->applyFriendNowStatus(0, walking, date - 300);
        EXPECT_EQ(scene->friendFacets(0), c.facets);
    }
}

TEST_F(ShelfSceneViewProfilesTest, MutualsAreOtherOccupiedSlotsAtMostThree)
{
    auto scene = makeScene();
    EXPECT_EQ(scene->people()->mutuals(0), (std::vector<int64_t> { 1, 2, 3 }));
    EXPECT_EQ(scene->people()->mutuals(2), (std::vector<int64_t> { 0, 1, 3 }));
    EXPECT_EQ(scene->people()->mutuals(9), (std::vector<int64_t> { 0, 1, 2 }));
    scene->setPresentSlots(std::set<int64_t> { 4, 1 });
    EXPECT_EQ(scene->people()->mutuals(1), (std::vector<int64_t> { 4 }));
    EXPECT_EQ(scene->people()->mutuals(0), (std::vector<int64_t> { 1, 4 }));
}

TEST_F(ShelfSceneViewProfilesTest, PlatesOfAFriendInOrder)
{
    auto scene = makeScene();
    auto s = named("Аня");
    s.isBot = true;
    scene->apply({ s });
    scene->setFriendProfiles({ { .handle = "anya", .tagline = "<b>строю</b>", .tags = { "Кофе", "Сова" } } });
    scene->applyFriendIds({ core::randomUuid(), std::nullopt, std::nullopt, std::nullopt, std::nullopt }, {});
    scene->onSetFriendOnShelf = [](int64_t, bool) {};
    auto& view = *scene->panels().profileView;
    view.onUnfriend = [] {};
    view.onBlock = [] {};

    scene->configureFriendProfile(0);
    EXPECT_EQ(view.friendIndex(), 0);
    EXPECT_FALSE(view.isOwner());
    // The head is on the shelf: the popover draws none of its own.
    EXPECT_EQ(view.rig(), nullptr);
    EXPECT_TRUE(view.centerIsBot());
    EXPECT_EQ(view.built().at(Plate::header).content,
        (decltype(ProfileView::Built::content) { ProfileView::HeaderContent { "Аня", "@anya" } }));
    const auto& actions = stack(view, Plate::actions);
    EXPECT_EQ(actions.width, 256);
    EXPECT_EQ(actions.rowGap, 8);
    ASSERT_EQ(actions.rows.size(), 2u);
    const ProfileView::ActionRow first { { { "реакции", Action::ping }, { "сообщение", Action::bubble },
                                             { "вместе", Action::together } },
        232, 8, false };
    const ProfileView::ActionRow second { { { "с полки", Action::setOnShelf },
                                              { "удалить", Action::unfriend },
                                              { "заблокировать", Action::block } },
        232, 8, true };
    EXPECT_EQ(actions.rows[0], ProfileView::Row { first });
    EXPECT_EQ(actions.rows[1], ProfileView::Row { second });
    // Peer text goes over as it came, to be drawn as plain text.
    EXPECT_EQ(view.built().at(Plate::about).content,
        (decltype(ProfileView::Built::content) {
            ProfileView::AboutContent { "<b>строю</b>", { "Кофе", "Сова" } } }));
    const auto& mutuals = stack(view, Plate::mutuals);
    EXPECT_EQ(mutuals.width, 156);
    EXPECT_EQ(mutuals.rowGap, 8);
    ASSERT_EQ(mutuals.rows.size(), 1u);
    EXPECT_EQ(std::get<ProfileView::MutualRow>(mutuals.rows[0]).indexes, (std::vector<int64_t> { 1, 2, 3 }));
    // Heads of the mutual friends come from the head tokens, made from the friend's head.
    const auto head = std::get<ProfileView::MutualRow>(mutuals.rows[0]).headImage(2);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->width(), 88);
}

TEST_F(ShelfSceneViewProfilesTest, PlateVariants)
{
    auto scene = makeScene(2);
    auto& view = *scene->panels().profileView;
    // A nameless friend without the shelf toggle, unfriend or block: "друг" and one row of actions.
    scene->configureFriendProfile(1);
    EXPECT_EQ(std::get<ProfileView::HeaderContent>(view.built().at(Plate::header).content).name, "друг");
    EXPECT_EQ(stack(view, Plate::actions).rows.size(), 1u);
    EXPECT_FALSE(view.built().contains(Plate::about));
    EXPECT_EQ(std::get<ProfileView::MutualRow>(stack(view, Plate::mutuals).rows[0]).indexes,
        std::vector<int64_t> { 0 });

    // The toggle of a slot without a friend offers to put one on the shelf; a hidden card gets a head of
    // its own in the popover.
    scene->onSetFriendOnShelf = [](int64_t, bool) {};
    scene->cards()[1]->setHidden(true);
    scene->configureFriendProfile(1);
    EXPECT_EQ(titles(stack(view, Plate::actions).rows[1]), std::vector<std::string> { "на полку" });
    EXPECT_TRUE(view.rig());

    // Someone outside the slots has no toggle; a friend alone on the shelf has no mutuals.
    scene->configureFriendProfile(2);
    EXPECT_EQ(stack(view, Plate::actions).rows.size(), 1u);
    auto lonely = makeScene(1);
    lonely->configureFriendProfile(0);
    EXPECT_FALSE(lonely->panels().profileView->built().contains(Plate::mutuals));
    EXPECT_EQ(std::get<ProfileView::NowContent>(lonely->panels().profileView->built().at(Plate::now).content)
                  .facets,
        (std::vector<Facet> { { "", "на месте", ProfileView::presenceDot() } }));
}

TEST_F(ShelfSceneViewProfilesTest, AnchorRectangles)
{
    auto scene = makeScene();
    EXPECT_EQ(scene->profileAnchor(std::nullopt), scene->panels().studioCard->frame());

    auto& card = *scene->cards()[1];
    card.setSlideTarget(30);
    kit::Rect slid = card.frame();
    slid.origin.x += 30;
    EXPECT_EQ(scene->profileAnchor(1), slid);

    card.setHidden(true);
    scene->together()->show({ 1, 2 }, false);
    scene->together()->setHidden(false);
    EXPECT_EQ(scene->profileAnchor(1), scene->together()->frame());

    // A friend without a visible card hangs left of the owner's card, further once wide plates show.
    scene->together()->setHidden(true);
    const double x = (scene->studioOriginX() + 92 + 78) / 2 - 46;
    EXPECT_EQ(scene->profileAnchor(1), (kit::Rect { x, 142, 92, 112 }));
    EXPECT_EQ(scene->profileAnchor(8), (kit::Rect { x, 142, 92, 112 }));
    scene->panels().profileView->setPlate(
        Plate::about, scene->panels().profileView->aboutPlate("привет", {}));
    EXPECT_EQ(scene->profileAnchor(8), (kit::Rect { x - 82, 142, 92, 112 }));
}

TEST_F(ShelfSceneViewProfilesTest, EngagingLiftsTheCardCutsTheHoleAndMutesCaptions)
{
    auto scene = makeScene();
    scene->apply({ named("Аня"), named("Боря") });
    kit::Transaction::flush();
    const kit::Rect anchor = *scene->profileAnchor(0);

    scene->engageProfileAnchor(0, true);
    EXPECT_TRUE(scene->cards()[0]->profileEngaged());
    EXPECT_EQ(scene->cards()[0]->layer()->zPosition(), 228);
    EXPECT_EQ(scene->profileAnchorSlot(), 0);
    EXPECT_EQ(scene->lastProfileAnchor(), anchor);
    const kit::Rect hole = *scene->profileHoleScene();
    EXPECT_DOUBLE_EQ(hole.size.width, anchor.size.width * 1.12);
    EXPECT_DOUBLE_EQ(hole.size.height, anchor.size.height * 1.12);
    EXPECT_DOUBLE_EQ(hole.midX(), anchor.midX());
    EXPECT_DOUBLE_EQ(hole.origin.y, anchor.origin.y);
    // The scrim gets the hole in its own coordinates, which start popoverDrop below the scene's.
    EXPECT_EQ(scene->profileScrim()->holeForTest(), hole.offsetBy(0, scene->popoverDrop()));
    EXPECT_TRUE(scene->captionsMuted());
    EXPECT_EQ(scene->captions()[1]->alpha(), 0);
    EXPECT_EQ(scene->studioCaption()->alpha(), 0);

    // Another anchor first releases the old one; without the lift the hole is the card itself.
    scene->engageProfileAnchor(std::nullopt, false);
    EXPECT_FALSE(scene->cards()[0]->profileEngaged());
    EXPECT_TRUE(scene->panels().studioCard->profileEngaged());
    EXPECT_EQ(scene->profileAnchorSlot(), std::nullopt);
    EXPECT_EQ(scene->profileHoleScene(), scene->panels().studioCard->frame());

    // The profile has closed: releasing clears the hole and brings the captions back.
    scene->releaseProfileAnchor();
    EXPECT_FALSE(scene->panels().studioCard->profileEngaged());
    EXPECT_EQ(scene->profileHoleScene(), std::nullopt);
    EXPECT_EQ(scene->profileScrim()->holeForTest(), std::nullopt);
    EXPECT_EQ(scene->lastProfileAnchor(), std::nullopt);
    EXPECT_FALSE(scene->captionsMuted());
    EXPECT_EQ(scene->captions()[1]->alpha(), 1);
}

TEST_F(ShelfSceneViewProfilesTest, AFriendShownOnlyInThePairLiftsTheTogetherCard)
{
    auto scene = makeScene();
    scene->cards()[2]->setHidden(true);
    scene->together()->show({ 2, 3 }, false);
    scene->together()->setHidden(false);
    scene->engageProfileAnchor(2, true);
    EXPECT_TRUE(scene->profileAnchorPair());
    EXPECT_EQ(scene->together()->layer()->zPosition(), 228);
    EXPECT_EQ(scene->profileAnchorSlot(), std::nullopt);
    scene->releaseProfileAnchor();
    EXPECT_FALSE(scene->profileAnchorPair());
    EXPECT_EQ(scene->together()->layer()->zPosition(), 0);
}

// The profile's actions reach the friend it was opened for, wherever that friend stands when the
// button is pressed; a profile whose index now names someone else closes.
class ShelfSceneViewProfileSubjectTest : public ShelfSceneViewProfilesTest {
protected:
    static vidar::ShelfSceneView::AddedFriendInput listed(
        const std::string& handle, std::optional<core::Uuid> id)
    {
        return { .name = handle,
            .handle = handle,
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = 1,
            .nowText = "",
            .alive = true,
            .userId = id,
            .isBot = false };
    }

    // The scene with unfriend and block wired, recording the friend indices they are given.
    std::shared_ptr<vidar::ShelfSceneView> wiredScene()
    {
        auto scene = makeScene();
        scene->onUnfriend = [this](int64_t index) { unfriended.push_back(index); };
        scene->onBlock = [this](int64_t index) { blocked.push_back(index); };
        return scene;
    }

    static std::shared_ptr<vidar::ActionButton> button(const ProfileView& view, const std::string& title)
    {
        for (const auto& control : view.interactives()) {
            auto action = std::dynamic_pointer_cast<vidar::ActionButton>(control);
            if (action && action->title() == title)
                return action;
        }
        return nullptr;
    }

    std::vector<int64_t> unfriended;
    std::vector<int64_t> blocked;
};

TEST_F(ShelfSceneViewProfileSubjectTest, ANewFriendFirstInTheListClosesTheProfileAndTheBlockStillGoesToBob)
{
    auto scene = wiredScene();
    const auto bob = core::randomUuid();
    scene->setListFriends({ listed("@bob", bob) });
    scene->openProfile(5);
    ASSERT_TRUE(scene->panels().profileView->isShown());
    auto block = button(*scene->panels().profileView, "заблокировать");
    auto unfriend = button(*scene->panels().profileView, "удалить");
    ASSERT_TRUE(block && unfriend);

    // Someone joins after bob: bob keeps his index and his profile stays open.
    scene->setListFriends({ listed("@bob", bob), listed("@zed", core::randomUuid()) });
    EXPECT_TRUE(scene->panels().profileView->isShown());

    // Someone arrives first: index 5 is now someone else, so the profile closes; a press that still
    // reaches the old button goes to bob where he stands now.
    scene->setListFriends({ listed("@ann", core::randomUuid()), listed("@bob", bob) });
    EXPECT_FALSE(scene->panels().profileView->isShown());
    block->onTap();
    EXPECT_EQ(blocked, std::vector<int64_t> { 6 });

    // Bob left: nothing is done to whoever holds his old place.
    scene->setListFriends({ listed("@ann", core::randomUuid()) });
    unfriend->onTap();
    EXPECT_TRUE(unfriended.empty());
    EXPECT_EQ(blocked, std::vector<int64_t> { 6 });
}

TEST_F(ShelfSceneViewProfileSubjectTest, ASlotGivenToSomeoneElseClosesItsProfile)
{
    auto scene = wiredScene();
    const auto a = core::randomUuid();
    const auto b = core::randomUuid();
    const auto c = core::randomUuid();
    scene->applyFriendIds({ a, b, std::nullopt, std::nullopt, std::nullopt }, {});
    scene->openProfile(1);
    auto block = button(*scene->panels().profileView, "заблокировать");
    ASSERT_TRUE(block);

    // Another slot changes: b's profile stays.
    scene->applyFriendIds({ a, b, c, std::nullopt, std::nullopt }, {});
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->panels().profileView->friendIndex(), 1);

    // b moves to slot 3 and c takes slot 1: the profile closes, and the press goes to b's new slot.
    scene->applyFriendIds({ a, c, std::nullopt, b, std::nullopt }, {});
    EXPECT_FALSE(scene->panels().profileView->isShown());
    block->onTap();
    EXPECT_EQ(blocked, std::vector<int64_t> { 3 });

    // The simulation's slots carry no identifier: the slot itself names its friend, and a profile
    // stays open while the slots keep their (absent) identifiers.
    auto mock = wiredScene();
    mock->openProfile(2);
    mock->applyFriendIds({ std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt }, {});
    EXPECT_TRUE(mock->panels().profileView->isShown());
    button(*mock->panels().profileView, "удалить")->onTap();
    EXPECT_EQ(unfriended, std::vector<int64_t> { 2 });
}

} // namespace shelf_scene_view_profiles_test

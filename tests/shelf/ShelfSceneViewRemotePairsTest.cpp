/*
 * Checks which friends' pair from a server list a shelf scene puts on its together card. The tests
 * pass lists to applyRemotePairs and read back the card's members, its caption, remotePairShown
 * and the number of Together entries in the history. A session should be written once, when it is
 * first shown, however often the card loses it and gets it back. The mode flag on people() decides
 * whether a list reaches the card, so some tests switch it midway.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/CaptionView.h"
#include "kit/Label.h"
#include "together/TogetherCardView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using test::ShelfSceneProbe;
using vidar::Date;
using vidar::HistoryEntry;
using vidar::RemoteRoom;
using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using vidar::TogetherSession;
using CardState = ShelfSceneView::CardState;

// A five-slot shelf in live mode (the server decides friends' pairs) with named friends.
class ShelfSceneViewRemotePairsTest : public test::ShelfSceneTest {
protected:
    std::shared_ptr<ShelfSceneView> makePairScene(std::shared_ptr<vidar::HistoryLog> history = nullptr)
    {
        auto scene = makeNamedFriendsScene(vidar::OwnerProfileData::default_(), std::move(history));
        scene->people()->setServerAuthoritativeTogether(true);
        return scene;
    }
    // Age is in seconds before the fixture's date, so a smaller age means a newer session.
    RemoteRoom pair(int64_t a, int64_t b, double age, std::optional<std::string> label = std::nullopt,
        std::optional<TogetherActivity> activity = TogetherActivity::work) const
    {
        return RemoteRoom::pair(a, b, activity, std::move(label), Date { date.sinceReferenceDate - age });
    }
    static std::vector<int64_t> members(const ShelfSceneView& scene) { return scene.together()->members(); }
    // Counts by kind over the whole log, so entries loaded from a file count too.
    static size_t togetherEntries(const ShelfSceneView& scene)
    {
        return static_cast<size_t>(std::ranges::count_if(scene.history()->entries(),
            [](const HistoryEntry& e) { return e.kind.is<HistoryEntry::Kind::Together>(); }));
    }
    // Takes the shown pair off the card without the pair choice, as if it had never been chosen.
    static void clearCard(ShelfSceneView& scene)
    {
        // Hiding empties the card, but the session keeps its own record of the shown pair, so that
        // is reset by hand. The history is left alone.
        scene.together()->hide();
        ShelfSceneProbe::togetherSession(scene).remotePairShown.reset();
    }
};

TEST_F(ShelfSceneViewRemotePairsTest, TheNewestPresentPairIsShownAndTheSameListAgainChangesNothing)
{
    auto scene = makePairScene();
    scene->applyRemotePairs({ pair(0, 1, 600), pair(2, 3, 60) });
    // The list is kept newest first, not in the order received: 60 seconds old comes before 600.
    EXPECT_EQ(scene->people()->remotePairs(), (std::vector<RemoteRoom> { pair(2, 3, 60), pair(0, 1, 600) }));
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 2, 3 }));
    EXPECT_EQ(scene->remotePairShown(), pair(2, 3, 60));
    EXPECT_EQ(scene->togetherCaption()->label()->text(), "Вера и Гоша · работают");
    EXPECT_EQ(scene->togetherCaption()->time(), "1m");
    EXPECT_EQ(togetherEntries(*scene), 1u);

    // The same pairs in another order are the same list: no choice runs to fill the emptied card.
    clearCard(*scene);
    scene->applyRemotePairs({ pair(2, 3, 60), pair(0, 1, 600) });
    EXPECT_TRUE(members(*scene).empty());
    // A changed list does run it; the pair shown before is not written again.
    scene->applyRemotePairs({ pair(2, 3, 60), pair(0, 1, 600), pair(1, 4, 900) });
    // The added pair is the oldest at 900 seconds, so the choice still falls on 2 and 3.
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 2, 3 }));
    EXPECT_EQ(togetherEntries(*scene), 1u);
}

TEST_F(ShelfSceneViewRemotePairsTest, OnlyAPairWhosePeopleArePresentIsShown)
{
    auto scene = makePairScene();
    scene->setPresentSlots(std::set<int64_t> { 0, 1 });
    // The newer pair is passed over because 2 and 3 are absent.
    scene->applyRemotePairs({ pair(2, 3, 10), pair(0, 1, 600) });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 0, 1 }));
    // A change of presence runs the choice again without a new list, and the newer pair replaces
    // the one on the card.
    scene->setPresentSlots(std::set<int64_t> { 0, 1, 2, 3 });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 2, 3 }));
    EXPECT_EQ(scene->remotePairShown(), pair(2, 3, 10));
    // Each session shown is written once.
    EXPECT_EQ(togetherEntries(*scene), 2u);

    // Nobody of any listed pair present: the shown server pair ends.
    scene->setPresentSlots(std::set<int64_t> { 4 });
    EXPECT_TRUE(members(*scene).empty());
    EXPECT_FALSE(scene->remotePairShown());
    // With nothing shown from the list, a list without present people leaves a friends' session alone.
    scene->startTogether(4, 4, std::nullopt, std::nullopt, std::nullopt, 24);
    // The friends' room is started in mock mode and the flag goes back up before the list arrives.
    // The list is then judged in live mode against a session it did not put there.
    scene->people()->setServerAuthoritativeTogether(false);
    scene->startRoom(
        { 4, 0 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 24);
    scene->people()->setServerAuthoritativeTogether(true);
    // Only slot 4 is present, so this pair cannot be shown.
    scene->applyRemotePairs({ pair(2, 3, 5) });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 4, 0 }));
}

TEST_F(ShelfSceneViewRemotePairsTest, ANewLabelOnTheShownPairOnlyChangesTheCaption)
{
    auto scene = makePairScene();
    scene->applyRemotePairs({ pair(1, 2, 30) });
    const auto shown = scene->shownRoom();
    const auto caption = scene->togetherCaption()->frame();
    ASSERT_EQ(scene->togetherCaption()->label()->text(), "Боря и Вера · работают");

    // The start moves as well, from 30 to 300 seconds ago, yet this still counts as the pair
    // already shown and no second entry is written. The caption trims the label's spaces, while
    // remotePairShown keeps them as sent.
    scene->applyRemotePairs({ pair(1, 2, 300, "  шахматы ") });
    EXPECT_EQ(scene->togetherCaption()->label()->text(), "Боря и Вера · шахматы");
    EXPECT_EQ(scene->togetherCaption()->time(), "5m");
    EXPECT_EQ(scene->remotePairShown(), pair(1, 2, 300, "  шахматы "));
    EXPECT_EQ(scene->shownRoom(), shown);
    EXPECT_EQ(togetherEntries(*scene), 1u);
    EXPECT_EQ(scene->togetherCaption()->frame().maxY(), caption.maxY());
}

TEST_F(ShelfSceneViewRemotePairsTest, AnEmptyListEmptiesTheCardOnce)
{
    auto scene = makePairScene();
    scene->applyRemotePairs({ pair(1, 2, 30) });
    ASSERT_FALSE(members(*scene).empty());
    scene->applyRemotePairs({});
    EXPECT_TRUE(members(*scene).empty());
    EXPECT_FALSE(ShelfSceneProbe::togetherSession(*scene).reconcilingPairs());
    // Ending a pair writes nothing; the one entry dates from when it was shown.
    EXPECT_EQ(togetherEntries(*scene), 1u);
}

TEST_F(ShelfSceneViewRemotePairsTest, TheOwnersSessionWinsAndThePairComesBackAfterIt)
{
    auto scene = makePairScene();
    scene->acceptTogether(4, TogetherActivity::coffee, std::nullopt);
    scene->applyRemotePairs({ pair(1, 2, 30) });
    // Index 5, one past the five friends, is the owner. The pair stays off the card, but its
    // people still count as busy.
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 4 }));
    EXPECT_TRUE(scene->isBusyInAnyPair(1));
    EXPECT_EQ(togetherEntries(*scene), 0u);
    // Leaving frees the card, and the waiting pair takes it without a new list. This first showing
    // is what writes the entry.
    scene->leaveTogether();
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));
    EXPECT_EQ(togetherEntries(*scene), 1u);
    // Shown again after another session of the owner's, it is not written twice.
    scene->acceptTogether(4, TogetherActivity::coffee, std::nullopt);
    EXPECT_FALSE(scene->remotePairShown());
    scene->endTogether();
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));
    EXPECT_EQ(togetherEntries(*scene), 1u);
}

TEST_F(ShelfSceneViewRemotePairsTest, InMockModeTheListIsKeptButNothingIsShown)
{
    auto scene = makePairScene();
    // The stored list still serves other readers in mock mode, such as the hub lines in the last
    // test.
    scene->people()->setServerAuthoritativeTogether(false);
    scene->applyRemotePairs({ pair(1, 2, 30), pair(3, 4, 10) });
    EXPECT_EQ(scene->people()->remotePairs().size(), 2u);
    EXPECT_TRUE(members(*scene).empty());
    EXPECT_EQ(togetherEntries(*scene), 0u);
}

TEST_F(ShelfSceneViewRemotePairsTest, APairIsWrittenOnceAlsoAcrossARelaunch)
{
    // The process id keeps test runs side by side from sharing a history file.
    const auto dir = std::filesystem::temp_directory_path() / ("vidar-pairs-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "history.json";
    const RemoteRoom server = RemoteRoom::pair(
        3, 1, TogetherActivity::study, std::nullopt, Date { date.sinceReferenceDate - 90.7 });
    {
        auto history = vidar::HistoryLog::create(file, date, [this] { return date; });
        auto scene = makePairScene(history);
        scene->applyRemotePairs({ server });
        ASSERT_EQ(togetherEntries(*scene), 1u);
        // The log must be on disk before the scope ends, because the second run knows only what
        // the file holds.
        history->saveNow();
    }
    // The next run remembers no keys, only what its history holds; the server may list the two the
    // other way round.
    auto history = vidar::HistoryLog::create(file, date, [this] { return date; });
    auto scene = makePairScene(history);
    ASSERT_EQ(togetherEntries(*scene), 1u);
    // The start is the same as in the first run and only the order of the two differs, so
    // recognising a written session must not depend on that order.
    scene->applyRemotePairs(
        { RemoteRoom::pair(1, 3, TogetherActivity::study, std::nullopt, server.startedAt) });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 3 }));
    EXPECT_EQ(togetherEntries(*scene), 1u);
    // Another session is written.
    scene->applyRemotePairs({ RemoteRoom::pair(0, 2, TogetherActivity::study, std::nullopt, date) });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 0, 2 }));
    EXPECT_EQ(togetherEntries(*scene), 2u);
    std::filesystem::remove_all(dir);
}

TEST_F(ShelfSceneViewRemotePairsTest, TheHubNamesThePairsTheCardDoesNotShow)
{
    auto scene = makePairScene();
    scene->people()->setServerAuthoritativeTogether(false);
    scene->applyRemotePairs({ pair(0, 1, 30, "  ", TogetherActivity::coffee), pair(2, 3, 3 * 3600, "кино"),
        pair(4, 7, 120, std::nullopt, std::nullopt) });
    // Newest first: 30, 120 and 10800 seconds. The first line has no age, the others read 2m and
    // 3h. A label of spaces falls back to the activity, and with neither label nor activity the
    // line says вместе. Slot 7 is outside the five, so its person is called друг.
    EXPECT_EQ(scene->otherPairLines(),
        (std::vector<std::string> {
            "Аня и Боря · пьют кофе", "Даша и друг · вместе · 2m", "Вера и Гоша · кино · 3h" }));
    // The pair on the card is left out.
    scene->people()->setServerAuthoritativeTogether(true);
    // This list lacks the pair with slot 7, so it differs from the stored one and the choice runs,
    // now in live mode.
    scene->applyRemotePairs({ pair(0, 1, 30, "  ", TogetherActivity::coffee), pair(2, 3, 3 * 3600, "кино") });
    ASSERT_EQ(members(*scene), (std::vector<int64_t> { 0, 1 }));
    EXPECT_EQ(scene->otherPairLines(), (std::vector<std::string> { "Вера и Гоша · кино · 3h" }));
}

} // namespace

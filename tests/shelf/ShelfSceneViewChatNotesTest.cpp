/*
 * Checks the chat notes on a shelf scene's cards: how lines gather in a note, when they count as
 * read, when the note leaves its card, and how its pills are drawn and placed. A friend's line is
 * stored twice, as an unread history entry and as a line of the note under the same id, and the
 * tests follow that id to see that reading the note reaches the entry. cardNotes() gives the
 * note's data, noteWrapper() the layers drawn for it on the card. Delays run on the fixture's
 * virtual clock, which the tests stop just short of a limit and then move past it.
 */
#include "ShelfTouchFixture.h"
#include "cards/BubbleComposerView.h"
#include "cards/PingStripView.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "model/PingGesture.h"
#include "shelf/ChatPill.h"

#include <algorithm>

namespace shelf_scene_view_chat_notes_test {

using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using CardMessage = ShelfSceneView::CardMessage;
using CardNote = ShelfSceneView::CardNote;
using Kind = HistoryEntry::Kind;

class ShelfSceneViewChatNotesTest : public test::ShelfTouchTest {
protected:
    // A friend's bubble as the receive path writes it: the unread entry, then the note line with its id.
    core::Uuid friendSays(ShelfSceneView& scene, int64_t slot, const std::string& text)
    {
        // The history entry comes first because its id is needed for the line. That shared id is
        // what lets reading the note mark this entry as read.
        const auto id = scene.history()->append(incoming(slot, Kind::bubble(text))).id;
        scene.appendCardMessage(slot, id, text, false);
        return id;
    }
    static std::vector<CardMessage> lines(const ShelfSceneView& scene, int64_t slot)
    {
        // Both at() and std::get throw if the slot has no note or holds a together note, so call
        // this just where a chat is known to be there.
        const auto& note = scene.cardNotes().at(slot);
        return std::get<CardNote::Chat>(note.value).messages;
    }
    // Where a card's note stands, in scene coordinates.
    static kit::Rect noteOnScene(const ShelfSceneView& scene, int64_t slot)
    {
        const auto& card = *scene.cards()[static_cast<size_t>(slot)];
        // The rect is relative to the card, so the card's origin is added; that makes notes on two
        // cards comparable. EXPECT_TRUE does not end the function, hence the empty rect returned
        // when there is no note.
        const auto rect = card.sentNoteRect();
        EXPECT_TRUE(rect) << "slot " << slot << " shows no note";
        return rect ? rect->offsetBy(card.frame().origin.x, card.frame().origin.y) : kit::Rect {};
    }
    static bool hasAnimation(const kit::Layer& layer, const std::string& key)
    {
        const auto keys = layer.animationKeys();
        return std::ranges::find(keys, key) != keys.end();
    }
};

TEST_F(ShelfSceneViewChatNotesTest, ANoteKeepsTheLastTenLines)
{
    auto scene = makeScene();
    std::vector<core::Uuid> ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(friendSays(*scene, 1, "строка " + std::to_string(i)));
    const auto held = lines(*scene, 1);
    ASSERT_EQ(held.size(), 10u);
    EXPECT_EQ(held.front().text, "строка 1");
    EXPECT_EQ(held.back().id, ids.back());
    // The dropped line's entry stays in the history.
    EXPECT_TRUE(scene->history()->entry(ids.front()));
    EXPECT_TRUE(held.back() == (CardMessage { ids.back(), "строка 10", false, false }));
    // The owner's line starts read.
    scene->sendBubble(1, "ответ");
    EXPECT_TRUE(lines(*scene, 1).back().read);
    EXPECT_TRUE(lines(*scene, 1).back().mine);
}

TEST_F(ShelfSceneViewChatNotesTest, SixHundredSecondsOfSilenceSettleTheNoteIntoTheConsole)
{
    auto scene = makeScene();
    const auto first = friendSays(*scene, 2, "привет");
    // The silence is counted from the newest line. The second line comes at 599 s, so at 1198 s
    // the silence is still 599 s and the note stays, though its first line is almost twice that
    // old. One second more, at 1199 s, completes the 600.
    time.advance(599);
    const auto second = friendSays(*scene, 2, "ты тут?");
    time.advance(599);
    ASSERT_TRUE(scene->cardNotes().contains(2));
    EXPECT_FALSE(isRead(*scene, first));
    ASSERT_TRUE(scene->cards()[2]->noteWrapper());

    time.advance(1);
    EXPECT_FALSE(scene->cardNotes().contains(2));
    EXPECT_TRUE(isRead(*scene, first));
    EXPECT_TRUE(isRead(*scene, second));
    // The pill, redrawn with its lines read, flies towards the console's history cell and leaves the
    // card afterwards.
    auto& card = *scene->cards()[2];
    // The card gives up its wrapper at once, while the layer stays among the card's sublayers for
    // the length of the flight. That is why it has to be found by its name.
    EXPECT_FALSE(card.noteWrapper());
    auto flying = std::ranges::find_if(
        card.layer()->sublayers(), [](const auto& layer) { return layer->name() == "card.note"; });
    // This must stop the test on failure, since the next line dereferences the iterator.
    ASSERT_NE(flying, card.layer()->sublayers().end());
    EXPECT_TRUE(hasAnimation(**flying, "settle"));
    time.advance(1);
    EXPECT_TRUE(std::ranges::none_of(
        card.layer()->sublayers(), [](const auto& layer) { return layer->name() == "card.note"; }));
}

TEST_F(ShelfSceneViewChatNotesTest, AFriendsLineReplacesTheTogetherRequestsPill)
{
    auto scene = makeScene();
    scene->people()->setPendingInvite(
        ShelfSceneView::PendingInvite { 3, vidar::TogetherActivity::coffee, std::nullopt });
    scene->setCardNote(3, CardNote { CardNote::Together { "кофе" } }, true);
    friendSays(*scene, 3, "давай позже");
    EXPECT_EQ(lines(*scene, 3).size(), 1u);
    // The pill merely displays the request. Replacing it with a chat must not withdraw the request
    // itself, which deleting the note would do.
    EXPECT_TRUE(scene->people()->pendingInvite());
}

TEST_F(ShelfSceneViewChatNotesTest, DeletingAChatReadsItsLinesCancelsItsTimersAndDropsItWithoutAFlight)
{
    auto scene = makeScene();
    const auto id = friendSays(*scene, 0, "йо");
    scene->noteDwell(0);
    // Copying the pointer keeps the layer alive after the card has dropped it, so its parent and
    // its animations can still be examined.
    auto wrapper = scene->cards()[0]->noteWrapper();
    const auto epoch = scene->chatEpoch().at(0);
    scene->cards()[0]->onDeleteSentNote();
    EXPECT_TRUE(isRead(*scene, id));
    EXPECT_FALSE(scene->cardNotes().contains(0));
    // A deleted note leaves the layer tree immediately, unlike a settled one, which stays until
    // its flight is over.
    EXPECT_FALSE(wrapper->superlayer());
    EXPECT_FALSE(hasAnimation(*wrapper, "settle"));
    EXPECT_GT(scene->chatEpoch().at(0), epoch);
    // No late settle or dwell comes back for it.
    time.advance(700);
    // By now 700 s have passed, more than the 600 s of silence and the short dwell started above,
    // so a timer left over from the deleted note would have fired.
    EXPECT_FALSE(scene->cardNotes().contains(0));
}

TEST_F(ShelfSceneViewChatNotesTest, DeletingTheRequestsNoteWithdrawsTheRequest)
{
    auto scene = makeScene();
    std::vector<int64_t> cancelled;
    scene->onCancelTogether = [&](int64_t friendIndex) { cancelled.push_back(friendIndex); };
    scene->people()->setPendingInvite(
        ShelfSceneView::PendingInvite { 4, vidar::TogetherActivity::study, std::nullopt });
    scene->setCardNote(4, CardNote { CardNote::Together { "учёба" } }, false);
    // The note and the pending invite both belong to friend 4. That match turns the deletion into
    // a withdrawal, reported once through onCancelTogether.
    scene->deleteSentNote(4);
    EXPECT_EQ(cancelled, (std::vector<int64_t> { 4 }));
    // The request is over: nothing pending, and the note is gone from the card.
    EXPECT_FALSE(scene->people()->pendingInvite());
    EXPECT_FALSE(scene->cardNotes().contains(4));

    // A together note without a matching request is simply cleared.
    scene->setCardNote(1, CardNote { CardNote::Together { "кофе" } }, false);
    scene->deleteSentNote(1);
    EXPECT_FALSE(scene->cardNotes().contains(1));
    // The count is still one, so clearing the note of friend 1 reported no cancellation.
    EXPECT_EQ(cancelled.size(), 1u);
}

TEST_F(ShelfSceneViewChatNotesTest, TappingAChatReadsItAndOpensTheComposerATogetherNoteDoesNothing)
{
    auto scene = makeScene();
    const auto id = friendSays(*scene, 2, "как дела?");
    // A tap has to mark the line in two places, the history entry and the copy held in the note,
    // and both are checked.
    scene->cards()[2]->onNoteTap();
    EXPECT_TRUE(isRead(*scene, id));
    EXPECT_TRUE(lines(*scene, 2)[0].read);
    EXPECT_TRUE(scene->composer()->isShown());
    EXPECT_EQ(scene->composerFriend(), 2);

    // A together note: no composer opens, the note stays as it was and the chat next door stays unread.
    scene->panels().pingStrip->onClose();
    // If the composer were still open here, the check after the next tap could not tell whether
    // that tap had opened it.
    ASSERT_FALSE(scene->composer()->isShown());
    const CardNote together { CardNote::Together { "кофе" } };
    scene->setCardNote(3, together, false);
    // The unread chat on the neighbouring card shows whether a tap on card 3 reads anything beyond
    // its own slot.
    const auto unread = friendSays(*scene, 4, "ты где?");
    scene->cards()[3]->onNoteTap();
    EXPECT_FALSE(scene->composer()->isShown());
    EXPECT_FALSE(scene->composerFriend());
    ASSERT_TRUE(scene->cardNotes().contains(3));
    EXPECT_TRUE(scene->cardNotes().at(3) == together);
    EXPECT_TRUE(scene->cards()[3]->noteWrapper());
    EXPECT_FALSE(isRead(*scene, unread));
}

TEST_F(ShelfSceneViewChatNotesTest, ALineArrivingUnderTheRestingPointerIsReadAfterTheDwell)
{
    auto scene = makeScene();
    const auto first = friendSays(*scene, 1, "раз");
    scene->noteDwell(1);
    // The dwell lasts about 0.7 s. The checks sit at 0.69 and 0.71 s, on either side of it, so
    // that neither depends on what happens exactly at the limit.
    time.advance(0.69);
    EXPECT_FALSE(isRead(*scene, first));
    time.advance(0.02);
    EXPECT_TRUE(isRead(*scene, first));

    // noteDwell() is not called again: the pointer is still resting on the note, so the arrival
    // itself starts a new dwell. It is counted from this line, not from when the pointer came.
    const auto second = friendSays(*scene, 1, "два");
    time.advance(0.69);
    EXPECT_FALSE(isRead(*scene, second));
    time.advance(0.02);
    EXPECT_TRUE(isRead(*scene, second));

    // Once the pointer has left, a new line stays unread.
    scene->noteDwell(std::nullopt);
    const auto third = friendSays(*scene, 1, "три");
    time.advance(2);
    EXPECT_FALSE(isRead(*scene, third));
}

TEST_F(ShelfSceneViewChatNotesTest, LeavingTheNoteBeforeTheDwellReadsNothing)
{
    auto scene = makeScene();
    const auto id = friendSays(*scene, 1, "раз");
    scene->noteDwell(1);
    time.advance(0.5);
    // The pointer moves on after 0.5 s. Had the first dwell kept running, it would have ended
    // about 0.2 s into the next second and read the line.
    scene->noteDwell(2);
    time.advance(1);
    EXPECT_FALSE(isRead(*scene, id));
}

TEST_F(ShelfSceneViewChatNotesTest, WhileMutedANewLineShowsWithoutAnimation)
{
    struct Case {
        const char* name;
        bool dnd;
        bool quietHours;
        bool animates;
    };
    const Case cases[] = {
        { "loud", false, false, true },
        { "do-not-disturb", true, false, false },
        { "quiet hours", false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vidar::AppSettings settings;
        settings.quietHours = c.quietHours;
        // Muting comes from two separate inputs, the quiet hours in the settings and the
        // do-not-disturb argument. Either one alone must stop the animation, but neither may hold
        // back the note or its delete control.
        auto scene = makeScene(5, settings, std::nullopt, c.dnd);
        friendSays(*scene, 0, "тук");
        const auto& wrapper = scene->cards()[0]->noteWrapper();
        ASSERT_TRUE(wrapper);
        // The note's own layer is the first of the two, and the "notepop" animation is looked for
        // there. The size is asserted because the index below relies on it.
        ASSERT_EQ(wrapper->sublayers().size(), 2u);
        EXPECT_EQ(hasAnimation(*wrapper->sublayers()[0], "notepop"), c.animates);
        EXPECT_TRUE(scene->cards()[0]->noteDeletable());
    }
}

TEST_F(ShelfSceneViewChatNotesTest, TheNoteStacksTintedPillsNewestAtTheBottom)
{
    auto scene = makeScene();
    friendSays(*scene, 0, "первая");
    // Reading the first line before the others arrive gives the stack one pill of each tint: a
    // friend's read line, the owner's line and a friend's unread line.
    scene->tapCardNote(0);
    scene->sendBubble(0, "вторая");
    friendSays(*scene, 0, "третья");
    auto visual = scene->makeCardNoteVisual(scene->cardNotes().at(0), 0);
    // Three pills and the tail.
    ASSERT_EQ(visual->sublayers().size(), 4u);
    // The sublayers run from the newest line to the oldest, with the tail last. The y axis points
    // up, so the newest pill, at the bottom, has the smallest y.
    const auto& newest = *visual->sublayers()[0];
    const auto& oldest = *visual->sublayers()[2];
    EXPECT_EQ(newest.frame().minY(), 6);
    EXPECT_EQ(*newest.backgroundColor(), kit::Color::fromRGB255(244, 244, 247, 0.96));
    // Older pills fade linearly to 0.45; read lines from the friend turn grey.
    EXPECT_NEAR(oldest.backgroundColor()->alpha, 0.45, 1e-9);
    EXPECT_EQ(oldest.backgroundColor()->withAlpha(1), kit::Color::fromRGB255(198, 198, 207));
    // With three pills the middle one lies halfway along the fade: (0.96 + 0.45) / 2 = 0.705.
    // Setting the alpha to 1 then lets the tint be compared apart from the fade.
    const auto& middle = *visual->sublayers()[1]->backgroundColor();
    EXPECT_NEAR(middle.alpha, 0.705, 1e-9);
    EXPECT_EQ(middle.withAlpha(1), kit::Color::fromRGB255(255, 179, 122));
    // Two pills of 24, each with a gap of 3, lie below the oldest one: 6 + 27 + 27 = 60. Its own
    // 24 brings the whole note to a height of 84.
    EXPECT_EQ(oldest.frame().minY(), 6 + 24 + 3 + 24 + 3);
    EXPECT_EQ(visual->bounds().size.height, 6 + 3 * 24 + 2 * 3);
    EXPECT_EQ(newest.cornerRadius(), 12);
    EXPECT_EQ(newest.shadowOpacity(), 0.22);

    // A together note is a single pill and a tail. With nothing newer beneath it, it keeps the
    // full 0.96 alpha.
    auto together = scene->makeCardNoteVisual(CardNote { CardNote::Together { "кофе" } }, 0);
    ASSERT_EQ(together->sublayers().size(), 2u);
    EXPECT_EQ(*together->sublayers()[0]->backgroundColor(), kit::Color::fromRGB255(240, 162, 75, 0.96));
}

TEST_F(ShelfSceneViewChatNotesTest, HoveringANoteMarksOnlyThatCard)
{
    auto scene = makeScene();
    friendSays(*scene, 0, "a");
    friendSays(*scene, 1, "b");
    scene->cards()[1]->setHidden(true);
    // The flag is set by hand on the hidden card, so that a hover pass which also cleared hidden
    // cards would be noticed.
    scene->cards()[1]->setNoteHovered(true);
    scene->hoverNote(0);
    EXPECT_TRUE(scene->cards()[0]->noteHovered());
    // A hidden card keeps its flag.
    EXPECT_TRUE(scene->cards()[1]->noteHovered());
    // Card 2 has no note, yet hovering it must still take the mark away from card 0.
    scene->hoverNote(2);
    EXPECT_FALSE(scene->cards()[0]->noteHovered());
}

TEST_F(ShelfSceneViewChatNotesTest, NeighbouringNotesKeepTheirTextApartAndANoteAloneKeepsItsWidth)
{
    const std::string lunch = "Пошли обедать? Я знаю новое место за углом";
    const std::string link = "Скинь ссылку на ту статью, пожалуйста";
    struct Case {
        const char* name;
        int64_t left;
        int64_t right;
        std::string leftText;
        std::string rightText;
    };
    const Case cases[] = {
        { "two long notes side by side", 1, 2, lunch, link },
        { "a long note beside a short one", 2, 3, lunch, "ок" },
        { "a short note beside a long one", 0, 1, "да", link },
        { "owner's line beside a friend's", 3, 4, link, lunch },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        friendSays(*scene, c.left, c.leftText);
        // Alone, a note keeps its full width.
        EXPECT_EQ(noteOnScene(*scene, c.left).width(), vidar::ChatPill::size(c.leftText).width);
        friendSays(*scene, c.right, c.rightText);
        // Both rects are read after the second note has arrived, because its arrival may narrow
        // the first one as well.
        const kit::Rect left = noteOnScene(*scene, c.left);
        const kit::Rect right = noteOnScene(*scene, c.right);
        // Notes may touch, since equal edges pass; what must not happen is an overlap.
        EXPECT_LE(left.maxX(), right.minX()) << "the notes overlap by " << left.maxX() - right.minX();
        // Each pill's text stays inside its pill, so a narrowed note wraps or cuts its text.
        for (int64_t slot : { c.left, c.right }) {
            // The layers nest as wrapper, note, pill, an inner layer and then the text. The fixed
            // indices below follow that order, so a change in the nesting has to be made here too.
            const auto& note = scene->cards()[static_cast<size_t>(slot)]->noteWrapper()->sublayers()[0];
            const auto& newest = note->sublayers()[0];
            const auto& text = newest->sublayers()[0]->sublayers()[0];
            EXPECT_LE(text->frame().maxX(), newest->bounds().width());
            EXPECT_GE(text->frame().minX(), 0);
            EXPECT_LE(text->frame().maxY(), newest->bounds().height());
        }
        // When the neighbour's note goes, the other stands alone again at its full width.
        scene->deleteSentNote(c.right);
        // Removing one note has to lay out its neighbour again, although nothing changed on the
        // neighbour's own card.
        EXPECT_EQ(noteOnScene(*scene, c.left).width(), vidar::ChatPill::size(c.leftText).width);
    }
}

TEST_F(ShelfSceneViewChatNotesTest, ANotesTailLeavesTheCardsTopBadgesUncovered)
{
    auto scene = makeScene();
    friendSays(*scene, 1, "привет");
    const auto& card = *scene->cards()[1];
    // Looks the tail up again on each call, because a redraw may replace the note's layers. The
    // cast is unchecked: it relies on the tail being the last sublayer and a shape layer.
    auto tailFill = [&] {
        const auto& note = card.noteWrapper()->sublayers()[0];
        return std::static_pointer_cast<kit::ShapeLayer>(note->sublayers().back())->fillColor();
    };
    // Without badges the note points at its card.
    EXPECT_TRUE(tailFill());
    // Measured before any badge exists, so the checks below use the place the note has without
    // badges.
    const kit::Rect pills = *card.sentNoteRect();

    const auto wave = put(*scene, { gift(1, vidar::PingGesture::wave) });
    scene->updateCardTraces();
    // With no badge on the card the loop below would run zero times and prove nothing.
    ASSERT_FALSE(card.receivedLayers().empty());
    for (const auto& [id, badge] : card.receivedLayers()) {
        // The badge's frame and the note's rect are compared directly, both being relative to the
        // card. The lowest pill starts 6 above the note's foot, so a badge may reach up to
        // pills.minY() + 6 without touching it.
        const kit::Rect badgeRect = badge->frame();
        // The tail (8 wide, 7 high at the note's foot) would sit on the badge's top.
        const kit::Rect tail { pills.midX() - 4, pills.minY(), 8, 7 };
        if (tailFill()) {
            EXPECT_FALSE(tail.intersects(badgeRect)) << "the tail covers a top badge";
        }
        // The lowest pill stands clear of the badge.
        EXPECT_GE(pills.minY() + 6, badgeRect.maxY());
    }
    // The loop accepts a tail that misses the badges; for this badge the tail has to be gone
    // altogether.
    EXPECT_FALSE(tailFill());
    // Once the badge is read and gone, the tail is back.
    scene->history()->markRead(wave[0], date);
    // Marking the entry read changes the history. The card follows with this update, which drops
    // the badge and gives the tail its fill back.
    scene->updateCardTraces();
    ASSERT_TRUE(card.receivedLayers().empty());
    EXPECT_TRUE(tailFill());
}

} // namespace shelf_scene_view_chat_notes_test

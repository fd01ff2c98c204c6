/*
 * Checks the draft behind the status composer without any view. reset loads a stored status or
 * none, pick and clear change the element of one axis, and commitText writes to the axis being
 * edited, which pick moves. An activity is the base: with none there is no status, and the other
 * axes cannot be set. open changes only which axis a column shows.
 */
#include "panels/NowComposerDraft.h"

#include <gtest/gtest.h>

#include <string>

namespace now_composer_draft_test {

using vidar::NowComposerDraft;
using vidar::NowElementKind;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;

// Counts in whole pieces, not bytes: "ж" takes two bytes in UTF-8, so sixty of them are 120 bytes,
// which the fill constructor of std::string could not build from one char.
std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(NowComposerDraft, StartsOverOnEveryReset)
{
    NowComposerDraft draft;
    // Status, edited axis and shown columns are all moved off their defaults first, so that the
    // second reset has each of them to undo.
    draft.reset(OwnerNowStatus(OwnerNowElement("working")));
    draft.pick(NowElementKind::mood, "inspired");
    draft.open(NowElementKind::place);
    ASSERT_EQ(draft.editing(), NowElementKind::mood);

    draft.reset(std::nullopt);
    EXPECT_FALSE(draft.status());
    EXPECT_EQ(draft.editing(), NowElementKind::activity);
    EXPECT_EQ(draft.shownAxes(),
        (std::array<NowElementKind, 3> {
            NowElementKind::activity, NowElementKind::availability, NowElementKind::mood }));
}

TEST(NowComposerDraft, TheActivityComesFirst)
{
    NowComposerDraft draft;
    draft.reset(std::nullopt);
    // Nothing but an activity can start a status.
    for (auto axis : { NowElementKind::availability, NowElementKind::mood, NowElementKind::intent,
             NowElementKind::place }) {
        draft.pick(axis, "anything");
        EXPECT_FALSE(draft.status());
        EXPECT_EQ(draft.editing(), NowElementKind::activity);
    }
    draft.pick(NowElementKind::activity, "working");
    EXPECT_EQ(draft.status(), OwnerNowStatus(OwnerNowElement("working")));
    draft.pick(NowElementKind::mood, "inspired");
    // The constructor takes activity, availability, mood, intent and place in that order; nullopt
    // keeps availability's place empty.
    EXPECT_EQ(draft.status(),
        OwnerNowStatus(OwnerNowElement("working"), std::nullopt, OwnerNowElement("inspired")));
    EXPECT_EQ(draft.editing(), NowElementKind::mood);
}

TEST(NowComposerDraft, PickingKeepsTheTextOfTheSameKeyOnly)
{
    NowComposerDraft draft;
    draft.reset(OwnerNowStatus(OwnerNowElement("working", "отчёт"), OwnerNowElement("available"),
        OwnerNowElement("inspired", "ура")));
    // The same mood: its text stays, and the field now edits the mood.
    draft.pick(NowElementKind::mood, "inspired");
    EXPECT_EQ(draft.element(NowElementKind::mood), OwnerNowElement("inspired", "ура"));
    EXPECT_EQ(draft.editing(), NowElementKind::mood);
    // Another activity drops the activity's text and keeps the other axes.
    draft.pick(NowElementKind::activity, "gaming");
    EXPECT_EQ(draft.status(),
        OwnerNowStatus(
            OwnerNowElement("gaming"), OwnerNowElement("available"), OwnerNowElement("inspired", "ура")));
    EXPECT_EQ(draft.editing(), NowElementKind::activity);
    // The same activity changes nothing.
    draft.commitText("катка");
    // The text went to the activity because the earlier pick of "gaming" had made it the edited
    // axis.
    draft.pick(NowElementKind::activity, "gaming");
    EXPECT_EQ(draft.element(NowElementKind::activity), OwnerNowElement("gaming", "катка"));
    // Another mood drops its text.
    draft.pick(NowElementKind::mood, "sad");
    EXPECT_EQ(draft.element(NowElementKind::mood), OwnerNowElement("sad"));
}

TEST(NowComposerDraft, ClearingTheActivityClearsEverything)
{
    NowComposerDraft draft;
    draft.reset(OwnerNowStatus(OwnerNowElement("working"), OwnerNowElement("available"),
        OwnerNowElement("inspired"), OwnerNowElement("open_to_chat"), OwnerNowElement("cafe")));
    // The key is already set; the pick only moves the field to place, so that its return to the
    // activity below is a real change.
    draft.pick(NowElementKind::place, "cafe");
    draft.clear(NowElementKind::activity);
    EXPECT_FALSE(draft.status());
    EXPECT_EQ(draft.editing(), NowElementKind::activity);
}

TEST(NowComposerDraft, ClearingAnotherAxisGivesTheFieldBackToTheActivityWhenItEditedThatAxis)
{
    NowComposerDraft draft;
    draft.reset(OwnerNowStatus(
        OwnerNowElement("working"), OwnerNowElement("available"), OwnerNowElement("inspired")));
    draft.pick(NowElementKind::mood, "inspired");
    // Another axis than the edited one: the field keeps its axis.
    draft.clear(NowElementKind::availability);
    EXPECT_FALSE(draft.element(NowElementKind::availability));
    EXPECT_EQ(draft.editing(), NowElementKind::mood);
    draft.clear(NowElementKind::mood);
    EXPECT_EQ(draft.status(), OwnerNowStatus(OwnerNowElement("working")));
    EXPECT_EQ(draft.editing(), NowElementKind::activity);
}

TEST(NowComposerDraft, TheFieldTextIsTrimmedAndCutAtAWholeCharacter)
{
    // `stored` without a value means that the element stays but has no text of its own.
    struct Case {
        const char* name;
        std::string typed;
        std::optional<std::string> stored;
    };
    // "☕️" is two scalars: 59 of "ж" and the cup would be 61, so the cup goes whole.
    const Case cases[] = {
        { "trimmed", "  пишу отчёт \n", "пишу отчёт" },
        { "blank removes the text", " \n\t ", std::nullopt },
        { "empty removes the text", "", std::nullopt },
        { "exactly sixty", repeat("ж", 60), repeat("ж", 60) },
        { "cut to sixty", repeat("ж", 70), repeat("ж", 60) },
        { "a two-scalar character is kept whole or not at all", repeat("ж", 59) + "☕️", repeat("ж", 59) },
        { "a flag is not split", repeat("ж", 59) + "🇷🇺", repeat("ж", 59) },
    };
    // The limit of 60 counts scalars, while the cut falls between whole characters. A flag is also
    // two scalars: 59 + 2 = 61, so it is dropped and 59 remain. Counted as one character, it would
    // have been the sixtieth and stayed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NowComposerDraft draft;
        // Old text is there from the start, so the blank cases prove that it is removed and not
        // merely never set.
        draft.reset(OwnerNowStatus(OwnerNowElement("working", "старое")));
        draft.commitText(c.typed);
        EXPECT_EQ(draft.element(NowElementKind::activity), OwnerNowElement("working", c.stored));
    }
}

TEST(NowComposerDraft, TextWithoutAnElementOnTheEditedAxisGoesNowhere)
{
    NowComposerDraft draft;
    draft.reset(std::nullopt);
    draft.commitText("никуда");
    // With no status there is no element to hold the text, and typing does not create one.
    EXPECT_FALSE(draft.status());
    draft.reset(OwnerNowStatus(OwnerNowElement("working")));
    draft.open(NowElementKind::intent);
    draft.commitText("в кафе");
    // Opening the intent tab showed its column without moving the field, so the text landed on the
    // activity.
    EXPECT_EQ(draft.element(NowElementKind::activity), OwnerNowElement("working", "в кафе"));
    EXPECT_FALSE(draft.element(NowElementKind::intent));
}

TEST(NowComposerDraft, TabsSwitchTheirColumnButNotTheEditedAxis)
{
    NowComposerDraft draft;
    draft.reset(OwnerNowStatus(OwnerNowElement("working")));
    EXPECT_TRUE(draft.open(NowElementKind::intent));
    EXPECT_TRUE(draft.open(NowElementKind::place));
    // The second column alternates between availability and intent, the third between mood and
    // place; opening one does not disturb the other.
    EXPECT_EQ(draft.shownAxes(),
        (std::array<NowElementKind, 3> {
            NowElementKind::activity, NowElementKind::intent, NowElementKind::place }));
    EXPECT_EQ(draft.editing(), NowElementKind::activity);
    EXPECT_TRUE(draft.open(NowElementKind::availability));
    EXPECT_EQ(draft.shownAxes()[1], NowElementKind::availability);
}

} // namespace now_composer_draft_test

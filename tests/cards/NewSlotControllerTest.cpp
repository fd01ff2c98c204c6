/*
 * Checks the holder of the one event shown in the new slot. present puts an event in and hands
 * back the one it replaced, dismiss takes it out, and shows tells whether a given person's event
 * is there. The epoch counts the changes: work started earlier can compare the number it captured
 * with the current one and see that it is stale, so the tests follow the count as closely as the
 * event.
 */
#include "cards/NewSlotController.h"

#include <gtest/gtest.h>

namespace {

using vidar::Date;
using vidar::HistoryEntry;
using vidar::NewSlotController;

// Index, event id and time are the same by default, so two calls with the same user and kind give
// equal events.
NewSlotController::Event event(const core::Uuid& user, HistoryEntry::Kind kind, double at = 100)
{
    return { .friendIndex = 7,
        .friendUserId = user,
        .eventId = std::nullopt,
        .kind = std::move(kind),
        .at = Date { at } };
}

TEST(NewSlotController, StartsEmptyAtEpochZero)
{
    NewSlotController controller;
    EXPECT_FALSE(controller.current());
    EXPECT_EQ(controller.epoch(), 0);
    EXPECT_FALSE(controller.shows(core::randomUuid()));
    // No event means no match, even for a default-constructed id.
    EXPECT_FALSE(controller.shows(core::Uuid {}));
}

TEST(NewSlotController, EveryPresentMovesTheEpochAndReturnsWhatItReplaced)
{
    NewSlotController controller;
    const auto a = event(core::randomUuid(), HistoryEntry::Kind::reaction("🔥"));
    const auto b = event(core::randomUuid(), HistoryEntry::Kind::bubble("привет"));

    EXPECT_EQ(controller.present(a), std::nullopt);
    EXPECT_EQ(controller.epoch(), 1);
    EXPECT_EQ(controller.current(), a);

    EXPECT_EQ(controller.present(b), a);
    EXPECT_EQ(controller.epoch(), 2);

    // The same event again is still a change: work captured at epoch 2 must not run.
    EXPECT_EQ(controller.present(b), b);
    EXPECT_EQ(controller.epoch(), 3);
    EXPECT_EQ(controller.current(), b);
}

TEST(NewSlotController, DismissClearsOnlyWhatIsShownWhateverTheReason)
{
    using Reason = NewSlotController::DismissReason;
    for (Reason reason :
        { Reason::read, Reason::overflow, Reason::friendGone, Reason::enteredCircle, Reason::compact }) {
        SCOPED_TRACE(static_cast<int>(reason));
        NewSlotController controller;
        // With nothing shown a dismissal is not a change, so the epoch stays and work already
        // captured is not made stale.
        EXPECT_EQ(controller.dismiss(reason), std::nullopt);
        EXPECT_EQ(controller.epoch(), 0);

        const auto a = event(core::randomUuid(), HistoryEntry::Kind::appeared());
        controller.present(a);
        EXPECT_EQ(controller.dismiss(reason), a);
        EXPECT_FALSE(controller.current());
        // One step for present, one for dismiss.
        EXPECT_EQ(controller.epoch(), 2);
        // A second dismissal has nothing to clear.
        EXPECT_EQ(controller.dismiss(reason), std::nullopt);
        EXPECT_EQ(controller.epoch(), 2);
    }
}

TEST(NewSlotController, ShowsComparesOnlyThePerson)
{
    NewSlotController controller;
    const core::Uuid person = core::randomUuid();
    controller.present(event(person, HistoryEntry::Kind::reaction("👍"), 10));
    EXPECT_TRUE(controller.shows(person));
    EXPECT_FALSE(controller.shows(core::randomUuid()));
    // Another kind and time for the same person: the answer must not depend on them.
    controller.present(event(person, HistoryEntry::Kind::gesture("👋", "привет"), 20));
    EXPECT_TRUE(controller.shows(person));
    controller.dismiss(NewSlotController::DismissReason::read);
    EXPECT_FALSE(controller.shows(person));
}

TEST(NewSlotController, EventsDifferByAnyField)
{
    const core::Uuid person = core::randomUuid();
    const auto base = event(person, HistoryEntry::Kind::reaction("🔥"));
    auto otherIndex = base;
    otherIndex.friendIndex = 8;
    auto otherEvent = base;
    otherEvent.eventId = core::randomUuid();
    auto otherKind = base;
    otherKind.kind = HistoryEntry::Kind::reaction("👍");
    auto otherTime = base;
    otherTime.at = Date { 101 };
    // Each copy differs from base in a single field, so a comparison that forgot that field would
    // fail here.
    for (const auto& other : { otherIndex, otherEvent, otherKind, otherTime })
        EXPECT_NE(other, base);
    // Built separately, so equality goes by value and not by identity.
    EXPECT_EQ(event(person, HistoryEntry::Kind::reaction("🔥")), base);
}

} // namespace

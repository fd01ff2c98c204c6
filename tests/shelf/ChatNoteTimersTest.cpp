#include "shelf/ChatNoteTimers.h"

#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace chat_note_timers_test {

using vidar::ChatNoteTimers;

constexpr double kSilence = 600;
constexpr double kDwell = 0.7;

struct Scene final : ChatNoteTimers::Delegate {
    std::vector<int64_t> settled;
    std::vector<int64_t> read;

    void chatFellSilent(int64_t slot) override { settled.push_back(slot); }
    void chatDwelt(int64_t slot) override { read.push_back(slot); }
};

class ChatNoteTimersTest : public test::VirtualTimeTest {
protected:
    Scene scene;
    std::shared_ptr<ChatNoteTimers> timers { ChatNoteTimers::create(
        scene, { .silence = kSilence, .dwell = kDwell }) };
};

TEST_F(ChatNoteTimersTest, AChatSettlesAfterASilenceFromItsLastLine)
{
    timers->armSilence(2);
    time.advance(kSilence - 1);
    // Another line starts the silence over.
    timers->armSilence(2);
    time.advance(2);
    EXPECT_TRUE(scene.settled.empty());
    // The new silence ends a full silence after the second line.
    time.advance(kSilence - 3);
    EXPECT_TRUE(scene.settled.empty());
    time.advance(1);
    EXPECT_EQ(scene.settled, (std::vector<int64_t> { 2 }));
    time.advance(kSilence);
    EXPECT_EQ(scene.settled, (std::vector<int64_t> { 2 }));
}

TEST_F(ChatNoteTimersTest, TimersOfAChatThatSettledOrWasClearedDoNothing)
{
    struct Case {
        const char* name;
        void (ChatNoteTimers::*end)(int64_t);
    };
    const Case cases[] = { { "settled", &ChatNoteTimers::settled }, { "cleared", &ChatNoteTimers::clear } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        auto own = ChatNoteTimers::create(fresh, { .silence = kSilence, .dwell = kDwell });
        own->armSilence(1);
        own->dwell(1, true);
        const int64_t before = own->epochs().at(1);
        ((*own).*c.end)(1);
        EXPECT_EQ(own->epochs().at(1), before + 1);
        time.advance(kSilence + 1);
        EXPECT_TRUE(fresh.settled.empty());
        EXPECT_TRUE(fresh.read.empty());
    }
}

TEST_F(ChatNoteTimersTest, ADwellReadsOnlyANoteWithAnUnreadLineInTheSameChat)
{
    // Nothing unread: no dwell.
    timers->armSilence(1);
    timers->dwell(1, false);
    EXPECT_FALSE(timers->isDwelling(1));
    time.advance(kDwell * 2);
    EXPECT_TRUE(scene.read.empty());

    timers->dwell(1, true);
    EXPECT_EQ(timers->hoveredNote(), 1);
    time.advance(kDwell / 2);
    EXPECT_TRUE(scene.read.empty());
    time.advance(kDwell / 2 + 0.01);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1 }));
    EXPECT_FALSE(timers->isDwelling(1));

    // A line that came during the dwell belongs to a newer chat: that dwell reads nothing.
    timers->dwell(1, true);
    timers->armSilence(1);
    time.advance(kDwell * 2);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1 }));

    // A slot that never had a chat has nothing to read.
    timers->dwell(5, true);
    time.advance(kDwell * 2);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1 }));
}

TEST_F(ChatNoteTimersTest, RestingAgainOnTheSameChatKeepsTheDwellMovingOnStopsIt)
{
    timers->armSilence(1);
    timers->armSilence(2);
    timers->dwell(1, true);
    time.advance(kDwell / 2);
    // The same note again: the dwell goes on from where it was.
    timers->dwell(1, true);
    time.advance(kDwell / 2 + 0.01);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1 }));

    // A newer chat under the pointer starts its dwell over.
    timers->armSilence(1);
    timers->dwell(1, true);
    time.advance(kDwell / 2);
    timers->armSilence(1);
    timers->dwell(1, true);
    time.advance(kDwell / 2 + 0.01);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1 }));
    time.advance(kDwell / 2);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1, 1 }));

    // Moving to another note stops the first one's dwell; leaving every note stops all.
    timers->armSilence(1);
    timers->dwell(1, true);
    timers->dwell(2, true);
    EXPECT_FALSE(timers->isDwelling(1));
    EXPECT_TRUE(timers->isDwelling(2));
    timers->dwell(std::nullopt, false);
    EXPECT_EQ(timers->hoveredNote(), std::nullopt);
    EXPECT_FALSE(timers->isDwelling(2));
    time.advance(kDwell * 2);
    EXPECT_EQ(scene.read, (std::vector<int64_t> { 1, 1 }));
}

TEST_F(ChatNoteTimersTest, NothingFiresOnceTheOwnerLetGo)
{
    timers->armSilence(1);
    timers->dwell(1, true);
    timers.reset();
    time.advance(kSilence + 1);
    EXPECT_TRUE(scene.settled.empty());
    EXPECT_TRUE(scene.read.empty());
}

} // namespace chat_note_timers_test

#include "kit/PictureBudget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kit::KeptPicture;
using kit::PictureBudget;

// An image surface of `side` x `side` ARGB pixels: side * side * 4 bytes.
kit::cairo::SurfaceHandle surface(int side)
{
    return kit::cairo::SurfaceHandle(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
}

constexpr size_t kBytes = 16 * 16 * 4;

// A budget on a clock the test turns.
struct Budget {
    double now { 100 };
    PictureBudget budget;

    explicit Budget(PictureBudget::Limits limits)
        : budget(limits)
    {
        budget.setClock([this] { return now; });
    }
    // A frame `seconds` after the last, in which `drawn` are composited.
    void frame(double seconds, const std::vector<KeptPicture*>& drawn)
    {
        now += seconds;
        budget.beginFrame();
        for (KeptPicture* picture : drawn)
            picture->markDrawn();
        budget.release();
    }
};

TEST(PictureBudget, OverTheCapTheLeastRecentlyDrawnGoFirst)
{
    Budget b({ .capBytes = 3 * kBytes, .idleSeconds = 1000 });
    std::vector<KeptPicture> pictures(5);
    b.budget.beginFrame();
    for (auto& picture : pictures)
        picture = b.budget.keep(surface(16));
    b.budget.release();
    // Five kept in one frame, in order, then the first and the third drawn again: at the end of the
    // next frame the two least recently drawn of the others (the second, then the fourth) go.
    b.frame(0.04, { &pictures[0], &pictures[2] });
    EXPECT_TRUE(pictures[0]);
    EXPECT_FALSE(pictures[1]);
    EXPECT_TRUE(pictures[2]);
    EXPECT_FALSE(pictures[3]);
    EXPECT_TRUE(pictures[4]);
    EXPECT_EQ(b.budget.bytes(), 3 * kBytes);
    EXPECT_EQ(b.budget.count(), 3u);

    // A picture kept afresh pushes out the least recently drawn again, never the total past the cap.
    b.frame(0.04, { &pictures[4] });
    b.budget.beginFrame();
    pictures[1] = b.budget.keep(surface(16));
    b.budget.release();
    EXPECT_FALSE(pictures[0]);
    EXPECT_TRUE(pictures[1]);
    EXPECT_TRUE(pictures[2]);
    EXPECT_TRUE(pictures[4]);
    EXPECT_LE(b.budget.bytes(), 3 * kBytes);
}

TEST(PictureBudget, PicturesNotDrawnForTheIdleTimeGo)
{
    Budget b({ .capBytes = 1000 * kBytes, .idleSeconds = 5 });
    b.frame(0, {});
    KeptPicture early = b.budget.keep(surface(16));
    KeptPicture redrawn = b.budget.keep(surface(16));
    b.frame(3, { &redrawn });
    KeptPicture late = b.budget.keep(surface(16));
    b.frame(1.9, {});
    EXPECT_TRUE(early) << "4.9 s idle";
    b.frame(0.2, {});
    EXPECT_FALSE(early) << "5.1 s idle";
    EXPECT_TRUE(redrawn);
    EXPECT_TRUE(late);
    EXPECT_EQ(b.budget.bytes(), 2 * kBytes);
    b.frame(3, {});
    EXPECT_FALSE(redrawn);
    EXPECT_FALSE(late);
    EXPECT_EQ(b.budget.bytes(), 0u);
    EXPECT_EQ(b.budget.count(), 0u);
}

// At a low frame rate a picture needed every few frames is not let go between them, however many
// seconds those frames take; one not needed for the idle frames goes once the idle time has passed too.
TEST(PictureBudget, IdlenessCountsFramesAsWellAsSeconds)
{
    constexpr uint64_t kFrames = 6;
    struct Case {
        const char* name;
        double frameSeconds;
        uint64_t quietFrames;
        bool stays;
    };
    const Case cases[] = {
        { "drawn every idle frames less one, at a third of a second a frame", 1.0 / 3, kFrames - 1, true },
        { "drawn every idle frames less one, at ten seconds a frame", 10, kFrames - 1, true },
        { "not drawn for the idle frames, at ten seconds a frame", 10, kFrames, false },
        { "not drawn for the idle frames, at a third of a second a frame", 1.0 / 3, kFrames, true },
        { "not drawn for the idle time, long past the idle frames", 0.35, 15, false },
        { "not drawn for the idle time within the idle frames", 2, kFrames - 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Budget b({ .capBytes = 1000 * kBytes, .idleFrames = kFrames, .idleSeconds = 5 });
        b.frame(c.frameSeconds, {});
        KeptPicture needed = b.budget.keep(surface(16));
        KeptPicture other = b.budget.keep(surface(16));
        // Three rounds: the picture is drawn again after each quiet stretch, if it is still kept.
        for (int round = 0; round < 3; ++round) {
            for (uint64_t frame = 0; frame + 1 < c.quietFrames; ++frame)
                b.frame(c.frameSeconds, { &other });
            ASSERT_TRUE(needed) << "round " << round;
            b.frame(c.frameSeconds, { &other });
            EXPECT_EQ(static_cast<bool>(needed), c.stays) << "round " << round;
            if (!needed)
                break;
            b.frame(c.frameSeconds, { &needed, &other });
        }
        EXPECT_TRUE(other);
        EXPECT_EQ(b.budget.bytes(), (c.stays ? 2 : 1) * kBytes);
    }
}

// A frame that composites more than the cap keeps what it composited (drawing all of it again at
// every frame would cost far more than the memory), and lets it go down to the cap once it is no
// longer drawn.
TEST(PictureBudget, WhatTheLastFrameDrewStaysThoughItIsOverTheCap)
{
    Budget b({ .capBytes = 2 * kBytes, .idleSeconds = 1000 });
    std::vector<KeptPicture> pictures(4);
    b.budget.beginFrame();
    for (auto& picture : pictures)
        picture = b.budget.keep(surface(16));
    b.budget.release();
    EXPECT_EQ(b.budget.count(), 4u);
    b.frame(0.04, { &pictures[3], &pictures[1], &pictures[0], &pictures[2] });
    EXPECT_EQ(b.budget.count(), 4u);
    b.frame(0.04, { &pictures[2] });
    EXPECT_FALSE(pictures[3]);
    EXPECT_FALSE(pictures[1]);
    EXPECT_TRUE(pictures[0]);
    EXPECT_TRUE(pictures[2]);
    EXPECT_EQ(b.budget.bytes(), 2 * kBytes);
}

TEST(PictureBudget, APictureIsCountedWhileItHoldsASurface)
{
    Budget b({ .capBytes = 1000 * kBytes, .idleSeconds = 1000 });
    b.frame(0, {});
    KeptPicture first = b.budget.keep(surface(16));
    KeptPicture second = b.budget.keep(surface(32));
    EXPECT_EQ(first.bytes(), kBytes);
    EXPECT_EQ(b.budget.bytes(), 5 * kBytes);
    // Moved, it is counted once, and keeps its place in the order.
    KeptPicture moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(b.budget.count(), 2u);
    // Replaced, the old surface stops counting.
    second = b.budget.keep(surface(16));
    EXPECT_EQ(b.budget.bytes(), 2 * kBytes);
    {
        KeptPicture gone = b.budget.keep(surface(16));
        EXPECT_EQ(b.budget.bytes(), 3 * kBytes);
    }
    EXPECT_EQ(b.budget.bytes(), 2 * kBytes);
    moved.reset();
    EXPECT_EQ(b.budget.bytes(), kBytes);
    EXPECT_EQ(b.budget.count(), 1u);
    // An empty handle costs nothing.
    KeptPicture none = b.budget.keep({});
    EXPECT_FALSE(none);
    EXPECT_EQ(b.budget.count(), 1u);
}

TEST(PictureBudget, APictureMayOutliveItsBudget)
{
    KeptPicture survivor;
    {
        PictureBudget budget({ .capBytes = 1000 * kBytes, .idleSeconds = 1000 });
        survivor = budget.keep(surface(16));
    }
    EXPECT_TRUE(survivor);
    survivor.markDrawn();
    survivor.reset();
    EXPECT_FALSE(survivor);
}

} // namespace

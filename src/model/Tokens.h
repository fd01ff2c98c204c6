#pragma once

#include "core/Color.h"
#include "core/Geometry.h"
#include "model/NowCatalog.h"

#include <array>
#include <cstdint>

namespace vidar {

// The design values the views share: colours, sizes, radii, shadows, durations and motion
// amounts, in ten groups, and the width arithmetic of the shelf (Layout). Lengths are points,
// durations seconds, alphas fractions. Numbers are compile-time constants; each colour is made
// once, on first use (thread-safe), and the same object is returned afterwards. Colours written
// as hex are sRGB made with core::Color::fromHex (bits above the lowest 24 ignored).
struct Tokens {
    Tokens() = delete;

    // A drop shadow: offset (y up), blur radius, opacity.
    struct ShadowSpec {
        core::Size offset;
        double radius;
        float opacity;

        bool operator==(const ShadowSpec&) const = default;
    };

    struct Card {
        static constexpr core::Size size { 92, 112 };
        static constexpr double cornerRadius = 24;
        static constexpr double gap = 6;
        static constexpr int64_t count = 5;
        // The y of the card row.
        static constexpr double rowY = 142;
        static constexpr double frameWidth = 2;
        // The dark gradient behind the studio, together and unread cards, top and bottom.
        static const core::Color& gradientTop();
        static const core::Color& gradientBottom();
        // The card frame's stroke and the thin card outline.
        static const core::Color& frame();
        static const core::Color& hairline();
    };

    struct Shadow {
        static constexpr ShadowSpec far { { 0, -8 }, 12, 0.32f };
        static constexpr ShadowSpec near { { 0, -2 }, 3, 0.22f };
    };

    struct Panel {
        static constexpr core::Size size { 992, 420 };
        static constexpr double screenMargin = 16;
        static constexpr double capWithoutScreen = 868;
    };

    // The shelf's widths for a number of friend slots.
    struct Layout {
        static constexpr double leftMargin = 78;
        static constexpr double rightMargin = 78;
        static constexpr double sideMargin = 38;
        static constexpr double glowRoom = 40;
        static constexpr double feedGap = 8;
        static constexpr double singleW = 92;
        static constexpr double pairW = 150;
        static constexpr double pairCompactW = 92;
        static constexpr int64_t roomCap = 5;
        // Indexed by the number of room members, 0 to 5.
        static constexpr std::array<double, 6> roomW { 150, 150, 150, 186, 214, 238 };
        static constexpr std::array<double, 6> roomHeadScale { 0.86, 0.86, 0.86, 0.8, 0.74, 0.68 };
        static constexpr double newW = 92;
        static constexpr double unreadW = 92;
        static constexpr double unreadPillW = 44;
        static constexpr double studioW = 92;
        static constexpr double consoleW = 36;
        static constexpr double placeholderW = 156;
        static constexpr double maxContent = 900;

        explicit constexpr Layout(int64_t cardCount)
            : cardCount(cardCount)
        {
        }

        // The feed of the cards, 92 wide with 8-point gaps, never narrower than the placeholder.
        double feedMaxWidth() const;
        double feedX() const { return leftMargin; }
        double studioX() const { return feedMaxWidth() + leftMargin + feedGap; }
        // The width the shelf's content may take: the feed with the studio, console and unread
        // strip beside it, capped at maxContent unless the feed itself needs more.
        double contentBudget() const;
        core::Size panelSize() const
        {
            return { contentBudget() + leftMargin + rightMargin, Panel::size.height };
        }
        // The width of a room slot for a number of members, below 0 counted as 0, above 5 as 5.
        static double roomWidth(int64_t members);

        int64_t cardCount;
    };

    // Colours of small controls and accents.
    struct Chrome {
        static const core::Color& cellFill();
        static const core::Color& cellFillHover();
        static const core::Color& cellFillPress();
        static const core::Color& glyphIdle();
        static const core::Color& glyphHover();
        static const core::Color& border();
        static const core::Color& receiveSweep();
        static const core::Color& unreadWarm();
        static const core::Color& unreadAmber();
    };

    // Presence dot and ring colours.
    struct Availability {
        static const core::Color& open();
        static const core::Color& slow();
        static const core::Color& silent();
        static const core::Color& away();
        static const core::Color& color(NowCatalog::AvailabilityFamily);
    };

    struct Together {
        static const core::Color& hearth();
    };

    struct Backdrop {
        static const core::Color& color();
    };

    // The golden halo of a friend who just appeared.
    struct Glow {
        static const core::Color& golden();
        static constexpr float goldenAlphaLow = 0.3f;
        static constexpr float goldenAlphaHigh = 0.55f;
        static constexpr double goldenPeriod = 3.8;
        static constexpr double goldenRadius = 9;
        static constexpr double goldenWindow = 105;
        static constexpr double goldenDawn = 2.5;
        static constexpr double goldenFadeOut = 4;
    };

    struct Motion {
        static constexpr double breathPeriod = 4;
        static constexpr double breathAmplitude = 0.012;
        static constexpr double hoverLift = 1.6;
        static constexpr double hoverSpread = 30;
        static constexpr double pressScale = 0.03;
        static constexpr double chipShowDelay = 0.12;
    };
};

} // namespace vidar

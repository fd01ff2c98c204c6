#pragma once

#include "kit/AttributedText.h"
#include "kit/Font.h"
#include "kit/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Layer;
}

namespace vidar {

// The text side of the chat pills stacked above a card and above the together card: the pill's font
// and colour, how a line is measured, when it wraps to two lines, how a longer text is cut with an
// ellipsis, how the text is drawn, and which messages of a chat fit into the room above the cards.
// Static helpers only; main thread only (the font is made once on first use).
struct ChatPill {
    ChatPill() = delete;

    // The widest text area of a pill, the widest pill, the pill's side padding (both sides together)
    // and the height of a one-line pill.
    static constexpr double maxTextWidth = 146;
    static constexpr double maxWidth = 168;
    static constexpr double horizontalPadding = 22;
    static constexpr double oneLineHeight = 24;

    static const kit::Font& font();
    // One line of the pill's font, rounded up.
    static double lineHeight();

    // The text in the pill's font and colour, centred; wrapped at words, or kept on one line.
    static kit::AttributedText attributed(std::string_view text);
    // The pill for the text: as wide as its line plus padding, at most `widest` (168 unless a
    // neighbouring note leaves less); two lines high (`widest` wide) when it is wider than the text
    // area and wraps.
    static kit::Size size(std::string_view text, double widest = maxWidth);
    // The text cut to at most two lines of a pill `widest` wide: the longest prefix of whole characters
    // that fits with "…" after it, without white space before the ellipsis.
    static std::string fitted(std::string_view text, double widest = maxWidth);
    // A layer of the pill's size holding the fitted text, drawn once for `scale`, centred vertically.
    static std::shared_ptr<kit::Layer> textLayer(std::string_view text, kit::Size size, double scale);

    // How many of the newest of these pill heights fit into `room` above the cards: the stack's base
    // of 6, then each pill and a 3-point gap; the newest always fits. None: all of them.
    static size_t visibleCount(const std::vector<double>& heightsOldestFirst, std::optional<double> room);

    // The newest messages that fit into `room` as pills at most `widest` wide, oldest first. `Message`
    // has a `text`.
    template <class Message>
    static std::vector<Message> visibleChatSuffix(
        const std::vector<Message>& chat, std::optional<double> room, double widest = maxWidth)
    {
        if (!room || chat.empty())
            return chat;
        std::vector<double> heights;
        heights.reserve(chat.size());
        for (const auto& message : chat)
            heights.push_back(size(message.text, widest).height);
        size_t count = visibleCount(heights, room);
        return { chat.end() - static_cast<std::ptrdiff_t>(count), chat.end() };
    }

    // Measures used by the helpers above, exposed for their tests: the width of the text on one line
    // (rounded up), the height it takes wrapped in the text area of a pill `widest` wide, and its number
    // of wrapped lines there.
    static double singleLineWidth(std::string_view text);
    static double wrappedHeight(std::string_view text, double widest = maxWidth);
    static int wrappedLineCount(std::string_view text, double widest = maxWidth);
};

} // namespace vidar

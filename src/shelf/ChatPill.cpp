/*
 * Measures, shortens and draws the text of a chat pill. size() chooses a one-line or two-line box,
 * fitted() cuts a text to what two wrapped lines hold, and textLayer() draws the cut text into an
 * image at the size it is given. Measuring and drawing share the same font and style helpers, so
 * that lines break where they were counted. visibleCount() works on heights alone and decides how
 * many pills of a stack are kept.
 */
#include "shelf/ChatPill.h"

#include "core/Unicode.h"
#include "kit/Color.h"
#include "kit/FontMetrics.h"
#include "kit/Image.h"
#include "kit/Layer.h"
#include "kit/TextStyle.h"

#include <cmath>

namespace vidar {

namespace {
const std::string kEllipsis = "…";
// The stack's base under the lowest pill and the gap between pills.
constexpr double kStackBase = 6;
constexpr double kPillGap = 3;

const kit::Color& textColor()
{
    static const kit::Color color = kit::Color::fromRGB255(27, 27, 33);
    return color;
}

// Wrapped text asks for no truncation, because fitted() has already cut it and added the ellipsis;
// the unwrapped style serves to measure the natural width.
kit::TextStyle style(bool wrapping)
{
    return {
        .font = ChatPill::font(),
        .alignment = kit::TextAlignment::center,
        .wrapped = wrapping,
        .truncation = wrapping ? kit::TruncationMode::none : kit::TruncationMode::end,
        .maximumLines = 0,
    };
}

// The text without trailing white space; a sentinel in front keeps its leading space.
std::string trimmedTrailing(std::string_view text)
{
    // Appended, not "x" + string: GCC 12 warns falsely (-Wrestrict) on that form at -O2.
    std::string guarded = "x";
    guarded += text;
    std::string trimmed = core::trimWhitespaceAndNewlines(guarded);
    // The sentinel is not white space, so it survives the trim and there is always a first
    // character to drop, even when the text was only spaces.
    return trimmed.substr(1);
}
} // namespace

const kit::Font& ChatPill::font()
{
    static const kit::Font font = kit::Font::system(11, kit::FontWeight::medium);
    return font;
}

double ChatPill::lineHeight()
{
    return std::ceil(kit::fontMetrics(font()).lineHeight());
}

kit::AttributedText ChatPill::attributed(std::string_view text)
{
    return kit::AttributedText {}.append(std::string(text), font(), textColor());
}

double ChatPill::singleLineWidth(std::string_view text)
{
    return std::ceil(kit::measureAttributedText(attributed(text), style(false)).width);
}

double ChatPill::wrappedHeight(std::string_view text, double widest)
{
    // The widest value is that of the whole pill, so the padding comes off before the text is
    // wrapped.
    return kit::measureAttributedText(attributed(text), style(true), widest - horizontalPadding).height;
}

int ChatPill::wrappedLineCount(std::string_view text, double widest)
{
    // Rounding absorbs the gap between the measured height and multiples of the rounded-up line
    // height: at a line height of 14, a measured 27.2 is 1.94 lines and counts as 2.
    return static_cast<int>(std::round(wrappedHeight(text, widest) / lineHeight()));
}

kit::Size ChatPill::size(std::string_view text, double widest)
{
    double width = singleLineWidth(text);
    // Both tests are needed: the single-line width is rounded up, so it can exceed the room by a
    // fraction while the text still wraps to one line. A longer text gets no third line here, as
    // fitted() cuts it to two.
    if (width > widest - horizontalPadding && wrappedLineCount(text, widest) >= 2)
        return { widest, lineHeight() + oneLineHeight };
    return { std::min(width + horizontalPadding, widest), oneLineHeight };
}

std::string ChatPill::fitted(std::string_view text, double widest)
{
    // The half point allows for fractions in the measured height, so that two full lines are not
    // taken for three.
    double limit = 2 * lineHeight() + 0.5;
    if (wrappedHeight(text, widest) <= limit)
        return std::string(text);
    auto fits = [&](size_t count) {
        // Measured with the ellipsis in place, since it can itself push the last word onto another
        // line. Counting graphemes keeps a cut from splitting an emoji or an accented letter.
        return wrappedHeight(core::graphemePrefix(text, count) + kEllipsis, widest) <= limit;
    };
    size_t lo = 0;
    size_t hi = core::graphemeCount(text);
    while (lo < hi) {
        // Rounded up so that the search ends: with lo 4 and hi 5, mid is 5, while rounding down
        // would give 4 and could leave lo there forever. A count of 0 is accepted untested.
        size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    // Trimmed so that the ellipsis follows the last word directly; when nothing is left, it stands
    // alone.
    std::string kept = trimmedTrailing(core::graphemePrefix(text, lo));
    return kept.empty() ? kEllipsis : kept + kEllipsis;
}

std::shared_ptr<kit::Layer> ChatPill::textLayer(std::string_view text, kit::Size size, double scale)
{
    // The pill's own width is the widest it could be: a narrowed pill wraps and cuts at its width.
    const double widest = std::max(size.width, horizontalPadding + 1);
    std::string shown = fitted(text, widest);
    int lines = 1;
    if (singleLineWidth(shown) > widest - horizontalPadding) {
        int wrapped = wrappedLineCount(shown, widest);
        // Held between 1 and 2, so the image has room for at least one line and at most two.
        lines = wrapped >= 1 ? std::min(wrapped, 2) : 1;
    }
    double textHeight = lineHeight() * lines;
    kit::Size textSize { size.width - horizontalPadding, textHeight };

    auto pill = kit::Layer::create();
    pill->setFrame({ { 0, 0 }, size });
    // The text is drawn once into an image; no live text layer stays behind per pill.
    auto textImage = kit::Layer::create();
    textImage->setFrame(
        { horizontalPadding / 2, (size.height - textHeight) / 2, textSize.width, textSize.height });
    textImage->setContents(std::make_shared<const kit::Image>(
        kit::drawAttributedText(attributed(shown), style(true), textColor(), std::nullopt, textSize, scale)));
    // Matches the scale the image was drawn at, so that its pixels cover the layer's points
    // exactly.
    textImage->setContentsScale(scale);
    pill->addSublayer(textImage);
    return pill;
}

size_t ChatPill::visibleCount(const std::vector<double>& heightsOldestFirst, std::optional<double> room)
{
    if (!room)
        return heightsOldestFirst.size();
    double used = kStackBase;
    size_t kept = 0;
    for (auto it = heightsOldestFirst.rbegin(); it != heightsOldestFirst.rend(); ++it) {
        used += *it;
        // The newest pill is kept without a check, even if it is taller than the room, so only an
        // empty list gives 0. Three heights of 20 in a room of 50 use 26, then 49, then 72, which
        // is too much: two are kept.
        if (kept > 0) {
            used += kPillGap;
            if (used > *room)
                break;
        }
        ++kept;
    }
    return kept;
}

} // namespace vidar

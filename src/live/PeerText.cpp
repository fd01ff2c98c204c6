#include "live/PeerText.h"

#include "model/TextClamp.h"

namespace vidar {

bool PeerText::clamp(std::string& text, int limit)
{
    // A scalar takes at most four bytes: a text this short is within the limit whatever it holds.
    if (text.size() <= static_cast<size_t>(limit))
        return false;
    // Only the start matters, and a huge text is not walked whole: the first limit + 1 scalars already
    // decide the cut, and they lie within (limit + 1) × 4 bytes. The prefix ends at a character boundary.
    std::string_view start(text);
    size_t end = std::min(text.size(), (static_cast<size_t>(limit) + 1) * 4);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    start = start.substr(0, end);
    std::string clamped = TextClamp::toScalars(start, limit);
    if (clamped.size() == text.size())
        return false;
    text = std::move(clamped);
    return true;
}

} // namespace vidar

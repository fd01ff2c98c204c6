/*
 * Decodes UTF-8 into an ICU string, lower-cases it there and encodes the result back to UTF-8.
 */
#include "net/Unicode.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vidar {

std::string unicodeLowercased(std::string_view text)
{
    auto unicode
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps out Turkish rules, so "I" becomes "i" everywhere.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace vidar

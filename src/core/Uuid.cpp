/*
 * Converts identifiers between their 16 bytes and the hyphenated text form, and makes random ones;
 * both letter cases share one formatter that differs only in its digit table.
 */
#include "core/Uuid.h"

#include "core/PercentEncoding.h"

#include <boost/uuid/random_generator.hpp>

namespace core {

namespace {

std::string format(const Uuid& uuid, const char* digits)
{
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < uuid.size(); ++i) {
        // Two digits per byte put the hyphens at text positions 8, 13, 18 and 23, the same ones
        // parseUuid checks.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[uuid.data[i] >> 4];
        text += digits[uuid.data[i] & 0x0F];
    }
    return text;
}

} // namespace

Uuid randomUuid()
{
    thread_local boost::uuids::random_generator generator;
    return generator();
}

std::string uppercaseString(const Uuid& uuid)
{
    return format(uuid, "0123456789ABCDEF");
}

std::string lowercaseString(const Uuid& uuid)
{
    return format(uuid, "0123456789abcdef");
}

std::optional<Uuid> parseUuid(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid uuid {};
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        // Each group has an even number of digits, so a pair never straddles a hyphen, and the
        // last pair starts at 34, keeping i + 1 in range.
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.data[byte++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    return uuid;
}

} // namespace core

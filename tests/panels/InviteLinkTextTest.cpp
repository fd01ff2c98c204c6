#include "panels/InviteLinkText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vidar::InviteLinkText::code;
using vidar::InviteLinkText::codeFromTyped;
using vidar::InviteLinkText::isCode;
using vidar::InviteLinkText::share;

TEST(InviteLinkText, ACodeIsSixCharactersOfTheAlphabetCaseKept)
{
    EXPECT_TRUE(isCode("Ab3dEf"));
    EXPECT_TRUE(isCode("AB3DEF"));
    for (const char* refused : { "Ab3dE", "Ab3dEfg", "Ab0dEf", "Ab1dEf", "AbIdEf", "AbOdEf", "Abldef",
             "Abodef", "Ab dEf", "Ab3dé", "" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(isCode(refused));
    }
}

// One table for both readings: what an opened link gives (`link`) and what the same text gives when a
// person types or pastes it into a code field (`typed`).
TEST(InviteLinkText, CodesFromOpenedLinksAndTypedText)
{
    const std::optional<std::string> none;
    struct Case {
        std::string text;
        std::optional<std::string> link;
        std::optional<std::string> typed;
    };
    const Case cases[] = {
        // Bare codes: no link, but typed they are codes, trimmed and with their case.
        { "Ab3dEf", none, "Ab3dEf" },
        { "  Ab3dEf\n", none, "Ab3dEf" },
        { "\u00A0Ab3dEf\u2003", none, "Ab3dEf" },
        { "AB3DEF", none, "AB3DEF" },
        { "ab3def", none, "ab3def" },
        { "Ab3dE0", none, none },
        { "Ab3dE1", none, none },
        { "Ab3dEI", none, none },
        { "Ab3dEO", none, none },
        { "Ab3dEl", none, none },
        { "Ab3dEo", none, none },
        { "Ab3dE", none, none },
        { "Ab3dEf7", none, none },
        { "", none, none },
        { "   \n\t", none, none },
        // Separators typed inside a code; other white space inside stays and spoils it.
        { "Ab3 dEf", none, "Ab3dEf" },
        { "Ab3-dEf", none, "Ab3dEf" },
        { "Ab3\u00A0dEf", none, none },
        { "Ab3\tdEf", none, none },
        { "Ab3dE\u0301f", none, none },
        // The program's own links.
        { "vidar://join/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "vidar://Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "VIDAR://JOIN/Ab3dEf/more?x=1#y", "Ab3dEf", "Ab3dEf" },
        { "vidar:join/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "vidar://join/Ab3dEf7", none, none },
        { "vidar://join/", none, none },
        // Web links on the invitation host and below it, whatever the case of scheme, host and "join".
        { "https://vidar.app/join/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "HTTP://Invite.VIDAR.app/Join/Ab3dEf?ref=mail#top", "Ab3dEf", "Ab3dEf" },
        { "https://VIDAR.APP/JOIN/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "https://vidar.app:8443/join/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "https://someone@vidar.app/join/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        { "https://vidar.app/Ab3dEf", "Ab3dEf", "Ab3dEf" },
        // Hostile hosts: a look-alike, userinfo that names the host, a port, backslashes, IDN. A link
        // gives nothing; typed, the loose reading still takes a last piece that is a code.
        { "https://evilvidar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://user@evilvidar.app:8443/join/Ab3dEf", none, "Ab3dEf" },
        { "https://vidar.app@evil.example/join/Ab3dEf", none, "Ab3dEf" },
        { "https://vidar.app.evil.example/join/Ab3dEf", none, "Ab3dEf" },
        { "https://evil.example:443/vidar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://evil.example\\@vidar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://vidar.app\\.evil.example/join/Ab3dEf", none, "Ab3dEf" },
        { "https://evil.example%2F.vidar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://EVILVIDAR.APP/join/Ab3dEf", none, "Ab3dEf" },
        { "https://vіdar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://xn--vdar-5ve.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://[::1]/join/Ab3dEf", none, "Ab3dEf" },
        { "https://.vidar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "https://example.com/join/Ab3dEf?x=1", none, none },
        // Only the first piece after "join" counts in a link.
        { "https://vidar.app/invites/Ab3dEf", none, "Ab3dEf" },
        { "https://vidar.app/join", none, none },
        { "https://vidar.app/join/Ab3dE0", none, none },
        { "ftp://vidar.app/join/Ab3dEf", none, "Ab3dEf" },
        // Without a scheme it is no link: the loose reading takes the last piece.
        { "vidar.app/join/Ab3dEf", none, "Ab3dEf" },
        { "vidar.app/join/Ab3-dEf/", none, "Ab3dEf" },
        // Percent-encoding: decoded before the pieces are cut, and the decoded text must be UTF-8.
        { "https://vidar.app/join/%41b3dEf", "Ab3dEf", "Ab3dEf" },
        { "vidar://join%2FAb3dEf", none, none },
        { "vidar://x/join%2FAb3dEf", none, none },
        { "vidar://join/%2FAb3dEf", "Ab3dEf", "Ab3dEf" },
        { "vidar://join/%20Ab3dEf%0A", "Ab3dEf", "Ab3dEf" },
        { "vidar://join/Ab%0AdEf", none, none },
        { "vidar://join/Ab3dEf/%FF", none, none },
        { "vidar://join/Ab3dEf/%C3%28", none, none },
        { "vidar://join/Ab3dE%CC%81f", none, none },
        { "vidar://join/%E2%80%8BAb3dEf", none, none },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(code(c.text), c.link);
        EXPECT_EQ(codeFromTyped(c.text), c.typed);
    }
}

TEST(InviteLinkText, InvalidUtf8AndOverLongInputGiveNothing)
{
    // Raw bytes that are no UTF-8, around a code and as a whole.
    EXPECT_EQ(codeFromTyped(std::string("Ab3dEf\xFF")), std::nullopt);
    EXPECT_EQ(codeFromTyped(std::string("\xC3\x28 Ab3dEf")), std::nullopt);
    EXPECT_EQ(code(std::string("vidar://join/Ab3dEf\xFF")), std::nullopt);

    // 2 KB is the bound: a link or typed text just within it still gives its code, one byte more none.
    const std::string link = "https://vidar.app/join/Ab3dEf?pad=";
    const std::string fits = link + std::string(2048 - link.size(), 'x');
    ASSERT_EQ(fits.size(), 2048u);
    EXPECT_EQ(code(fits), "Ab3dEf");
    EXPECT_EQ(codeFromTyped(fits), "Ab3dEf");
    EXPECT_EQ(code(fits + "x"), std::nullopt);
    EXPECT_EQ(codeFromTyped(fits + "x"), std::nullopt);
    const std::string spaced = std::string(2042, ' ') + "Ab3dEf";
    EXPECT_EQ(codeFromTyped(spaced), "Ab3dEf");
    EXPECT_EQ(codeFromTyped(" " + spaced), std::nullopt);
    EXPECT_EQ(code(std::string(100'000, '/') + "Ab3dEf"), std::nullopt);
}

TEST(InviteLinkText, TheShareMessage)
{
    EXPECT_EQ(share("https://vidar.app/join/Ab3dEf", "Ab3dEf", "Оля"),
        "Оля зовёт в VidaR — друзья живут прямо на рабочем столе.\n"
        "\n"
        "1. Скачай: https://vidar.app\n"
        "2. Открой https://vidar.app/join/Ab3dEf — или введи код в приложении: Ab3dEf");
    EXPECT_EQ(share("https://vidar.app/join/Ab3dEf", "Ab3dEf", std::nullopt),
        "Тебя зовут в VidaR — друзья живут прямо на рабочем столе.\n"
        "\n"
        "1. Скачай: https://vidar.app\n"
        "2. Открой https://vidar.app/join/Ab3dEf — или введи код в приложении: Ab3dEf");
    // A present name is used as it is, even an empty one; only an absent name is anonymous.
    EXPECT_TRUE(share("u", "c", "").starts_with(" зовёт в VidaR"));
    EXPECT_FALSE(share("u", "c", std::nullopt).ends_with("\n"));
}

} // namespace

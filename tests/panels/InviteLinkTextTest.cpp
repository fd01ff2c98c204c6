#include "panels/InviteLinkText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vidar::InviteLinkText::code;
using vidar::InviteLinkText::isCode;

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

TEST(InviteLinkText, TheCodeOfAnOpenedLink)
{
    struct Case {
        const char* url;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        { "vidar://join/Ab3dEf", "Ab3dEf" },
        { "vidar://Ab3dEf", "Ab3dEf" },
        { "VIDAR://JOIN/Ab3dEf/more?x=1#y", "Ab3dEf" },
        { "https://vidar.app/join/Ab3dEf", "Ab3dEf" },
        { "HTTP://Invite.VIDAR.app/Join/Ab3dEf?ref=mail#top", "Ab3dEf" },
        { "https://vidar.app/join/%41b3dEf", "Ab3dEf" },
        { "https://example.com/join/Ab3dEf", std::nullopt },
        { "https://vidar.app/invites/Ab3dEf", std::nullopt },
        { "https://vidar.app/join/Ab3dE0", std::nullopt },
        { "https://vidar.app/join", std::nullopt },
        { "vidar://join/Ab3dEf7", std::nullopt },
        { "ftp://vidar.app/join/Ab3dEf", std::nullopt },
        { "vidar://join/Ab%0AdEf", std::nullopt },
        { "not a link", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(code(c.url), c.code);
    }
}

} // namespace

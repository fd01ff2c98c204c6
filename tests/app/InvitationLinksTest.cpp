#include "app/InvitationLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vidar::InvitationLinks;

class InvitationLinksTest : public ::testing::Test {
protected:
    InvitationLinks links { InvitationLinks::Dependencies {
        .log = [this](const std::string& line) { lines.push_back(line); },
        .hasLive = [this] { return hasLive; },
        .preview = [this](const std::string& code) { previews.push_back(code); },
    } };
    std::vector<std::string> lines;
    std::vector<std::string> previews;
    bool hasLive { true };
};

TEST_F(InvitationLinksTest, ALinkBeforeReadyIsKeptAndPreviewedOnceWhenTheLiveSideIsReady)
{
    links.handleURL("vidar://join/Ab3dEf");
    links.handleURL("https://vidar.app/join/Zz9xYw");
    EXPECT_EQ(lines,
        (std::vector<std::string> {
            "[invite] ссылка: vidar://join/***", "[invite] ссылка: https://vidar.app/join/***" }));
    EXPECT_TRUE(previews.empty());
    // The second link wins.
    EXPECT_EQ(links.pendingInviteCode(), "Zz9xYw");

    links.setLiveReady();
    links.flushPendingInvite();
    links.flushPendingInvite();
    EXPECT_EQ(previews, (std::vector<std::string> { "Zz9xYw" }));
    EXPECT_EQ(links.pendingInviteCode(), std::nullopt);

    // Once ready, a link is previewed at once.
    links.handleURL("vidar://Ab3dEf");
    EXPECT_EQ(previews, (std::vector<std::string> { "Zz9xYw", "Ab3dEf" }));
}

TEST_F(InvitationLinksTest, WithoutALiveAdapterTheCodeStaysKept)
{
    hasLive = false;
    links.setLiveReady();
    links.handleURL("vidar://join/Ab3dEf");
    links.flushPendingInvite();
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(links.pendingInviteCode(), "Ab3dEf");
}

TEST_F(InvitationLinksTest, ALinkWithoutACodeOrATypedNonCodeIsIgnoredWithoutAWord)
{
    for (const char* url :
        { "vidar://join/", "https://example.com/join/Ab3dEf", "vidar://join/Ab3dE0", "nothing" }) {
        SCOPED_TRACE(url);
        links.handleURL(url);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(links.rememberInviteCode("Ab3dE"));
    EXPECT_FALSE(links.rememberInviteCode("Ab3dE\n"));
    links.applyInviteCode("$(rm)");
    EXPECT_EQ(links.pendingInviteCode(), std::nullopt);

    EXPECT_TRUE(links.rememberInviteCode("Ab3dEf"));
    EXPECT_EQ(links.pendingInviteCode(), "Ab3dEf");
}

TEST(InvitationLinksLine, ControlCharactersAreEscapedAndTheCodeIsMaskedWhereverItStands)
{
    EXPECT_EQ(
        InvitationLinks::linkLine("vidar://join/Ab3dEf", "Ab3dEf"), "[invite] ссылка: vidar://join/***");
    EXPECT_EQ(InvitationLinks::linkLine("vidar://Ab3dEf?from=Ab3dEf#x", "Ab3dEf"),
        "[invite] ссылка: vidar://***?***#x");
    EXPECT_EQ(InvitationLinks::linkLine("https://vidar.app/join/%41b3dEf", "Ab3dEf"),
        "[invite] ссылка: https://vidar.app/join/***");
    EXPECT_EQ(InvitationLinks::linkLine("vidar://join/Ab3dEf/\x1b[2J\n", "Ab3dEf"),
        "[invite] ссылка: vidar://join/***/\\x1B[2J\\x0A");
    // Whatever stands before the host goes, a password above all.
    EXPECT_EQ(InvitationLinks::linkLine("https://anna:hunter2@vidar.app/join/Ab3dEf", "Ab3dEf"),
        "[invite] ссылка: https://vidar.app/join/***");
    EXPECT_EQ(InvitationLinks::linkLine("vidar://anna:hunter2@join/Ab3dEf", "Ab3dEf"),
        "[invite] ссылка: vidar://join/***");
}

TEST(InvitationLinksLine, NoCodeShowsThroughAnEscapeALongLinkIsCutAndBadBytesAreEscaped)
{
    struct Case {
        const char* name;
        std::string url;
        std::string line;
    };
    const std::string longTail(120'000, 'q');
    const Case cases[] = {
        // "%4A" decodes to "J", so the decoded part holds "JBCdef", while the code stands there as written.
        { "the code after an escape", "vidar://join/ABCdef?x=%4ABCdef",
            "[invite] ссылка: vidar://join/***?***" },
        { "the code escaped", "vidar://join/ABCdef?x=%41BCdef&y=1",
            "[invite] ссылка: vidar://join/***?***&y=1" },
        { "a link of 120,000 characters", "vidar://join/ABCdef?x=" + longTail,
            "[invite] ссылка: vidar://join/***?x=" + std::string(InvitationLinks::kShownLinkBytes - 19, 'q')
                + "… (" + std::to_string(120'022) + " байт)" },
        { "bytes that are not UTF-8", "vidar://join/ABCdef?n=\xD0\xB0\xFF\xD0",
            "[invite] ссылка: vidar://join/***?n=а\\xFF\\xD0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = InvitationLinks::linkLine(c.url, "ABCdef");
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.find("BCdef"), std::string::npos);
    }
    // A cut never splits a character.
    // The cut falls after the first byte of the second "ж".
    const std::string cyrillic = "vidar://join/ABCdef?n=" + std::string(178, 'x') + "жжжж";
    const auto cut = InvitationLinks::linkLine(cyrillic, "ABCdef");
    EXPECT_NE(cut.find("xж… ("), std::string::npos) << cut;
}

TEST(InvitationLinksLine, ALinkThatIsNotUtf8IsDroppedWithALine)
{
    std::vector<std::string> lines;
    const auto readable = InvitationLinks::readableLinks(
        { "vidar://join/Ab3dEf", "vidar://join/Ab3dEf\xFF", "https://vidar.app/join/Ab3dEf?n=ж" },
        [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(
        readable, (std::vector<std::string> { "vidar://join/Ab3dEf", "https://vidar.app/join/Ab3dEf?n=ж" }));
    EXPECT_EQ(
        lines, std::vector<std::string> { "[invite] ссылка не читается: в ней байты не в UTF-8 (20 байт)" });
}

} // namespace

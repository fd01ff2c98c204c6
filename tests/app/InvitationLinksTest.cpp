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
}

} // namespace

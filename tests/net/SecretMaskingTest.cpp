#include "net/SecretMasking.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vidar::maskSecrets;

TEST(SecretMasking, MasksValuesOfSecretKeysAndTokenShapedWordsOnly)
{
    struct Case {
        std::string in, out;
    };
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl";
    const Case cases[] = {
        { R"({"t":"error","d":{"code":"rate_limited","message":"slow down"}})",
            R"({"t":"error","d":{"code":"rate_limited","message":"slow down"}})" },
        { R"({"accessToken":"at-1","refresh_token" : "rt-1"})",
            R"({"accessToken":"***","refresh_token" : "***"})" },
        { R"({"Password":"p\"q","client_secret":"a b","access":"x","Authorization":"Bearer y"})",
            R"({"Password":"***","client_secret":"***","access":"***","Authorization":"***"})" },
        // Only string values are secrets; a key's name inside a value is just text.
        { R"({"tokenCount":5,"note":"password"})", R"({"tokenCount":5,"note":"password"})" },
        { "Bearer " + jwt + " expired", "Bearer *** expired" },
        { "refresh rt_7Qm2Xk9pL4vN8sT1wZ6yB3cF5hJ0dG refused", "refresh *** refused" },
        // Identifiers and long words stay readable.
        { "room 0b7c0d1e-aaaa-4bbb-8ccc-123456789abc: authentication_required_for_this_operation",
            "room 0b7c0d1e-aaaa-4bbb-8ccc-123456789abc: authentication_required_for_this_operation" },
        { R"({"d":{"hint":")" + jwt + R"("}})", R"({"d":{"hint":"***"}})" },
        // Unfinished text is masked as far as it goes.
        { R"({"secret":"abc)", R"({"secret":"***")" },
        { R"({"token)", R"({"token)" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(maskSecrets(c.in), c.out);
    }
}

} // namespace

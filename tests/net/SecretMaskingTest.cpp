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
        // A key's name inside a value is just text.
        { R"({"count":5,"note":"password"})", R"({"count":5,"note":"password"})" },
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

TEST(SecretMasking, MasksBySecretKeysWhateverTheValueAndHoweverTheKeyIsWritten)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        // Any type of value under a secret's name.
        { R"({"accessToken":["at-1","at-2"],"code":"x"})", R"({"accessToken":"***","code":"x"})" },
        { R"({"refresh": {"value": "rt-1", "n": [1, {"k": "]"}]}, "code": "x"})",
            R"({"refresh": "***", "code": "x"})" },
        { R"({"password":12345,"secret":true,"tokenCount":5})",
            R"({"password":"***","secret":"***","tokenCount":"***"})" },
        { R"({"d":{"access":null}})", R"({"d":{"access":"***"}})" },
        { R"({"secret":[1, [2)", R"({"secret":"***")" },
        // Escaped names.
        { R"({"acc\u0065ss":"x1","pass\u0077ord":"x2","\u0074oken":"x3"})",
            R"({"acc\u0065ss":"***","pass\u0077ord":"***","\u0074oken":"***"})" },
        // Names not yet known.
        { R"({"pass":"hunter2","credentials":{"user":"u","pw":"p"}})",
            R"({"pass":"***","credentials":"***"})" },
        // Outside JSON.
        { "denied: access=abc123&user=me", "denied: access=***&user=me" },
        { "retry with refresh_token=rt-9; then", "retry with refresh_token=***; then" },
        { "Authorization: Bearer abc.def and more", "Authorization: Bearer *** and more" },
        { R"({"message":"bad password=hunter2 given"})", R"({"message":"bad password=*** given"})" },
        { "access = open, password:  ", "access = open, password:  " },
        { "password", "password" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(maskSecrets(c.in), c.out);
    }
}

} // namespace

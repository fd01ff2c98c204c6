#pragma once

#include <string>
#include <string_view>

namespace vidar {

// The text with every secret it may carry replaced by "***", for a log line: the string value of any member
// whose key names a token, password or secret ("accessToken", "password", "client_secret", "access",
// "refresh", "authorization"), and anywhere else every token-shaped word: a JSON web token (three base64url
// parts, the first starting "eyJ"), or a run of 24 or more token characters mixing letters and digits that is
// not a UUID. Everything else is kept byte for byte, so that the line still shows what went wrong.
std::string maskSecrets(std::string_view text);

} // namespace vidar

#pragma once

#include "model/Date.h"

#include <optional>
#include <string_view>

namespace vidar {

// Times as the server writes them: ISO 8601 internet date-times, with fractional seconds
// ("2025-03-01T12:30:45.120Z") or without ("2025-03-01T12:30:45Z"); none for anything else.
std::optional<Date> parseServerTime(std::string_view text);

} // namespace vidar

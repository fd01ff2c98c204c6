#pragma once

#include <string>
#include <string_view>

namespace vidar {

// How a person's handle is shown: without surrounding white space and with exactly one leading "@",
// however many the source gave it ("@@anya" and "anya" both show as "@anya"); an empty handle stays
// empty.
std::string displayHandle(std::string_view handle);

} // namespace vidar

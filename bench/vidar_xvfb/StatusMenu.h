#pragma once

#include <string>

namespace bench {

// The program's status-item menu as the desktop's tray reaches it: over the session bus at `address`
// (com.canonical.dbusmenu, offered by the application's own connection). Clicks the first top-level
// item whose label is `label`; false with `error` set when the menu or the item cannot be found.
bool clickStatusMenuItem(const std::string& address, const std::string& label, std::string& error);

} // namespace bench

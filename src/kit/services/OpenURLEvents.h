#pragma once

#include <functional>
#include <string>

namespace kit {

// URLs the desktop hands the program to open: a link of the program's own scheme clicked in another
// program, or given to a second launch of it. Delivered on the main thread, exactly as received.
class OpenURLEvents {
public:
    virtual ~OpenURLEvents() = default;

    std::function<void(const std::string& url)> onOpenURL;
};

} // namespace kit

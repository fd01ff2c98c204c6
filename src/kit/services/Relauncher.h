#pragma once

#include <expected>
#include <map>
#include <string>

namespace kit {

// A process environment, name to value.
using Environment = std::map<std::string, std::string>;

// Starts the program afresh as a new process, for a restart after signing out. The caller ends its
// own process right after; the new one does not depend on it. Main thread only.
class Relauncher {
public:
    virtual ~Relauncher() = default;

    // Starts the program's executable without arguments and with exactly `environment`; an error
    // text when it could not be started.
    [[nodiscard]] virtual std::expected<void, std::string> relaunch(const Environment& environment) = 0;
};

} // namespace kit

#pragma once

#include "kit/services/Relauncher.h"

namespace kit {

// Relaunches this very executable (/proc/self/exe, so a build replaced on disk meanwhile does not
// matter) as a process of its own: GLib's spawn lets it go at once (nobody waits for it), closes our
// other descriptors in it and leaves it the standard ones. A program that holds its single-instance
// registration (ApplicationInstance) gives it up first, or the new process would hand itself over to
// this one.
class ProcessRelauncher final : public Relauncher {
public:
    [[nodiscard]] std::expected<void, std::string> relaunch(const Environment& environment) override;

    // This process's environment.
    static Environment currentEnvironment();
};

} // namespace kit

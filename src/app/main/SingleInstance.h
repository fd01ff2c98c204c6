#pragma once

#include "core/LogSink.h"
#include "kit/gtk/ApplicationInstance.h"

#include <memory>
#include <string>
#include <vector>

namespace vidar {

// The program's identifier on the session bus.
inline constexpr const char* kApplicationIdentifier = "org.vidar.Vidar";

// The outcome of claiming the one instance per user.
struct SingleInstance {
    // Another instance runs and has the URLs now: this launch ends.
    bool handedOver { false };
    // This process's registration; none when it runs without one (no bus to register on).
    std::unique_ptr<kit::ApplicationInstance> instance {};
};

// Registers the program on the session bus, or hands `urls` to the instance already there. Without a
// session bus, or when the bus refuses the name, the process runs as the only instance it knows of and
// says so in one line on `log`.
SingleInstance claimSingleInstance(const std::vector<std::string>& urls, const core::LogSink& log);

} // namespace vidar

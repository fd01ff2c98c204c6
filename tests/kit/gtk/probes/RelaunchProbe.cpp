// kit_relaunch_probe [relaunch | relaunch-vidar-only]
//
// A program that relaunches itself, for the tests. With an argument it registers as the instance
// named by VIDAR_PROBE_APP_ID, gives the registration up and relaunches itself: with the whole
// environment less VIDAR_EMAIL and VIDAR_PASSWORD ("relaunch", as outside an application bundle), or
// with only the VIDAR_ variables less those two ("relaunch-vidar-only"); it then waits (at most 10 s)
// until the relaunched process has written its report, so that the two overlap as a real relaunch
// does. Without an argument (the relaunched process) it registers under the same identifier and writes
// to the file VIDAR_PROBE_OUT its argument count, whether it became the instance, and its environment,
// one NAME=value a line, sorted.

#include "core/MainQueue.h"
#include "kit/gtk/ApplicationInstance.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/ProcessRelauncher.h"
#include "support/Patience.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int relaunch(bool vidarOnly)
{
    const std::string applicationId = variable("VIDAR_PROBE_APP_ID");
    const std::filesystem::path out = variable("VIDAR_PROBE_OUT");
    {
        auto registration = kit::ApplicationInstance::registerInstance(applicationId, {});
        if (!registration || registration->role != kit::ApplicationInstance::Role::primary)
            return 4;
        // Given up here, before the relaunch.
    }
    kit::Environment environment;
    for (const auto& [name, value] : kit::ProcessRelauncher::currentEnvironment()) {
        if (vidarOnly && !name.starts_with("VIDAR_"))
            continue;
        environment[name] = value;
    }
    environment.erase("VIDAR_EMAIL");
    environment.erase("VIDAR_PASSWORD");
    kit::ProcessRelauncher relauncher;
    if (auto started = relauncher.relaunch(environment); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 5;
    }
    // The relaunched process reports before this one ends, however busy the machine.
    const auto deadline = std::chrono::steady_clock::now() + test::kPatienceDuration;
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

int report(int argc)
{
    const std::filesystem::path out = variable("VIDAR_PROBE_OUT");
    auto registration = kit::ApplicationInstance::registerInstance(variable("VIDAR_PROBE_APP_ID"), {});
    const char* role = !registration                                    ? "error"
        : registration->role == kit::ApplicationInstance::Role::primary ? "primary"
                                                                        : "handedOver";
    const auto temporary = std::filesystem::path(out.string() + ".part");
    {
        std::ofstream file(temporary);
        file << "arguments=" << argc - 1 << "\n";
        file << "role=" << role << "\n";
        for (const auto& [name, value] : kit::ProcessRelauncher::currentEnvironment())
            file << name << "=" << value << "\n";
    }
    std::filesystem::rename(temporary, out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    int status = 1;
    if (argc > 1 && std::string(argv[1]) == "relaunch")
        status = relaunch(false);
    else if (argc > 1 && std::string(argv[1]) == "relaunch-vidar-only")
        status = relaunch(true);
    else
        status = report(argc);
    core::MainQueue::setMain(nullptr);
    return status;
}

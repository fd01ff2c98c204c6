// app_relaunch_probe [relaunch]
//
// The sign-out's relaunch, for the tests. With the argument it relaunches itself as the program does
// after a sign-out: /proc/self/exe with the relaunch environment made from its own, then waits (at
// most 10 s) until the relaunched process has written its report. Without one (the relaunched
// process) it writes to the file VIDAR_PROBE_OUT its argument count and its environment, one
// NAME=value a line.

#include "app/SignOut.h"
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

std::filesystem::path out()
{
    const char* value = std::getenv("VIDAR_PROBE_OUT");
    return value ? value : "";
}

int relaunch()
{
    kit::ProcessRelauncher relauncher;
    const auto environment
        = vidar::SignOut::relaunchEnvironment(kit::ProcessRelauncher::currentEnvironment());
    if (auto started = relauncher.relaunch(environment); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 5;
    }
    // The relaunched process reports before this one ends, however busy the machine.
    const auto deadline = std::chrono::steady_clock::now() + test::kPatienceDuration;
    while (!std::filesystem::exists(out()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

int report(int argc)
{
    const auto temporary = std::filesystem::path(out().string() + ".part");
    {
        std::ofstream file(temporary);
        file << "arguments=" << argc - 1 << "\n";
        for (const auto& [name, value] : kit::ProcessRelauncher::currentEnvironment())
            file << name << "=" << value << "\n";
    }
    std::filesystem::rename(temporary, out());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "relaunch")
        return relaunch();
    return report(argc);
}

#pragma once

#include "kit/gtk/GlibMainQueue.h"
#include "support/Patience.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

// Runs a program with these arguments and this environment while the main loop keeps running (the
// program may need answers from this process), until it exits or `timeout` seconds pass. Its exit
// status, or none when it did not exit normally in time. The bound leaves room for a program that itself
// waits as long as the tests' patience for another.
std::optional<int> runProcess(kit::GlibMainQueue& queue, const std::vector<std::string>& argv,
    const std::map<std::string, std::string>& environment, double timeout = 2 * kPatience);

} // namespace test

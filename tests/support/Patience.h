#pragma once

#include <chrono>

namespace test {

// How long a test waits for something it needs (a window mapped, a reply, a process started) before it
// calls its absence a fault. Far beyond what any of these takes on a quiet machine, and beyond what they
// take on one busy with builds and other tests: only a fault ever reaches it. Tests wait for the
// condition itself and go on the moment it holds, so the bound costs nothing while things work.
inline constexpr double kPatience = 60.0;
inline constexpr std::chrono::seconds kPatienceDuration { 60 };

} // namespace test

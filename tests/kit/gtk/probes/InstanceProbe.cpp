// kit_instance_probe APPLICATION_ID [URL...]
//
// A second launch of a program for the tests: registers as the program's instance and, when another
// process already is, hands it the URLs. Exits 0 when it handed them over, 3 when it found itself the
// instance, 1 on an error.

#include "core/MainQueue.h"
#include "kit/gtk/ApplicationInstance.h"
#include "kit/gtk/GlibMainQueue.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    const std::vector<std::string> urls(argv + 2, argv + argc);
    auto registration = kit::ApplicationInstance::registerInstance(argv[1], urls);
    int status = 1;
    if (!registration)
        std::fprintf(stderr, "%s\n", registration.error().c_str());
    else
        status = registration->role == kit::ApplicationInstance::Role::handedOver ? 0 : 3;
    registration = std::unexpected(std::string());
    core::MainQueue::setMain(nullptr);
    return status;
}

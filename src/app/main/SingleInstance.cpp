/*
 * Turns the registration's outcome into one of three results: an empty one after an error, so the
 * launch carries on; a handed-over one without an instance; or one that owns the registration,
 * with or without a bus.
 */
#include "SingleInstance.h"

namespace vidar {

SingleInstance claimSingleInstance(const std::vector<std::string>& urls, const core::LogSink& log)
{
    auto registration = kit::ApplicationInstance::registerInstance(kApplicationIdentifier, urls);
    if (!registration) {
        log(registration.error() + "; работаю единственным экземпляром");
        return {};
    }
    if (registration->role == kit::ApplicationInstance::Role::handedOver)
        return SingleInstance { .handedOver = true };
    if (!registration->instance->isOnSessionBus())
        log("[app] нет сеанса D-Bus: работаю единственным экземпляром, второй запуск не передаст ссылку");
    return SingleInstance { .instance = std::move(registration->instance) };
}

} // namespace vidar

/*
 * Prefers a path inside the configured state directory and falls back to the caller's standard
 * one.
 */
#include "app/UserDefaultsLocation.h"

#include "net/BackendConfig.h"

namespace vidar {

std::filesystem::path userDefaultsLocation(const BackendConfig& config, const std::filesystem::path& standard)
{
    if (auto inStateDirectory = config.stateFileURL("defaults.json"))
        return *inStateDirectory;
    return standard;
}

} // namespace vidar

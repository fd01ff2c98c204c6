/*
 * Wraps dlopen and dlsym: a failed load becomes an error text, and a missing symbol comes back as
 * null, which bind reports as false.
 */
#include "net/SharedLibrary.h"

#include <dlfcn.h>

namespace vidar {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& soname)
{
    // RTLD_NOW resolves the undefined symbols here, so a missing one fails the load rather than a
    // later call.
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return std::unexpected(soname + " could not be loaded: " + (reason ? reason : "unknown reason"));
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const
{
    return dlsym(m_handle, name);
}

} // namespace vidar

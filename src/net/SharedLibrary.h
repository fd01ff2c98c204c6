#pragma once

#include <expected>
#include <string>

namespace vidar {

// A system library loaded when a feature first needs it rather than at the program's start: the HTTP
// client and the keyring pull in a TLS stack, Kerberos and LDAP (about 4 MB resident), which the
// offline shelf never uses. Once loaded it stays for the life of the process (neither library
// unloads safely while its threads or GLib types may remain), so the handle is never closed.
class SharedLibrary {
public:
    // Loads `soname`, its symbols kept to itself; an error naming the library and the loader's reason
    // where it cannot be loaded.
    static std::expected<SharedLibrary, std::string> open(const std::string& soname);

    // Sets `function` to the library's symbol `name`; false, with `function` null, where there is none.
    template <typename Function> bool bind(Function*& function, const char* name) const
    {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

private:
    explicit SharedLibrary(void* handle)
        : m_handle(handle)
    {
    }
    void* symbol(const char* name) const;

    void* m_handle;
};

} // namespace vidar

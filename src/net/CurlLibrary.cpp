/*
 * Fills a table of function pointers from a libcurl shared object. The object is loaded, its
 * functions are looked up by name, and curl's global set-up then runs through the table; a failure
 * at one of these steps returns a text in place of the table. One entry point keeps a single
 * result for the whole process, the other does the work anew at each call.
 */
#include "net/CurlLibrary.h"

#include "net/SharedLibrary.h"

namespace vidar {

const std::expected<CurlLibrary, std::string>& CurlLibrary::system()
{
    // Made once, on whichever thread asks first; curl's global set-up runs inside it, before any other call.
    static const std::expected<CurlLibrary, std::string> library = open(kSoname);
    // An error is kept just like a table, so a failed load is not tried again.
    return library;
}

std::expected<CurlLibrary, std::string> CurlLibrary::open(const std::string& soname)
{
    auto loaded = SharedLibrary::open(soname);
    if (!loaded)
        return std::unexpected(loaded.error());
    CurlLibrary curl;
    const SharedLibrary& library = *loaded;
    // The chain stops at the first lookup that fails and leaves the later pointers null; the check
    // below keeps such a half-filled table from leaving here.
    const bool bound = library.bind(curl.globalInit, "curl_global_init")
        && library.bind(curl.easyInit, "curl_easy_init") && library.bind(curl.easySetopt, "curl_easy_setopt")
        && library.bind(curl.easyGetinfo, "curl_easy_getinfo")
        && library.bind(curl.easyCleanup, "curl_easy_cleanup")
        && library.bind(curl.easyStrerror, "curl_easy_strerror")
        && library.bind(curl.slistAppend, "curl_slist_append")
        && library.bind(curl.slistFreeAll, "curl_slist_free_all")
        && library.bind(curl.multiInit, "curl_multi_init")
        && library.bind(curl.multiCleanup, "curl_multi_cleanup")
        && library.bind(curl.multiAddHandle, "curl_multi_add_handle")
        && library.bind(curl.multiRemoveHandle, "curl_multi_remove_handle")
        && library.bind(curl.multiPerform, "curl_multi_perform")
        && library.bind(curl.multiInfoRead, "curl_multi_info_read")
        && library.bind(curl.multiPoll, "curl_multi_poll")
        && library.bind(curl.multiWakeup, "curl_multi_wakeup");
    if (!bound)
        return std::unexpected(soname + " is too old: it lacks a function the transport needs");
    if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return std::unexpected(soname + " could not set itself up");
    return curl;
}

} // namespace vidar

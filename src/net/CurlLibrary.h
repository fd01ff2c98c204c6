#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace vidar {

// The libcurl functions the HTTP transport calls, found in the library loaded when the first transport is
// made: the offline shelf never loads it.
struct CurlLibrary {
    static constexpr const char* kSoname = "libcurl.so.4";

    // The system's libcurl, loaded and initialised the first time it is asked for; the same answer after.
    static const std::expected<CurlLibrary, std::string>& system();
    // `soname` loaded and initialised now; an error naming what could not be found.
    static std::expected<CurlLibrary, std::string> open(const std::string& soname);

    decltype(&curl_global_init) globalInit {};
    decltype(&curl_easy_init) easyInit {};
    decltype(&curl_easy_setopt) easySetopt {};
    decltype(&curl_easy_getinfo) easyGetinfo {};
    decltype(&curl_easy_cleanup) easyCleanup {};
    decltype(&curl_easy_strerror) easyStrerror {};
    decltype(&curl_slist_append) slistAppend {};
    decltype(&curl_slist_free_all) slistFreeAll {};
    decltype(&curl_multi_init) multiInit {};
    decltype(&curl_multi_cleanup) multiCleanup {};
    decltype(&curl_multi_add_handle) multiAddHandle {};
    decltype(&curl_multi_remove_handle) multiRemoveHandle {};
    decltype(&curl_multi_perform) multiPerform {};
    decltype(&curl_multi_info_read) multiInfoRead {};
    decltype(&curl_multi_poll) multiPoll {};
    decltype(&curl_multi_wakeup) multiWakeup {};
};

} // namespace vidar

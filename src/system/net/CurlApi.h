#pragma once

#include <curl/curl.h>

// The functions of libcurl the HTTP client calls, from the library loaded when the first
// download needs it: with its TLS, Kerberos, LDAP and SSH libraries it would be half of what
// every start of the program loads, most of which never download anything.
struct CurlApi
{
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_wakeup) multiWakeup;

    // libcurl.so.4 through the system's library search, loaded and initialised once per process
    // (from any thread); null when it is missing or lacks one of the functions.
    static const CurlApi* instance();
};

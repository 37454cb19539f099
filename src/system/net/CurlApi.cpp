/*
 * Loads libcurl at run time, fills a table of function pointers and initialises the library. The
 * result is all or nothing: instance() gives the table only when each lookup and the global
 * initialisation succeeded. The outcome of the first call stands for the whole process, so a
 * failed load is not tried again.
 */
#include "system/net/CurlApi.h"

#include <QLibrary>
#include <type_traits>

namespace {

// The library stays loaded for the life of the process; curl_global_cleanup runs at its exit.
class LoadedCurl
{
public:
    LoadedCurl() : m_library(QStringLiteral("curl"), 4)
    {
        m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!m_library.load())
            return;
        const auto resolve = [this](auto& function, const char* name) {
            // `function` is a reference to a table field, so decltype yields a reference type; it
            // is stripped to leave the pointer type that curl.h declares.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_library.resolve(name));
            return function != nullptr;
        };
        const auto globalInit =
            reinterpret_cast<decltype(&curl_global_init)>(m_library.resolve("curl_global_init"));
        m_globalCleanup =
            reinterpret_cast<decltype(&curl_global_cleanup)>(m_library.resolve("curl_global_cleanup"));
        // The chain stops at the first missing name and leaves the later fields null; m_ready then
        // stays false, so no caller sees a partly filled table.
        const bool complete =
            globalInit && m_globalCleanup && resolve(m_api.easyInit, "curl_easy_init") &&
            resolve(m_api.easyCleanup, "curl_easy_cleanup") &&
            resolve(m_api.easySetopt, "curl_easy_setopt") &&
            resolve(m_api.easyGetinfo, "curl_easy_getinfo") && resolve(m_api.multiInit, "curl_multi_init") &&
            resolve(m_api.multiCleanup, "curl_multi_cleanup") &&
            resolve(m_api.multiAddHandle, "curl_multi_add_handle") &&
            resolve(m_api.multiRemoveHandle, "curl_multi_remove_handle") &&
            resolve(m_api.multiPerform, "curl_multi_perform") &&
            resolve(m_api.multiInfoRead, "curl_multi_info_read") &&
            resolve(m_api.multiPoll, "curl_multi_poll") && resolve(m_api.multiWakeup, "curl_multi_wakeup");
        // `complete` comes first because globalInit may be null when it is false.
        m_ready = complete && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }

    ~LoadedCurl()
    {
        // Cleanup is owed only after a successful curl_global_init.
        if (m_ready)
            m_globalCleanup();
    }

    const CurlApi* api() const { return m_ready ? &m_api : nullptr; }

private:
    QLibrary m_library;
    CurlApi m_api{};
    decltype(&curl_global_cleanup) m_globalCleanup = nullptr;
    bool m_ready = false;
};

} // namespace

const CurlApi* CurlApi::instance()
{
    // C++ runs this initialisation once even when several threads arrive together; the others wait
    // until it is done.
    static const LoadedCurl curl;
    return curl.api();
}

/*
 * Loads libcurl at run time and fills a table of function pointers from it. The first get() runs
 * load() and keeps the outcome, so a failure stays for the rest of the process.
 */
#include "web/CurlLibrary.h"

#include <QLibrary>
#include <QLoggingCategory>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcCurlLibrary, "app.velmo.web")

    template <typename F> bool curlResolve(QLibrary& library, const char* name, F& out)
    {
        out = reinterpret_cast<F>(library.resolve(name));
        return out != nullptr;
    }
} // namespace

const CurlLibrary* CurlLibrary::get()
{
    // A function-local static: made once, and every other caller waits until it is.
    static const CurlLibrary* const loaded = [] {
        static CurlLibrary library;
        // A failed load gives null, so callers never receive a table with some pointers still
        // unset.
        return library.load() ? &library : nullptr;
    }();
    return loaded;
}

bool CurlLibrary::load()
{
    // Never unloaded: libcurl's global state lives until the process ends.
    static QLibrary library(QStringLiteral("curl"), 4);
    // The 4 given above is the library's major version; on Linux this looks for libcurl.so.4.
    if (!library.load()) {
        qCWarning(lcCurlLibrary) << "libcurl cannot be loaded:" << library.errorString();
        return false;
    }
    using GlobalInit = CURLcode (*)(long flags);
    GlobalInit globalInit = nullptr;
    // The chain stops at the first missing function, so the error text logged below belongs to
    // that one.
    const bool resolved = curlResolve(library, "curl_global_init", globalInit)
        && curlResolve(library, "curl_easy_init", easyInit) && curlResolve(library, "curl_easy_setopt", easySetopt)
        && curlResolve(library, "curl_easy_perform", easyPerform)
        && curlResolve(library, "curl_easy_cleanup", easyCleanup)
        && curlResolve(library, "curl_slist_append", slistAppend)
        && curlResolve(library, "curl_slist_free_all", slistFreeAll);
    if (!resolved) {
        qCWarning(lcCurlLibrary) << "libcurl lacks a function:" << library.errorString();
        return false;
    }
    // The global setup has to succeed before a handle is made; running inside get()'s static
    // initialiser keeps it to one thread.
    return globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace velmo

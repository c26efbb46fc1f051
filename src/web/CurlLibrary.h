#pragma once

#include <curl/curl.h>

namespace velmo {

// libcurl, loaded at the first download rather than at the program's start: it brings two dozen libraries
// (TLS, Kerberos, LDAP, ...) that a session without a copied link never needs. Loaded and set up once, on
// whichever thread asks first; the functions are safe wherever libcurl's are.
class CurlLibrary {
public:
    // The library ready for use; null when it cannot be loaded (downloads then fail).
    static const CurlLibrary* get();

    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* handle) = nullptr;
    void (*easyCleanup)(CURL* handle) = nullptr;
    curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
    void (*slistFreeAll)(curl_slist* list) = nullptr;

private:
    CurlLibrary() = default;
    bool load();
};

} // namespace velmo

#pragma once

#include <curl/curl.h>

namespace tilva::sync {

// The libcurl entry points the client uses, reached through the library loaded at run time.
// libcurl brings some two dozen libraries with it (TLS, Kerberos, LDAP, SSH, ...); loading
// them on the first request instead of at process start keeps them out of the till's start-up.
struct CurlLibrary
{
    CURL *(*easy_init)();
    void (*easy_cleanup)(CURL *);
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    const char *(*easy_strerror)(CURLcode);
    CURLM *(*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM *);
    CURLMcode (*multi_add_handle)(CURLM *, CURL *);
    CURLMcode (*multi_remove_handle)(CURLM *, CURL *);
    CURLMcode (*multi_perform)(CURLM *, int *);
    CURLMcode (*multi_poll)(CURLM *, curl_waitfd[], unsigned int, int, int *);
    CURLMsg *(*multi_info_read)(CURLM *, int *);
    const char *(*multi_strerror)(CURLMcode);
    curl_slist *(*slist_append)(curl_slist *, const char *);
    void (*slist_free_all)(curl_slist *);
};

// Loads libcurl and runs its global initialisation, once per process and safely from any
// thread. Throws ApiTransportError (Kind::Invalid) when the library or one of its entry points
// cannot be found; a later call tries again.
const CurlLibrary &libcurl();

} // namespace tilva::sync

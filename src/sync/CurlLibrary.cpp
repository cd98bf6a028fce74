/*
 * Opens libcurl at run time and fills a table of function pointers through which the client calls
 * it. The first call to libcurl() runs load(), which opens the library, resolves the entry points,
 * then initialises it globally. A failure at any of these steps throws, so no partly filled table
 * is handed out.
 */
#include "sync/CurlLibrary.h"

#include "common/SharedLibrary.h"
#include "sync/ApiTransportError.h"

#include <string>

namespace tilva::sync {

namespace {

// The run-time name of the library, as its package installs it.
constexpr const char *kLibraryName = "libcurl.so.4";

// Function is deduced from the destination pointer, so the signature comes from the field's
// declaration and must match libcurl's own.
template<typename Function>
void resolve(void *library, const char *name, Function &entry)
{
    if (!common::resolveSymbol(library, name, entry)) {
        throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                std::string("Bibliothèque réseau incomplète : ") + name
                                    + " introuvable dans " + kLibraryName);
    }
}

CurlLibrary load()
{
    std::string reason;
    void *library = common::openSharedLibrary(kLibraryName, reason);
    if (!library) {
        throw ApiTransportError(ApiTransportError::Kind::Invalid,
                                "Bibliothèque réseau introuvable : " + reason);
    }
    CurlLibrary curl{};
    // Needed just during loading, so it stays out of the table.
    CURLcode (*globalInit)(long) = nullptr;
    resolve(library, "curl_global_init", globalInit);
    resolve(library, "curl_easy_init", curl.easy_init);
    resolve(library, "curl_easy_cleanup", curl.easy_cleanup);
    resolve(library, "curl_easy_setopt", curl.easy_setopt);
    resolve(library, "curl_easy_getinfo", curl.easy_getinfo);
    resolve(library, "curl_easy_strerror", curl.easy_strerror);
    resolve(library, "curl_multi_init", curl.multi_init);
    resolve(library, "curl_multi_cleanup", curl.multi_cleanup);
    resolve(library, "curl_multi_add_handle", curl.multi_add_handle);
    resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle);
    resolve(library, "curl_multi_perform", curl.multi_perform);
    resolve(library, "curl_multi_poll", curl.multi_poll);
    resolve(library, "curl_multi_info_read", curl.multi_info_read);
    resolve(library, "curl_multi_strerror", curl.multi_strerror);
    resolve(library, "curl_slist_append", curl.slist_append);
    resolve(library, "curl_slist_free_all", curl.slist_free_all);
    // Comes after the lookups so that an incomplete library is refused before being initialised,
    // and easy_strerror is already there to explain a failure. It must also precede the creation
    // of any handle.
    const CURLcode initialised = globalInit(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw ApiTransportError(
            ApiTransportError::Kind::Invalid,
            std::string("Initialisation de la bibliothèque réseau impossible : ")
                + curl.easy_strerror(initialised));
    }
    return curl;
}

} // namespace

const CurlLibrary &libcurl()
{
    return common::loadOnce<CurlLibrary>([] { return load(); });
}

} // namespace tilva::sync

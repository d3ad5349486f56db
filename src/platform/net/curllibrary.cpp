// The transfer library: libcurl's functions for the FTP client, in a library
// of the program's own that is linked against libcurl. The program opens it
// on the first transfer (curlondemand.cpp); the dynamic loader then brings
// libcurl by the name libcurl's run-time package installs (its SONAME, which
// the linker records here), and the package tools see the dependency.

#include "platform/net/curlfunctions.h"

extern "C" __attribute__((visibility("default"))) const OppsettCurlFunctions* oppsett_curl_functions(void)
{
    static const OppsettCurlFunctions functions = {
        OPPSETT_CURL_FUNCTIONS_VERSION,
        &curl_global_init,
        &curl_easy_init,
        &curl_easy_cleanup,
        &curl_easy_reset,
        &curl_easy_setopt,
        &curl_easy_getinfo,
        &curl_easy_escape,
        &curl_free,
        &curl_multi_init,
        &curl_multi_cleanup,
        &curl_multi_add_handle,
        &curl_multi_remove_handle,
        &curl_multi_perform,
        &curl_multi_poll,
        &curl_multi_info_read,
    };
    return &functions;
}

#pragma once
// What the transfer library (curllibrary.cpp, a small library of the
// program's own that is linked against libcurl) hands the program: the
// libcurl functions the FTP client calls. The program opens the library when
// the first transfer is prepared (curlondemand.cpp), not when it starts.

#include <curl/curl.h>

// Raised whenever a function is added, removed or changed here: a program
// refuses a transfer library of another version.
#define OPPSETT_CURL_FUNCTIONS_VERSION 1

extern "C" {

struct OppsettCurlFunctions {
    int version; // OPPSETT_CURL_FUNCTIONS_VERSION
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)(void);
    void (*easy_cleanup)(CURL* handle);
    void (*easy_reset)(CURL* handle);
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    char* (*easy_escape)(CURL* handle, const char* text, int length);
    void (*free)(void* p);
    CURLM* (*multi_init)(void);
    CURLMcode (*multi_cleanup)(CURLM* multi);
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMcode (*multi_poll)(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                            int* ready);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
};

// The library's one entry point.
typedef const OppsettCurlFunctions* (*OppsettCurlFunctionsEntry)(void);
#define OPPSETT_CURL_FUNCTIONS_ENTRY "oppsett_curl_functions"

} // extern "C"

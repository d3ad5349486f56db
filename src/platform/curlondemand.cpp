// libcurl, loaded when the first transfer starts rather than when the program
// does.
//
// libcurl brings about 25 libraries of its own (TLS, Kerberos, LDAP, SSH,
// IDN ...). Linked in, the dynamic loader maps and relocates all of them
// before main() runs, which costs a start of the program about a quarter of
// its time up to the first paint, although most runs never transfer a file.
// So the program is not linked against libcurl: these definitions of the
// libcurl functions the FTP client calls open the library with dlopen() on
// first use and hand each call on to the library's own function. Callers use
// <curl/curl.h> exactly as with a linked libcurl.
//
// When the library cannot be opened, curl_global_init() fails and the
// handle constructors return null, which the FTP client reports as a client
// that cannot be started; the reason goes to standard error.

#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

// The name libcurl's runtime package installs (libcurl4), the same the
// linker would have recorded.
constexpr const char* kCurlLibrary = "libcurl.so.4";

void* curlLibrary()
{
    static void* const handle = [] {
        void* h = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            std::fprintf(stderr, "oppsett: kan ikke laste %s: %s\n", kCurlLibrary, ::dlerror());
        return h;
    }();
    return handle;
}

// The library's own function of that name, looked up once per function (the
// function-local static in each caller).
template <typename F>
F curlFunction(const char* name)
{
    void* library = curlLibrary();
    return library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

#define CURL_FUNCTION(type, name) \
    static const auto real = curlFunction<type>(name)

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    CURL_FUNCTION(CURLcode (*)(long), "curl_global_init");
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    CURL_FUNCTION(CURL* (*)(), "curl_easy_init");
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle)
{
    CURL_FUNCTION(void (*)(CURL*), "curl_easy_cleanup");
    if (real)
        real(handle);
}

void curl_easy_reset(CURL* handle)
{
    CURL_FUNCTION(void (*)(CURL*), "curl_easy_reset");
    if (real)
        real(handle);
}

// The argument's type follows from the option's number, as libcurl itself
// reads it: a long, an object pointer, a function pointer, a curl_off_t or a
// blob pointer.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    CURL_FUNCTION(CURLcode (*)(CURL*, CURLoption, ...), "curl_easy_setopt");
    if (!real)
        return CURLE_FAILED_INIT;
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(handle, option, va_arg(arguments, curl_off_t));
    else
        result = real(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every piece of information is read through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    CURL_FUNCTION(CURLcode (*)(CURL*, CURLINFO, ...), "curl_easy_getinfo");
    if (!real)
        return CURLE_FAILED_INIT;
    std::va_list arguments;
    va_start(arguments, info);
    void* out = va_arg(arguments, void*);
    va_end(arguments);
    return real(handle, info, out);
}

char* curl_easy_escape(CURL* handle, const char* text, int length)
{
    CURL_FUNCTION(char* (*)(CURL*, const char*, int), "curl_easy_escape");
    return real ? real(handle, text, length) : nullptr;
}

void curl_free(void* p)
{
    CURL_FUNCTION(void (*)(void*), "curl_free");
    if (real)
        real(p);
}

CURLM* curl_multi_init(void)
{
    CURL_FUNCTION(CURLM* (*)(), "curl_multi_init");
    return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    CURL_FUNCTION(CURLMcode (*)(CURLM*), "curl_multi_cleanup");
    return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    CURL_FUNCTION(CURLMcode (*)(CURLM*, CURL*), "curl_multi_add_handle");
    return real ? real(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    CURL_FUNCTION(CURLMcode (*)(CURLM*, CURL*), "curl_multi_remove_handle");
    return real ? real(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    CURL_FUNCTION(CURLMcode (*)(CURLM*, int*), "curl_multi_perform");
    return real ? real(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                          int* ready)
{
    CURL_FUNCTION(CURLMcode (*)(CURLM*, struct curl_waitfd*, unsigned int, int, int*), "curl_multi_poll");
    return real ? real(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    CURL_FUNCTION(CURLMsg* (*)(CURLM*, int*), "curl_multi_info_read");
    if (!real) {
        if (left)
            *left = 0;
        return nullptr;
    }
    return real(multi, left);
}

} // extern "C"

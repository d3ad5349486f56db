// libcurl, loaded when the first transfer starts rather than when the program
// does.
//
// libcurl brings about 25 libraries of its own (TLS, Kerberos, LDAP, SSH,
// IDN ...). Linked in, the dynamic loader maps and relocates all of them
// before main() runs, which costs a start of the program about a quarter of
// its time up to the first paint, although most runs never transfer a file.
// So the program is not linked against libcurl: the transfer library, a small
// library of the program's own that is (curllibrary.cpp), is opened with
// dlopen() on first use, and these definitions of the libcurl functions the
// FTP client calls hand each call on to the function the library gives.
// Callers use <curl/curl.h> exactly as with a linked libcurl.
//
// When the library cannot be opened, curl_global_init() fails and the
// handle constructors return null, which the FTP client reports as a client
// that cannot be started; the reason goes to standard error.

#include "platform/net/curlfunctions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kTransferLibrary = "oppsett-curl.so";

// Where the installed program finds it: the folder it is installed in,
// relative to the program's own folder.
std::string installedLibrary()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string path(self, std::size_t(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    path.resize(slash + 1);
    return path + OPPSETT_TRANSFER_LIBRARY_FROM_BINDIR "/" + kTransferLibrary;
}

const OppsettCurlFunctions* curlFunctions()
{
    static const OppsettCurlFunctions* const functions = []() -> const OppsettCurlFunctions* {
        // Where the installed program has it; else by its name, which the
        // build tree's programs find through their run path.
        std::string library = installedLibrary();
        if (library.empty() || ::access(library.c_str(), F_OK) != 0)
            library = kTransferLibrary;
        void* h = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "oppsett: kan ikke laste overføringsbiblioteket %s: %s\n", library.c_str(),
                         ::dlerror());
            return nullptr;
        }
        const auto entry = reinterpret_cast<OppsettCurlFunctionsEntry>(::dlsym(h, OPPSETT_CURL_FUNCTIONS_ENTRY));
        const OppsettCurlFunctions* f = entry ? entry() : nullptr;
        if (!f || f->version != OPPSETT_CURL_FUNCTIONS_VERSION) {
            std::fprintf(stderr, "oppsett: overføringsbiblioteket %s er av en annen versjon enn programmet\n",
                         library.c_str());
            return nullptr;
        }
        return f;
    }();
    return functions;
}

// The library's function of that name, looked up once per function (the
// function-local static in each caller).
#define CURL_FUNCTION(member) static const auto real = curlFunctions() ? curlFunctions()->member : nullptr

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    CURL_FUNCTION(global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    CURL_FUNCTION(easy_init);
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle)
{
    CURL_FUNCTION(easy_cleanup);
    if (real)
        real(handle);
}

void curl_easy_reset(CURL* handle)
{
    CURL_FUNCTION(easy_reset);
    if (real)
        real(handle);
}

// The argument's type follows from the option's number, as libcurl itself
// reads it: a long, an object pointer, a function pointer, a curl_off_t or a
// blob pointer.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    CURL_FUNCTION(easy_setopt);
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
    CURL_FUNCTION(easy_getinfo);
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
    CURL_FUNCTION(easy_escape);
    return real ? real(handle, text, length) : nullptr;
}

void curl_free(void* p)
{
    CURL_FUNCTION(free);
    if (real)
        real(p);
}

CURLM* curl_multi_init(void)
{
    CURL_FUNCTION(multi_init);
    return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    CURL_FUNCTION(multi_cleanup);
    return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    CURL_FUNCTION(multi_add_handle);
    return real ? real(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    CURL_FUNCTION(multi_remove_handle);
    return real ? real(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    CURL_FUNCTION(multi_perform);
    return real ? real(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready)
{
    CURL_FUNCTION(multi_poll);
    return real ? real(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    CURL_FUNCTION(multi_info_read);
    if (!real) {
        if (left)
            *left = 0;
        return nullptr;
    }
    return real(multi, left);
}

} // extern "C"

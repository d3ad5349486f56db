// Every test program runs with a home of its own. Qt's file dialogs keep their
// history in $XDG_CONFIG_HOME/QtProject.conf, fontconfig and Mesa fill
// $XDG_CACHE_HOME, Qt makes a runtime folder when none is set: none of that
// may reach the home of whoever runs the tests. Before main, and so before
// any QApplication, HOME and the XDG folders point into a fresh folder under
// $TMPDIR, which goes when the program ends; the programs a test starts
// inherit them.
//
// This file is linked into each test program as an object (a static library
// would drop it, since nothing calls it).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

[[noreturn]] void fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "private home: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::_Exit(2);
}

class PrivateHome {
public:
    PrivateHome() : owner_(::getpid())
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/oppsett-home-"
            + program_invocation_short_name + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("cannot make", pattern);
        root_ = pattern;
        const struct {
            const char* name;
            const char* folder;
        } folders[] = {{"HOME", "/home"},
                       {"XDG_CONFIG_HOME", "/xdg/config"},
                       {"XDG_DATA_HOME", "/xdg/data"},
                       {"XDG_STATE_HOME", "/xdg/state"},
                       {"XDG_CACHE_HOME", "/xdg/cache"},
                       {"XDG_RUNTIME_DIR", "/xdg/runtime"}};
        makeFolder(root_ + "/xdg");
        for (const auto& f : folders) {
            const std::string path = root_ + f.folder;
            makeFolder(path);
            ::setenv(f.name, path.c_str(), 1);
        }
    }
    ~PrivateHome()
    {
        // A child forked by a test (and ended without exec) shares the
        // folder: only the program that made it takes it away.
        if (::getpid() == owner_)
            ::nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    static void makeFolder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0700) != 0)
            fail("cannot make", path);
    }

    pid_t owner_;
    std::string root_;
};

const PrivateHome home;

} // namespace

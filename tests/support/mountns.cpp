#include "mountns.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

bool EnterPrivateMountNamespace(std::string* why)
{
    int tree = -1;
    const auto failed = [&](const char* what) {
        *why = std::string(what) + ": " + std::strerror(errno);
        if (tree >= 0)
            ::close(tree);
        return false;
    };
    if (::unshare(CLONE_NEWNS) != 0)
        return failed("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return true;
    if (errno != EINVAL)
        return failed("making / private");

    // "/" is no mount point: a chroot into a folder of a bigger file system,
    // whose mount may share what is mounted on it with the rest of the
    // machine, so that a bind of "/" onto itself would be seen outside too.
    // Instead the tree under "/" is cloned (a recursive bind, not yet
    // attached anywhere), made private as a whole, and attached on top of
    // /proc, a mount of its own made private first: nothing propagates from
    // there. The clone becomes the root, a mount point like any other.
    // The working directory is kept by its path, which means the same place
    // inside the clone.
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return failed("getcwd");
    tree = ::open_tree(AT_FDCWD, "/", OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE);
    if (tree < 0)
        return failed("/ is no mount point, and open_tree(/) failed");
    mount_attr attr{};
    attr.propagation = MS_PRIVATE;
    if (::mount_setattr(tree, "", AT_EMPTY_PATH | AT_RECURSIVE, &attr, sizeof attr) != 0)
        return failed("/ is no mount point, and its clone cannot be made private");
    if (::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("/ is no mount point, and neither is /proc");
    if (::move_mount(tree, "", AT_FDCWD, "/proc", MOVE_MOUNT_F_EMPTY_PATH) != 0)
        return failed("/ is no mount point, and its clone cannot be attached");
    ::close(tree);
    tree = -1;
    if (::chdir("/proc") != 0 || ::chroot(".") != 0 || ::chdir(cwd) != 0)
        return failed("entering the clone of /");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the clone of / private");
    return true;
}

} // namespace testsupport

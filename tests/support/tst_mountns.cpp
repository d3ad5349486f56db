// The mount namespace of the tests that mount (support/mountns.h): private
// also inside a plain chroot, whose root is no mount point, and never seen
// from outside.

#include "support/mountns.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for a child and gives its exit code, -1 when it did not exit.
int exitCode(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The id of the mount a path lies on, below a folder given by descriptor.
unsigned long long mountId(int dir, const char* path)
{
    struct statx st {};
    if (::statx(dir, path, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
        return 0;
    return st.stx_mnt_id;
}

// Whether "/" is a mount point in this process's view.
bool rootIsMountPoint()
{
    FILE* info = std::fopen("/proc/self/mountinfo", "r");
    if (!info)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info)) {
        char point[4096];
        found = std::sscanf(line, "%*s %*s %*s %*s %4095s", point) == 1 && std::string(point) == "/";
    }
    std::fclose(info);
    return found;
}

} // namespace

class TestMountns : public QObject {
    Q_OBJECT
private slots:
    void insidePlainChroot();
};

// A chroot into a folder of a file system that shares its mounts with a peer
// (as a system's root does with its other namespaces): a namespace entered
// there has "/" as a mount point, and neither it nor a tmpfs mounted inside
// it shows at the peer.
void TestMountns::insidePlainChroot()
{
    if (::geteuid() != 0)
        QSKIP("mount namespaces need root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string fs = QFile::encodeName(dir.path()).toStdString() + "/fs";
    const std::string peer = QFile::encodeName(dir.path()).toStdString() + "/peer";

    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // The world of the test, in a namespace of its own: a shared tmpfs
        // and its peer, a plain folder in it with /proc, the chroot.
        std::string why;
        if (!testsupport::EnterPrivateMountNamespace(&why) || ::mkdir(fs.c_str(), 0700) != 0
            || ::mkdir(peer.c_str(), 0700) != 0 || ::mount("tmpfs", fs.c_str(), "tmpfs", 0, "size=64k") != 0
            || ::mount(nullptr, fs.c_str(), nullptr, MS_SHARED, nullptr) != 0
            || ::mount(fs.c_str(), peer.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(90);
        const std::string root = fs + "/root";
        if (::mkdir(root.c_str(), 0755) != 0 || ::mkdir((root + "/proc").c_str(), 0755) != 0
            || ::mkdir((root + "/mnt").c_str(), 0755) != 0
            || ::mount("proc", (root + "/proc").c_str(), "proc", 0, nullptr) != 0)
            ::_exit(91);
        const int seen = ::open(peer.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const unsigned long long peerRoot = mountId(seen, "root"), peerMnt = mountId(seen, "root/mnt");
        if (seen < 0 || peerRoot == 0 || peerMnt != peerRoot || ::chroot(root.c_str()) != 0 || ::chdir("/") != 0)
            ::_exit(92);
        if (rootIsMountPoint())
            ::_exit(93); // not the case this test is about

        const pid_t inner = ::fork();
        if (inner == 0) {
            if (!testsupport::EnterPrivateMountNamespace(&why)) {
                std::fprintf(stderr, "%s\n", why.c_str());
                ::_exit(10);
            }
            if (!rootIsMountPoint())
                ::_exit(11);
            if (::mount("tmpfs", "/mnt", "tmpfs", 0, "size=16k") != 0)
                ::_exit(12);
            ::_exit(0);
        }
        const int code = inner < 0 ? 94 : exitCode(inner);
        // Nothing of it reached the peer: neither on its root nor inside.
        if (code == 0 && (mountId(seen, "root") != peerRoot || mountId(seen, "root/mnt") != peerRoot))
            ::_exit(20);
        ::_exit(code);
    }
    const int code = exitCode(pid);
    QVERIFY2(code != 10, "no private mount namespace inside the chroot");
    QVERIFY2(code != 11, "/ is no mount point in the namespace");
    QVERIFY2(code != 20, "a mount of the namespace shows at the peer");
    QCOMPARE(code, 0);
}

QTEST_GUILESS_MAIN(TestMountns)
#include "tst_mountns.moc"

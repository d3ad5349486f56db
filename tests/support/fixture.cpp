/*
 * Gives a test a world of its own and builds the awkward files and conditions it may want there.
 * Fixture moves the working folder, APPDATA and two XDG variables into a temporary folder,
 * collects the program's messages, and puts the process back when it goes. The free functions and
 * MountedTmpfs need no Fixture, and report failure through a return value or stored error text, so
 * that a test can react where root rights or kernel support are lacking.
 */
#include "fixture.h"
#include "mountns.h"

#include "environment/hs_reg.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/notice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

// Runs at both ends of a Fixture's life, so that state held by these two modules does not pass
// from one test to the next.
void ResetProgramState()
{
    hs_reg::ResetState();
    textfil::ResetState();
}

// The old working folder and APPDATA are captured in the initialisers, before the body overwrites
// them. The folders are made before they are used, since setCurrent fails on one that does not
// exist.
Fixture::Fixture()
    : oldCwd_(QDir::currentPath()), oldAppdata_(qgetenv("APPDATA")), hadAppdata_(qEnvironmentVariableIsSet("APPDATA"))
{
    if (!dir_.isValid())
        qFatal("cannot make a temporary folder");
    QDir().mkpath(appdata());
    QDir().mkpath(work());
    qputenv("APPDATA", QFile::encodeName(appdata()));
    // The user's state and runtime folders (recovery copies of in-place saves,
    // locks of folders that take none) lie inside the test's folder too.
    for (const char* name : {"XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        // qgetenv gives an empty value both for an unset variable and for one set to nothing; the
        // flag keeps the two apart for the destructor.
        savedXdg_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, QFile::encodeName(path(QString::fromLatin1(name).toLower())));
    }
    QDir().mkpath(path(QStringLiteral("xdg_runtime_dir")));
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask made of
    // it.
    QFile::setPermissions(path(QStringLiteral("xdg_runtime_dir")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir::setCurrent(work());
    ResetProgramState();
    // No test reaches the machine's own /etc: the system's hosts folder is a
    // folder of this test's own.
    hs_reg::SetSystemHostsFolder(path(QStringLiteral("etc")));
    // The hook holds a bare pointer to this Fixture, so the destructor has to clear it before the
    // message list is gone.
    platform::SetMessageHook(
        [this](const QString& caption, const QString& text) { messages.append(caption + u'|' + text); });
}

// The members are destroyed after this body, so the process has left the temporary folder before
// dir_ goes.
Fixture::~Fixture()
{
    platform::SetMessageHook({});
    ResetProgramState();
    QDir::setCurrent(oldCwd_);
    for (const SavedVariable& v : savedXdg_) {
        if (v.had)
            qputenv(v.name, v.value);
        else
            qunsetenv(v.name);
    }
    if (hadAppdata_)
        qputenv("APPDATA", oldAppdata_);
    else
        qunsetenv("APPDATA");
}

QString Fixture::root() const { return dir_.path(); }
QString Fixture::appdata() const { return root() + QStringLiteral("/appdata"); }
QString Fixture::maker() const { return appdata() + QStringLiteral("/Tovaldir/"); }
QString Fixture::work() const { return root() + QStringLiteral("/work"); }
QString Fixture::path(const QString& relative) const { return root() + u'/' + relative; }

void Fixture::writeFile(const QString& path, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Fixture::readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// With a stamp like "<date> <time>", blanks is 2, so "<date> <time> Hello there" is cut after its
// second blank and gives "Hello there". A line with fewer blanks is kept whole.
QStringList Fixture::logMessages(const QString& logFile)
{
    QStringList out;
    const QByteArray bytes = readFile(logFile);
    const QString stamp = textfil::LogTimeStamp();
    // A line is "<date> <time> <message>": the stamp has as many blanks as
    // LogTimeStamp's text, so the message starts after that many plus one.
    const int blanks = int(stamp.count(u' ')) + 1;
    for (const QByteArray& raw : bytes.split('\n')) {
        if (raw.isEmpty())
            continue;
        QString line = platform::cp1252::decode(raw.endsWith('\r') ? raw.chopped(1) : raw);
        qsizetype at = -1;
        for (int i = 0; i < blanks; ++i) {
            at = line.indexOf(u' ', at + 1);
            if (at < 0)
                break;
        }
        out.append(at < 0 ? line : line.mid(at + 1));
    }
    return out;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

MountedTmpfs::MountedTmpfs(const QString& folder, const QString& options) : folder_(folder)
{
    if (!RunningAsRoot()) {
        error_ = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    QDir().mkpath(folder);
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options, QStringLiteral("tmpfs"),
                 folder});
    // waitForFinished is also false when the command could not be started, and the exit code means
    // something only after a normal exit.
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
        error_ = QStringLiteral("mount failed: ") + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        return;
    }
    mounted_ = true;
}

// A mount inside a Fixture's folder must go before the Fixture does, because a mount point cannot
// be removed while in use.
MountedTmpfs::~MountedTmpfs()
{
    if (!mounted_)
        return;
    QProcess umount;
    umount.start(QStringLiteral("umount"), {folder_});
    if (!umount.waitForFinished(10000) || umount.exitCode() != 0)
        qWarning("cannot unmount %s", qPrintable(folder_));
}

// Returns true once the file is made; otherwise false with the reason in why, which is written
// unchecked and so must not be null.
bool MakeSpecialFile(const QString& path, const QString& kind, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [&](const char* what) {
        *why = QStringLiteral("cannot make %1 (%2): %3")
                   .arg(kind, QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0644) == 0 || failed("mkfifo");
    if (kind == QLatin1String("device") || kind == QLatin1String("link to device")) {
        if (!RunningAsRoot()) {
            *why = QStringLiteral("a device node needs root");
            return false;
        }
        // A node of its own, with the numbers of a zero device: reading it
        // would never end, which is what the program must not try.
        const QByteArray node = kind == QLatin1String("device") ? name : name + ".enhet";
        if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            return failed("mknod");
        // For a plain device node equals name and the work is done. For the link kind, "x" becomes
        // a symlink to the node "x.enhet".
        return node == name || ::symlink(node.constData(), name.constData()) == 0 || failed("symlink");
    }
    if (kind == QLatin1String("socket")) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path must leave room for a closing zero byte, which the zeroed addr supplies after
        // the copy.
        if (size_t(name.size()) >= sizeof addr.sun_path) {
            *why = QStringLiteral("the path is too long for a socket");
            return false;
        }
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (fd >= 0)
            ::close(fd);
        // Closing the descriptor leaves the bound name in the folder, a socket file with nobody
        // listening.
        return bound || failed("bind");
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path) || failed("mkdir");
    // The two links point at each other, "x" to "x.b" and back, so following either ends in ELOOP.
    if (kind == QLatin1String("loop"))
        return (::symlink((name + ".b").constData(), name.constData()) == 0
                && ::symlink(name.constData(), (name + ".b").constData()) == 0)
            || failed("symlink");
    if (kind == QLatin1String("dangling"))
        return ::symlink((name + ".finnes-ikke").constData(), name.constData()) == 0 || failed("symlink");
    if (kind == QLatin1String("sparse")) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        // Sets a length of 314,572,800 bytes without writing data, so the file looks large but
        // takes almost no disk space.
        const bool made = fd >= 0 && ::ftruncate(fd, off_t(300) * 1024 * 1024) == 0;
        if (fd >= 0)
            ::close(fd);
        return made || failed("ftruncate");
    }
    *why = QStringLiteral("unknown kind %1").arg(kind);
    return false;
}

// The old flags are read first so that only the immutable bit changes. Turn it off again before
// the folder is cleaned up: an immutable file cannot be deleted, even by root.
bool SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Runs body in a forked child, so its changes to memory do not reach the caller. Returns body's
// result, of which only the low 8 bits survive (256 arrives as 0), or 99 when the mounts fail, 100
// when the root cannot be changed, 101 on an exception, and -1 when fork fails or a signal kills
// the child.
int RunInChangedRoot(const QString& root, const std::function<int()>& body)
{
    QDir().mkpath(root + QStringLiteral("/proc"));
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int rc = 100;
        const QByteArray proc = QFile::encodeName(root + QStringLiteral("/proc"));
        std::string why;
        if (!EnterPrivateMountNamespace(&why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            ::_exit(99);
        }
        // Must come before chroot, while "/proc" still names the real one.
        if (::mount("/proc", proc.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            ::_exit(99);
        if (::chroot(QFile::encodeName(root).constData()) == 0 && ::chdir("/") == 0) {
            // An exception must not unwind into the child's copy of the caller's stack. Leaving by
            // _exit likewise skips destructors, which would otherwise delete the parent's
            // temporary folder.
            try {
                rc = body();
            } catch (...) {
                rc = 101;
            }
        }
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Uses lstat, so a symlink is described itself and a dangling one still exists. The device field
// is the number a device node stands for, not the disk it lies on.
FileIdentity IdentityOf(const QString& path)
{
    FileIdentity id;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.mode = st.st_mode;
    id.inode = st.st_ino;
    id.device = st.st_rdev;
    id.size = st.st_size;
    id.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

} // namespace testsupport

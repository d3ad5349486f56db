// The lock of a shared file that keeps other saves out while one saves.

#include "platform/core/sharedfile.h"

#include "platform/core/sharedfile_detail.h"
#include "platform/core/reasons.h"

#include <QFile>
#include <QDir>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace platform {

using namespace detail;

namespace {

// The folder of this user's private locks: $XDG_RUNTIME_DIR/Tovaldir/ when
// that is a folder of this user's own that nobody else may write, else
// "Tovaldir-<uid>" in the system's temporary folder ($TMPDIR, else /tmp),
// made 0700 and checked to be this user's. Never a folder at the root of the
// file system. Empty, with the reason, when neither can be had.
QString privateLockFolder(QString* why)
{
    const uid_t me = ::geteuid();
    // The folder, made when missing; whether it is a folder (not a link) of
    // this user's that nobody else may use.
    const auto ownPrivate = [&](const QString& folder) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("kan ikke lage mappen %1: %2").arg(folder, SystemReason(errno));
            return false;
        }
        struct stat st;
        if (::lstat(name.constData(), &st) != 0) {
            *why = QStringLiteral("mappen %1: %2").arg(folder, SystemReason(errno));
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            *why = QStringLiteral("%1 er ikke en mappe").arg(folder);
            return false;
        }
        if (st.st_uid != me) {
            *why = QStringLiteral("mappen %1 tilhører en annen bruker").arg(folder);
            return false;
        }
        if ((st.st_mode & 077) && ::chmod(name.constData(), 0700) != 0) {
            *why = QStringLiteral("mappen %1 kan ikke gjøres privat: %2").arg(folder, SystemReason(errno));
            return false;
        }
        return true;
    };
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat rst;
    if (QDir::isAbsolutePath(runtime) && QDir::cleanPath(runtime) != QLatin1String("/")
        && ::stat(QFile::encodeName(runtime).constData(), &rst) == 0 && S_ISDIR(rst.st_mode) && rst.st_uid == me
        && !(rst.st_mode & 022)) {
        const QString folder = QDir::cleanPath(runtime) + QStringLiteral("/Tovaldir");
        if (ownPrivate(folder))
            return folder + u'/';
    }
    QString temporary = qEnvironmentVariable("TMPDIR");
    if (!QDir::isAbsolutePath(temporary) || QDir::cleanPath(temporary) == QLatin1String("/"))
        temporary = QStringLiteral("/tmp");
    const QString folder = QDir::cleanPath(temporary) + QStringLiteral("/Tovaldir-%1").arg(me);
    if (ownPrivate(folder))
        return folder + u'/';
    return {};
}

} // namespace

// ---- SharedFileLock ----
//
// An open-file-description record lock on the whole lock file: the system
// lets it go when its process ends in any way, so a lock a killed save left is
// free for the next one at once, and NFS and SMB clients hand it to the server,
// which keeps out the other machines too. The holder of the exclusive lock
// removes the file as it lets go; a taker that finds its file removed under it
// starts again.

struct SharedFileLock::Impl {
    QByteArray name;
    int fd = -1;
    bool exclusive = false;
};

namespace {

constexpr int kLockWaitMs = 10000; // about as long as a save can take
constexpr int kBriefLockWaitMs = 500;

enum class LockResult { Taken, Busy, NoPlace };

struct LockAttempt {
    LockResult result = LockResult::NoPlace;
    int error = 0; // NoPlace: why
    int fd = -1;
    bool exclusive = false;
};

// What a lock file gets, so that whoever may write the file it guards may
// open it for writing: the file's permissions, group and ACL; for a file not
// made yet, the permissions a new file gets.
struct LockLooks {
    mode_t mode = 0600;
    bool keepGroup = false;
    gid_t gid = 0;
    QByteArray acl;
};

// `st`: the target's stat, when the caller has it (st_nlink 0 when not).
LockLooks lockLooksOf(const QByteArray& target, struct stat st)
{
    LockLooks looks;
    if ((st.st_nlink != 0 || ::stat(target.constData(), &st) == 0) && S_ISREG(st.st_mode)) {
        looks.mode = st.st_mode & 0666;
        looks.keepGroup = true;
        looks.gid = st.st_gid;
        const ssize_t n = ::getxattr(target.constData(), "system.posix_acl_access", nullptr, 0);
        if (n > 0) {
            looks.acl.resize(n);
            const ssize_t got = ::getxattr(target.constData(), "system.posix_acl_access", looks.acl.data(), size_t(n));
            looks.acl.resize(got > 0 ? got : 0);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        looks.mode = 0666 & ~mask;
    }
    return looks;
}

// Best done: a lock file another user cannot open for writing still serves
// (shared), and its maker holds it already. `st` is the new file's stat.
void giveLooks(int fd, const struct stat& st, const LockLooks& looks)
{
    if (looks.keepGroup && st.st_gid != looks.gid && ::fchown(fd, uid_t(-1), looks.gid) != 0) {}
    if (!looks.acl.isEmpty()
        && ::fsetxattr(fd, "system.posix_acl_access", looks.acl.constData(), size_t(looks.acl.size()), 0) != 0) {}
    if ((st.st_mode & 07777) != looks.mode && ::fchmod(fd, looks.mode) != 0) {}
}

LockStepHook& lockStepHook()
{
    static LockStepHook hook;
    return hook;
}

void lockStep(const char* step, const QByteArray& name)
{
    if (lockStepHook())
        lockStepHook()(step, name);
}

int openLockFile(const QByteArray& name, int flags, mode_t mode = 0)
{
    return openNoBlock(name, flags | O_NOFOLLOW, mode);
}

LockAttempt tryLock(const QByteArray& name, const LockLooks& looks)
{
    int unopenable = 0;
    for (int again = 0; again < 100; ++again) {
        bool writable = true;
        // Its holder removes the lock file as it lets go, so as a rule there
        // is none: made, and given its looks at once.
        int fd = openLockFile(name, O_RDWR | O_CREAT | O_EXCL, looks.mode);
        const bool made = fd >= 0;
        if (fd < 0) {
            if (errno != EEXIST)
                return {LockResult::NoPlace, errno}; // no lock file, and the folder takes none
            lockStep("found", name);
            fd = openLockFile(name, O_RDWR);
        }
        if (fd < 0) {
            int e = errno;
            if (e == ENOENT)
                continue; // removed in between
            if (e == EACCES || e == EPERM || e == EROFS) {
                fd = openLockFile(name, O_RDONLY);
                if (fd < 0) {
                    e = errno;
                    // Another user's lock file in the instant between its
                    // making and its looks (the umask's permissions): again,
                    // for a moment.
                    if ((e == EACCES || e == EPERM) && ++unopenable < 20) {
                        ::usleep(1000);
                        continue;
                    }
                    return {LockResult::NoPlace, e};
                }
                writable = false;
            } else {
                return {LockResult::NoPlace, e}; // ELOOP: a link planted in its place
            }
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int e = errno;
            closeQuietly(fd);
            if (e == ENOENT || e == ESTALE)
                continue; // removed under it (a network share tells so late)
            return {LockResult::NoPlace, e};
        }
        if (!S_ISREG(st.st_mode)) {
            closeQuietly(fd);
            return {LockResult::NoPlace, S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile};
        }
        if (made)
            giveLooks(fd, st, looks);
        struct flock whole {};
        whole.l_type = writable ? F_WRLCK : F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
            lockStep("locked", name);
            // Another process may have taken the file (even one made here a
            // moment ago), and removed it as it let go.
            struct stat now;
            if (::stat(name.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
                return {LockResult::Taken, 0, fd, writable};
            closeQuietly(fd); // removed by its holder as it let go: again
            continue;
        }
        const int e = errno;
        closeQuietly(fd);
        if (e == EAGAIN || e == EACCES)
            return {LockResult::Busy};
        if (e != EINTR)
            return {LockResult::NoPlace, e};
    }
    return {LockResult::Busy};
}

// Tries again while another process holds the lock, for as long as asked,
// and says so while it waits.
LockAttempt takeLock(const QByteArray& name, const LockLooks& looks, LockWait wait)
{
    QElapsedTimer clock;
    clock.start();
    bool said = false;
    LockAttempt attempt;
    for (;;) {
        attempt = tryLock(name, looks);
        if (attempt.result != LockResult::Busy || wait == LockWait::None
            || clock.elapsed() >= (wait == LockWait::Brief ? kBriefLockWaitMs : kLockWaitMs))
            break;
        if (!said && wait == LockWait::Bounded && hooks().waiting) {
            hooks().waiting(true);
            said = true;
        }
        ::usleep(10000);
    }
    if (said)
        hooks().waiting(false);
    return attempt;
}

// Whether this process has not yet said that the file's lock is a private one;
// from now on it has.
bool firstPrivateLockOf(const QByteArray& target)
{
    static std::set<QByteArray> said;
    return firstTimeIn(said, target);
}

} // namespace

void SetLockStepHook(LockStepHook hook) { lockStepHook() = std::move(hook); }

SharedFileLock::SharedFileLock(const QString& path, LockWait wait) : d_(new Impl)
{
    struct stat st;
    const QByteArray target = targetOf(path, &st);
    QByteArray name = target + ".oppsett.lock";
    LockAttempt attempt = takeLock(name, lockLooksOf(target, st), wait);
    if (attempt.result == LockResult::NoPlace && (attempt.error == ENOENT || attempt.error == ENOTDIR)) {
        // The file's folder is gone: no save can make the file there, and the
        // save says so itself. Nothing to lock.
        return;
    }
    if (attempt.result == LockResult::NoPlace) {
        // No lock beside the file: a private one, keyed by the file's path.
        const int besideError = attempt.error;
        QString why;
        const QString folder = privateLockFolder(&why);
        if (!folder.isEmpty()) {
            const QByteArray base = QFile::encodeName(folder + pathKey(target));
            const QByteArray privateName = base + ".lock";
            attempt = takeLock(privateName, LockLooks{}, wait);
            if (attempt.result == LockResult::NoPlace)
                why = QStringLiteral("%1: %2").arg(QFile::decodeName(privateName), SystemReason(attempt.error));
            if (attempt.result == LockResult::Taken && firstPrivateLockOf(target))
                note(
                    QStringLiteral("ADVARSEL: Låsfilen %1 kan ikke brukes (%2). Lagringene av %3 låses i stedet med en "
                                   "privat lås i %4, som holder andre kopier av programmet for denne brukeren ute, "
                                   "men ikke andre brukere.")
                        .arg(QFile::decodeName(name), SystemReason(besideError), path, folder));
            name = privateName;
        }
        if (attempt.result == LockResult::NoPlace) {
            delete d_;
            d_ = nullptr;
            throw Error(QStringLiteral("Kan ikke lagre filen %1: kan ikke låse filen for lagring (%2: %3; %4)")
                            .arg(path, QFile::decodeName(target + ".oppsett.lock"), SystemReason(besideError), why));
        }
    }
    if (attempt.result == LockResult::Busy) {
        delete d_;
        d_ = nullptr;
        throw LockBusy(QStringLiteral("Kan ikke lagre filen %1: et annet program lagrer den akkurat nå").arg(path));
    }
    d_->name = name;
    d_->fd = attempt.fd;
    d_->exclusive = attempt.exclusive;
}

SharedFileLock::~SharedFileLock()
{
    if (!d_)
        return;
    // Only the holder of the exclusive lock removes the file: holders of the
    // shared lock may be more than one.
    if (d_->exclusive)
        ::unlink(d_->name.constData());
    closeQuietly(d_->fd);
    delete d_;
}

} // namespace platform

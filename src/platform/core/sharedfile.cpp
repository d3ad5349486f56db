#include "platform/core/sharedfile.h"

#include "platform/core/error.h"
#include "platform/core/reasons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr qsizetype kWriteBuffer = 64 * 1024;

// A file whose modification time lies less than the racy window before the
// moment of its stamp is racy: a later write of the same size could carry the
// same time, and only the content can then tell (see ChangedSince). The window
// must cover the file system's real time stamp granularity.
//
// Local Linux file systems with nanosecond stamps (ext4 with its usual large
// inodes, XFS, Btrfs, F2FS, tmpfs, and overlays on them) take the time from the
// kernel's coarse clock, which moves at every tick (1 to 10 ms) and lags the
// real clock by at most one tick: once the real clock is a window of several
// ticks past the stamped time, every later write gets a later time. A stamp
// with no nanoseconds at all says the file system keeps whole seconds (ext4
// with small inodes, many network file systems) and gets the wide window.
// Every other file system (FAT and exFAT with two seconds, CIFS/SMB and NFS
// with the server's clock, anything unknown) gets the wide window too: there
// a save right after a load or another save reads the file once more.
constexpr qint64 kFineRacyWindowNs = qint64(50) * 1000 * 1000;
constexpr qint64 kWideRacyWindowNs = qint64(2) * 1000 * 1000 * 1000;

bool fineTimeStamps(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53ul:       // ext2, ext3, ext4
    case 0x58465342ul:   // XFS
    case 0x9123683Eul:   // Btrfs
    case 0xF2F52010ul:   // F2FS
    case 0x01021994ul:   // tmpfs
    case 0x794C7630ul:   // overlayfs (its files are those of a local upper layer)
        return true;
    default:
        return false;
    }
}

// Whether the key is new to `seen`, one of this process's sets of files it
// does something for once only; from now on it is not.
bool firstTimeIn(std::set<QByteArray>& seen, const QByteArray& key)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> hold(mutex);
    return seen.insert(key).second;
}

// Whether this process has not yet looked for stray temporary files of the
// file at target (a resolved path); from now on it has.
bool firstSweepOf(const QByteArray& target)
{
    static std::set<QByteArray> swept;
    return firstTimeIn(swept, target);
}

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The stamp of the file open at fd, whose stat is st.
FileStamp stampOf(int fd, const struct stat& st, std::uint64_t checksum)
{
    FileStamp s;
    s.exists = true;
    s.device = std::uint64_t(st.st_dev);
    s.inode = std::uint64_t(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.checksum = checksum;
    const qint64 window =
        st.st_mtim.tv_nsec != 0 && fineTimeStamps(fd) ? kFineRacyWindowNs : kWideRacyWindowNs;
    s.racy = s.mtimeNs + window > nowNs();
    return s;
}

bool sameFile(const FileStamp& a, const struct stat& st)
{
    const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return a.exists && a.device == std::uint64_t(st.st_dev) && a.inode == std::uint64_t(st.st_ino)
        && a.size == qint64(st.st_size) && a.mtimeNs == mtime;
}

// Why something that is not a regular file is not read or replaced.
QString kindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return SystemReason(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("det er ikke en vanlig fil, men en FIFO (en rørledning)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("det er ikke en vanlig fil, men en enhet");
    if (S_ISSOCK(mode))
        return QStringLiteral("det er ikke en vanlig fil, men en sokkel");
    return QStringLiteral("det er ikke en vanlig fil");
}

QString tooLargeReason()
{
    return QStringLiteral("filen er større enn %1 MiB").arg(kMaxSharedFileSize / (1024 * 1024));
}

QString danglingReason() { return QStringLiteral("den symbolske lenken peker på en fil som ikke finnes"); }

int openNoBlock(const QByteArray& name, int flags)
{
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, const char* p, qsizetype n, qint64 offset, int* savedErrno)
{
    while (n > 0) {
        const ssize_t w = offset < 0 ? ::write(fd, p, size_t(n)) : ::pwrite(fd, p, size_t(n), off_t(offset));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            *savedErrno = errno;
            return false;
        }
        p += w;
        n -= w;
        if (offset >= 0)
            offset += w;
    }
    return true;
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// read(2), again after a signal: the count, 0 at the end, or -1 with errno.
ssize_t readOn(int fd, char* to, size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, to, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// The regular file a path leads to: the path itself, or the end of its
// symbolic links. Empty, with the errno, when it cannot be resolved. `plain`
// gets the path's own stat when it is no link (else it is left as it is).
QByteArray resolved(const QByteArray& name, int* savedErrno, struct stat* plain = nullptr)
{
    struct stat lst;
    if (::lstat(name.constData(), &lst) != 0) {
        *savedErrno = errno;
        return {};
    }
    if (!S_ISLNK(lst.st_mode)) {
        if (plain)
            *plain = lst;
        return name;
    }
    char* real = ::realpath(name.constData(), nullptr);
    if (!real) {
        *savedErrno = errno;
        return {};
    }
    const QByteArray out(real);
    std::free(real);
    return out;
}

// Writes the bytes over the regular file's content from its start, flushes
// them, and only then cuts what is left of a longer old content. 0, or the
// errno of the failure.
int overwriteInPlace(const QByteArray& name, const QByteArray& bytes, FileStamp* stamp, std::uint64_t checksum)
{
    const int fd = openNoBlock(name, O_WRONLY);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        closeQuietly(fd);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        closeQuietly(fd);
        return EINVAL;
    }
    int e = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size(), 0, &e) || ::fdatasync(fd) != 0) {
        e = e ? e : errno;
        closeQuietly(fd);
        return e;
    }
    if (qint64(st.st_size) > bytes.size()) {
        if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0) {
            e = errno;
            closeQuietly(fd);
            return e;
        }
    }
    if (::fstat(fd, &st) != 0) {
        e = errno;
        closeQuietly(fd);
        return e;
    }
    if (stamp)
        *stamp = stampOf(fd, st, checksum);
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Tovaldir/");
}

SharedFileHooks& hooks()
{
    static SharedFileHooks h;
    return h;
}

void note(const QString& line)
{
    if (hooks().note)
        hooks().note(line);
}

QString pathKey(const QByteArray& target)
{
    return QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha1).toHex().left(16));
}

// `st`, when given, gets the target's stat when that comes with the looking
// (a path that is no link), else st_nlink 0.
QByteArray targetOf(const QString& path, struct stat* st = nullptr)
{
    const QByteArray name = QFile::encodeName(path);
    int e = 0;
    if (st)
        st->st_nlink = 0;
    const QByteArray target = resolved(name, &e, st);
    return target.isEmpty() ? name : target;
}

// Makes the folder and its parents, and keeps it to this user (0700). 0 or the errno.
int makePrivateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype i = 1; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/')
            continue;
        if (::mkdir(name.left(i).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if ((st.st_mode & 077) && st.st_uid == ::geteuid())
        ::chmod(name.constData(), 0700);
    return 0;
}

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

// Writes a file whole, through a temporary file "<name>.XXXXXX" and a rename.
// 0 or the errno.
int writeFileAtomically(const QByteArray& name, const QByteArray& bytes)
{
    QByteArray tmpl = name + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size(), -1, &e) || ::fsync(fd) != 0) {
        e = e ? e : errno;
        closeQuietly(fd);
        ::unlink(tmpl.constData());
        return e;
    }
    if ((::close(fd) != 0 && errno != EINTR) || ::rename(tmpl.constData(), name.constData()) != 0) {
        e = errno;
        ::unlink(tmpl.constData());
        return e;
    }
    return 0;
}

// The note beside a recovery copy: the file it belongs to, what that file was
// when the save began (device, inode, size, time stamp), then its old content.
QByteArray noteBytes(const QByteArray& target, const FileStamp& before, const QByteArray& old)
{
    return target + '\n' + QByteArray::number(qulonglong(before.device)) + '\n'
        + QByteArray::number(qulonglong(before.inode)) + '\n' + QByteArray::number(before.size) + '\n'
        + QByteArray::number(before.mtimeNs) + '\n' + old;
}

struct Note {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QByteArray old;
};

// False for a note of another file, and for one that does not say all of the above.
bool parseNote(const QByteArray& bytes, const QByteArray& target, Note* out)
{
    if (!bytes.startsWith(target + '\n'))
        return false;
    qsizetype at = target.size() + 1;
    QByteArray fields[4];
    for (QByteArray& field : fields) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return false;
        field = bytes.mid(at, end - at);
        at = end + 1;
    }
    bool ok[4];
    out->device = fields[0].toULongLong(&ok[0]);
    out->inode = fields[1].toULongLong(&ok[1]);
    out->size = fields[2].toLongLong(&ok[2]);
    out->mtimeNs = fields[3].toLongLong(&ok[3]);
    out->old = bytes.mid(at);
    return ok[0] && ok[1] && ok[2] && ok[3] && out->old.size() == out->size;
}

// Whether `now` is what an in-place write of `fresh` over `old` leaves when it
// is cut short: the new content's start, then the rest of the old (the old
// content when nothing was written yet; the new content and the old one's
// tail when only the cut at the end was missing).
bool leftByACutSave(const QByteArray& now, const QByteArray& fresh, const QByteArray& old)
{
    const qsizetype n = std::min(now.size(), fresh.size());
    qsizetype p = 0;
    while (p < n && now[p] == fresh[p])
        ++p;
    const QByteArrayView restNow = QByteArrayView(now).sliced(p);
    const QByteArrayView restOld = p < old.size() ? QByteArrayView(old).sliced(p) : QByteArrayView();
    return restNow == restOld;
}

void removeRecoveryCopy(const QByteArray& copy)
{
    ::unlink(copy.constData());
    ::unlink((copy + ".sti").constData());
}

// A recovery copy or note that a kill cut short while it was written
// ("<copy>.XXXXXX", "<copy>.sti.XXXXXX": the finished copy has no suffix, its
// note ".sti") is of no use to anyone. Called under the file's lock, so no
// other save of the file writes one now.
void removeUnfinishedRecoveryCopies(const QByteArray& copy)
{
    const QFileInfo info(QFile::decodeName(copy));
    const QDir dir(info.absolutePath());
    const QString prefix = info.fileName() + u'.';
    const QStringList entries = dir.entryList({prefix + QStringLiteral("??????"), prefix + QStringLiteral("sti.??????")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QByteArray name = QFile::encodeName(dir.filePath(entry));
        struct stat st;
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(name.constData());
    }
}

// This program's temporary files of the file's name: "<name>.oppsett-XXXXXX.tmp".
bool isOwnTemporaryName(const QString& entry, const QString& base)
{
    const QString prefix = base + QStringLiteral(".oppsett-");
    return entry.size() == prefix.size() + 10 && entry.startsWith(prefix) && entry.endsWith(QLatin1String(".tmp"));
}

// ---- What a file is to everyone else ----

// A file's extended attributes (the ACL among them, as system.posix_acl_access),
// by its path, or by fd when the path is empty. A file system without them
// gives none. False when they cannot be read.
using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

bool readAttributes(const QByteArray& path, int fd, Attributes* out)
{
    out->clear();
    const auto list = [&](char* to, size_t size) {
        return fd >= 0 ? ::flistxattr(fd, to, size) : ::listxattr(path.constData(), to, size);
    };
    const auto get = [&](const char* name, void* to, size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, name, to, size) : ::getxattr(path.constData(), name, to, size);
    };
    QByteArray names;
    for (int attempt = 0;; ++attempt) {
        const ssize_t n = list(nullptr, 0);
        if (n < 0)
            return errno == ENOTSUP;
        if (n == 0)
            return true;
        names.resize(n);
        const ssize_t got = list(names.data(), size_t(n));
        if (got >= 0) {
            names.resize(got);
            break;
        }
        if (errno != ERANGE || attempt == 3)
            return false;
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        for (int attempt = 0;; ++attempt) {
            const ssize_t n = get(name.constData(), nullptr, 0);
            if (n < 0)
                return false;
            value.resize(n);
            const ssize_t got = n == 0 ? 0 : get(name.constData(), value.data(), size_t(n));
            if (got >= 0) {
                value.resize(got);
                break;
            }
            if (errno != ERANGE || attempt == 3)
                return false;
        }
        out->emplace_back(name, value);
    }
    return true;
}

// Whether this user's new file can take over the old file's owner and group.
bool canKeepOwner(const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (me == 0)
        return true;
    if (st.st_uid != me)
        return false;
    if (st.st_gid == ::getegid())
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, st.st_gid) != groups.begin() + got;
}

// Makes the new file at fd what the old one (target, whose stat is st) is to
// everyone else: its owner and group, its ACL and extended attributes, its
// permissions. False when any of that cannot be done.
bool takeOverTheFile(int fd, const QByteArray& target, const struct stat& st)
{
    // (A folder's set-group-ID bit may have given the new file another group.)
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
        return false;
    Attributes old;
    Attributes fresh;
    if (!readAttributes(target, -1, &old) || !readAttributes({}, fd, &fresh))
        return false;
    for (const auto& attribute : fresh) {
        const QByteArray& name = attribute.first;
        const bool kept = std::any_of(old.begin(), old.end(), [&](const auto& a) { return a.first == name; });
        if (!kept && ::fremovexattr(fd, name.constData()) != 0)
            return false;
    }
    for (const auto& attribute : old) {
        const QByteArray& name = attribute.first;
        const QByteArray& value = attribute.second;
        const bool same = std::any_of(fresh.begin(), fresh.end(), [&](const auto& a) { return a.first == name && a.second == value; });
        if (!same && ::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

} // namespace

// Thirty-two bytes at a time: four lanes, each mixing in one word of the block
// by a multiply and a rotation. The lanes do not wait for each other, so the
// processor works on them side by side; the bytes of a block split between two
// pieces wait for the rest.
namespace {
inline std::uint64_t mixWord(std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return (h << 29) | (h >> 35);
}
} // namespace

void ContentChecksum::mixBlock(const unsigned char* block)
{
    std::uint64_t w[4];
    std::memcpy(w, block, sizeof w);
    for (int lane = 0; lane < 4; ++lane)
        h_[lane] = mixWord(h_[lane], w[lane]);
}

void ContentChecksum::add(const char* data, qsizetype n)
{
    total_ += std::uint64_t(n);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (pendingCount_ > 0) {
        const int take = int(std::min<qsizetype>(n, kBlock - pendingCount_));
        std::memcpy(pending_ + pendingCount_, bytes, size_t(take));
        pendingCount_ += take;
        bytes += take;
        n -= take;
        if (pendingCount_ < kBlock)
            return;
        mixBlock(pending_);
        pendingCount_ = 0;
    }
    std::uint64_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3];
    for (; n >= kBlock; bytes += kBlock, n -= kBlock) {
        std::uint64_t w[4];
        std::memcpy(w, bytes, sizeof w);
        h0 = mixWord(h0, w[0]);
        h1 = mixWord(h1, w[1]);
        h2 = mixWord(h2, w[2]);
        h3 = mixWord(h3, w[3]);
    }
    h_[0] = h0, h_[1] = h1, h_[2] = h2, h_[3] = h3;
    std::memcpy(pending_, bytes, size_t(n));
    pendingCount_ = int(n);
}

std::uint64_t ContentChecksum::value() const
{
    std::uint64_t tail[4] = {0, 0, 0, 0};
    std::memcpy(tail, pending_, size_t(pendingCount_));
    std::uint64_t h = total_ << 3;
    for (int lane = 0; lane < 4; ++lane)
        h = mixWord(h ^ mixWord(h_[lane], tail[lane]), std::uint64_t(lane + 1));
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

ReadStatus ReadSharedFile(const QString& path, QByteArray* bytes, QString* reason, FileStamp* stamp)
{
    const auto unreadable = [&](const QString& why) {
        if (reason)
            *reason = why;
        return ReadStatus::Unreadable;
    };
    if (stamp)
        *stamp = FileStamp{};
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        const int e = name.isEmpty() ? ENOENT : errno;
        if (e == ENOENT || e == ENOTDIR) {
            struct stat lst;
            if (e == ENOENT && ::lstat(name.constData(), &lst) == 0 && S_ISLNK(lst.st_mode))
                return unreadable(danglingReason());
            return ReadStatus::Missing;
        }
        return unreadable(SystemReason(e));
    }
    // Nothing but a regular file is opened: opening a device can do things.
    if (!S_ISREG(st.st_mode))
        return unreadable(kindReason(st.st_mode));
    if (qint64(st.st_size) > kMaxSharedFileSize)
        return unreadable(tooLargeReason());
    const int fd = openNoBlock(name, O_RDONLY);
    if (fd < 0) {
        const int e = errno;
        return e == ENOENT ? ReadStatus::Missing : unreadable(SystemReason(e));
    }
    // What was opened may have been put there after the stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) > kMaxSharedFileSize) {
        const int e = errno;
        const bool regular = S_ISREG(st.st_mode);
        closeQuietly(fd);
        return unreadable(!regular ? kindReason(st.st_mode)
                                   : qint64(st.st_size) > kMaxSharedFileSize ? tooLargeReason() : SystemReason(e));
    }
    if (!bytes) {
        // Only the stamp is asked for: the content goes through a small buffer
        // into the checksum, and is never held whole.
        ContentChecksum sum;
        qint64 have = 0;
        char piece[kWriteBuffer];
        for (;;) {
            const ssize_t n = readOn(fd, piece, sizeof piece);
            if (n < 0) {
                const int e = errno;
                closeQuietly(fd);
                return unreadable(SystemReason(e));
            }
            if (n == 0)
                break;
            have += n;
            if (have > kMaxSharedFileSize) {
                closeQuietly(fd);
                return unreadable(tooLargeReason());
            }
            sum.add(piece, n);
        }
        if (stamp)
            *stamp = stampOf(fd, st, sum.value());
        closeQuietly(fd);
        return ReadStatus::Read;
    }
    QByteArray out;
    out.resize(qsizetype(st.st_size) + 1);
    qsizetype have = 0;
    for (;;) {
        if (have == out.size()) {
            // It grows while it is read: read on, to the bound.
            if (out.size() > kMaxSharedFileSize) {
                closeQuietly(fd);
                return unreadable(tooLargeReason());
            }
            out.resize(std::min<qint64>(qint64(out.size()) * 2, kMaxSharedFileSize + 1));
        }
        const ssize_t n = readOn(fd, out.data() + have, size_t(out.size() - have));
        if (n < 0) {
            const int e = errno;
            closeQuietly(fd);
            return unreadable(SystemReason(e));
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > kMaxSharedFileSize) {
        closeQuietly(fd);
        return unreadable(tooLargeReason());
    }
    out.truncate(have);
    if (stamp) {
        ContentChecksum sum;
        sum.add(out.constData(), out.size());
        *stamp = stampOf(fd, st, sum.value());
    }
    closeQuietly(fd);
    *bytes = std::move(out);
    return ReadStatus::Read;
}

bool ChangedSince(const QString& path, FileStamp& stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? stamp.exists : true;
    if (!sameFile(stamp, st))
        return true;
    if (!stamp.racy)
        return false;
    FileStamp now;
    if (ReadSharedFile(path, nullptr, nullptr, &now) != ReadStatus::Read || now.device != stamp.device
        || now.inode != stamp.inode || now.size != stamp.size || now.mtimeNs != stamp.mtimeNs
        || now.checksum != stamp.checksum)
        return true;
    stamp.racy = now.racy;
    return false;
}

ReadStatus ReadSettledFile(const QString& path, QByteArray* bytes, bool endedWithLineEnd, QString* reason)
{
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer clock;
    clock.start();
    QByteArray now;
    QByteArray before;
    bool waited = false;
    bool settled = false;
    ReadStatus status;
    for (;;) {
        FileStamp stamp;
        status = ReadSharedFile(path, &now, reason, &stamp);
        if (status != ReadStatus::Read)
            break;
        struct stat st;
        const bool steady = ::stat(name.constData(), &st) == 0 && sameFile(stamp, st);
        const bool whole = !endedWithLineEnd || now.isEmpty() || now.endsWith('\n') || now.endsWith('\r');
        const bool agrees = waited && now == before;
        if (steady && whole && (!waited || agrees)) {
            settled = true;
            break;
        }
        if (clock.elapsed() >= 2000)
            break;
        before = now;
        waited = true;
        ::usleep(20000);
    }
    if (waited && status == ReadStatus::Read) {
        const qint64 ms = clock.elapsed();
        note(settled ? QStringLiteral("Filen %1 ble skrevet av et annet program mens den ble lest; lagringen ventet %2 ms "
                                      "på at den ble ferdig.")
                           .arg(path)
                           .arg(ms)
                     : QStringLiteral("ADVARSEL: Filen %1 ble skrevet av et annet program mens den ble lest, og ble ikke "
                                      "ferdig på %2 ms; lagringen bygger på det som står i den nå.")
                           .arg(path)
                           .arg(ms));
    }
    if (status == ReadStatus::Read)
        *bytes = std::move(now);
    return status;
}

void SetSharedFileHooks(SharedFileHooks h) { hooks() = std::move(h); }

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

constexpr int kLockWaitMs = 10000;   // about as long as a save can take
constexpr int kBriefLockWaitMs = 500;

enum class LockResult { Taken, Busy, NoPlace };

struct LockAttempt {
    LockResult result = LockResult::NoPlace;
    int error = 0;   // NoPlace: why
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
    if (looks.keepGroup && st.st_gid != looks.gid && ::fchown(fd, uid_t(-1), looks.gid) != 0) {
    }
    if (!looks.acl.isEmpty()
        && ::fsetxattr(fd, "system.posix_acl_access", looks.acl.constData(), size_t(looks.acl.size()), 0) != 0) {
    }
    if ((st.st_mode & 07777) != looks.mode && ::fchmod(fd, looks.mode) != 0) {
    }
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
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
                return {LockResult::NoPlace, errno};   // no lock file, and the folder takes none
            lockStep("found", name);
            fd = openLockFile(name, O_RDWR);
        }
        if (fd < 0) {
            int e = errno;
            if (e == ENOENT)
                continue;   // removed in between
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
                return {LockResult::NoPlace, e};   // ELOOP: a link planted in its place
            }
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int e = errno;
            closeQuietly(fd);
            if (e == ENOENT || e == ESTALE)
                continue;   // removed under it (a network share tells so late)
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
            closeQuietly(fd);   // removed by its holder as it let go: again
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
                note(QStringLiteral("ADVARSEL: Låsfilen %1 kan ikke brukes (%2). Lagringene av %3 låses i stedet med en "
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

// ---- SharedFileWriter ----

SharedFileWriter::SharedFileWriter(const QString& path) : path_(path) {}

SharedFileWriter::~SharedFileWriter() { discard(); }

void SharedFileWriter::discard()
{
    closeQuietly(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty())
        ::unlink(tempName_.constData());
    tempName_.clear();
}

void SharedFileWriter::fail(const QString& reason)
{
    discard();
    throw Error(QStringLiteral("Kan ikke lagre filen %1: %2").arg(path_, reason));
}

void SharedFileWriter::failErrno(int savedErrno) { fail(SystemReason(savedErrno)); }

void SharedFileWriter::open(bool underLock)
{
    const QByteArray name = QFile::encodeName(path_);
    int e = 0;
    QByteArray target = resolved(name, &e);
    struct stat st {};
    if (target.isEmpty()) {
        if (e != ENOENT)
            failErrno(e);
        struct stat lst;
        if (::lstat(name.constData(), &lst) == 0)
            fail(danglingReason());   // a link to nothing is not replaced by a file
        target = name;
        targetExists_ = false;
    } else if (::stat(target.constData(), &st) == 0) {
        targetExists_ = true;
        if (!S_ISREG(st.st_mode))
            fail(kindReason(st.st_mode));
        if (qint64(st.st_size) > kMaxSharedFileSize)
            fail(tooLargeReason());
        if (!(st.st_mode & S_IWUSR))
            fail(QStringLiteral("filen er skrivebeskyttet"));
        // A file this user may not write is not replaced either, though the
        // folder would let a rename do it. (Its owner may, by the bit above;
        // root may write any file but an immutable one, which a rename
        // refuses as it refuses a write.)
        const uid_t me = ::geteuid();
        if (me != 0 && me != st.st_uid && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
            e = errno;
            if (e == EACCES || e == EPERM)
                fail(QStringLiteral("denne brukeren har ikke skrivetilgang til filen"));
            if (e == EROFS)
                failErrno(e);
        }
    } else if (errno == ENOENT) {
        targetExists_ = false;
    } else {
        failErrno(errno);
    }
    target_ = QFile::decodeName(target);

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    // A stray temporary file is what a save killed between making its
    // temporary file and the rename leaves. This process's own saves never
    // leave one behind, so the folder is looked through at the first save of
    // each file in a process, not at every save: on a shared folder with many
    // files a listing costs more than the save.
    if (underLock && firstSweepOf(target)) {
        const QString baseName = QFile::decodeName(base);
        QDir dir(QFile::decodeName(folder));
        const QStringList entries =
            dir.entryList({baseName + QStringLiteral(".oppsett-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            struct stat est;
            const QByteArray entryName = folder + '/' + QFile::encodeName(entry);
            if (isOwnTemporaryName(entry, baseName) && ::lstat(entryName.constData(), &est) == 0
                && S_ISREG(est.st_mode))
                ::unlink(entryName.constData());
        }
    }

    // A rename gives everyone else the same file only when this user's new
    // file can have the old one's owner and group, and no other name leads to
    // the old one. (A sticky folder refuses the rename over another user's
    // file: such a file is written in place for its owner.)
    if (targetExists_ && (st.st_nlink != 1 || !canKeepOwner(st))) {
        beginInPlace(underLock);
        return;
    }
    QByteArray tmpl = folder + '/' + base + ".oppsett-XXXXXX.tmp";
    fd_ = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
        e = errno;
        const bool noNewFile = e == EACCES || e == EPERM || e == ENOSPC
#ifdef EDQUOT
            || e == EDQUOT
#endif
            ;
        if (!(targetExists_ && noNewFile))
            failErrno(e);
        // The folder takes no new file: the new content goes to a recovery
        // copy first, and into the file in place at the commit.
        beginInPlace(underLock);
        return;
    }
    tempName_ = tmpl;
    if (targetExists_) {
        // The new file takes the old one's owner, group, ACL, extended
        // attributes and permissions; where it cannot, the save goes in place.
        if (!takeOverTheFile(fd_, target, st)) {
            discard();
            beginInPlace(underLock);
        }
        return;
    }
    // A new file gets what the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0)
        failErrno(errno);
}

void SharedFileWriter::beginInPlace(bool underLock)
{
    // Two saves in place of one file would write over each other, and over
    // each other's recovery copy.
    if (!underLock && !lock_)
        lock_.emplace(path_);
    const QString copy = RecoveryCopyPath(target_);
    const QString folder = QFileInfo(copy).absolutePath();
    if (const int e = makePrivateFolder(folder))
        fail(QStringLiteral("kan ikke lage mappen for sikkerhetskopien %1: %2").arg(folder, SystemReason(e)));
    recoveryName_ = QFile::encodeName(copy);
    removeUnfinishedRecoveryCopies(recoveryName_);
    QByteArray tmpl = recoveryName_ + ".XXXXXX";
    fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        fail(QStringLiteral("kan ikke lage sikkerhetskopien %1: %2").arg(copy, SystemReason(e)));
    }
    tempName_ = tmpl;
    inPlace_ = true;
}

void SharedFileWriter::flushBuffer()
{
    int e = 0;
    if (!buffer_.isEmpty() && !writeAll(fd_, buffer_.constData(), buffer_.size(), -1, &e))
        failErrno(e);
    buffer_.clear();
}

void SharedFileWriter::write(QByteArrayView bytes)
{
    if (fd_ < 0)
        return;
    checksum_.add(bytes.data(), bytes.size());
    written_ += bytes.size();
    if (written_ > kMaxSharedFileSize)
        fail(tooLargeReason());
    if (buffer_.size() + bytes.size() > kWriteBuffer) {
        flushBuffer();
        if (bytes.size() >= kWriteBuffer) {
            int e = 0;
            if (!writeAll(fd_, bytes.data(), bytes.size(), -1, &e))
                failErrno(e);
            return;
        }
    }
    if (buffer_.capacity() < kWriteBuffer)
        buffer_.reserve(kWriteBuffer);
    buffer_.append(bytes.data(), bytes.size());
}

FileStamp SharedFileWriter::commit()
{
    if (fd_ < 0)
        fail(QStringLiteral("filen er ikke åpnet"));
    flushBuffer();
    if (::fsync(fd_) != 0)
        failErrno(errno);
    if (inPlace_)
        return commitInPlace();
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        failErrno(errno);
    const FileStamp stamp = stampOf(fd_, st, checksum_.value());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        failErrno(errno);
    if (::rename(tempName_.constData(), QFile::encodeName(target_).constData()) != 0)
        failErrno(errno);
    tempName_.clear();
    return stamp;
}

FileStamp SharedFileWriter::commitInPlace()
{
    const QByteArray target = QFile::encodeName(target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        failErrno(errno);
    // 1. The old content, to put back should the write fail, and what the file
    // is now, for the note that lets the next start tell whether the file is
    // still as this save leaves it.
    QByteArray old;
    FileStamp before;
    QString reason;
    if (ReadSharedFile(target_, &old, &reason, &before) != ReadStatus::Read)
        fail(reason);
    // 2. The recovery copy, complete, with its note.
    int e = writeFileAtomically(recoveryName_ + ".sti", noteBytes(target, before, old));
    if (e == 0 && ::rename(tempName_.constData(), recoveryName_.constData()) != 0)
        e = errno;
    if (e != 0) {
        ::unlink((recoveryName_ + ".sti").constData());
        fail(QStringLiteral("kan ikke lage sikkerhetskopien %1: %2").arg(QFile::decodeName(recoveryName_), SystemReason(e)));
    }
    tempName_.clear();
    QByteArray fresh;
    if (ReadSharedFile(QFile::decodeName(recoveryName_), &fresh, &reason) != ReadStatus::Read) {
        removeRecoveryCopy(recoveryName_);
        fail(reason);
    }
    // 3. Over the old content, cut only at the end.
    FileStamp stamp;
    e = overwriteInPlace(target, fresh, &stamp, checksum_.value());
    if (e != 0) {
        ContentChecksum oldSum;
        oldSum.add(old.constData(), old.size());
        if (overwriteInPlace(target, old, nullptr, oldSum.value()) == 0) {
            removeRecoveryCopy(recoveryName_);
            fail(SystemReason(e));
        }
        // Neither content is whole in the file now: the copy stays, and the
        // next start puts it in.
        fail(QStringLiteral("%1; den nye teksten er tatt vare på i %2 og settes inn ved neste oppstart")
                 .arg(SystemReason(e), QFile::decodeName(recoveryName_)));
    }
    removeRecoveryCopy(recoveryName_);
    return stamp;
}

QString RecoveryCopyPath(const QString& path)
{
    const QByteArray target = targetOf(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QString base = QFile::decodeName(slash < 0 ? target : target.mid(slash + 1));
    return stateFolder() + base + u'-' + pathKey(target) + QStringLiteral(".gjenoppretting");
}

namespace {

// Where a recovery copy is kept that was not put in: beside it, under a name
// of its own that no save uses ("<name>.ikke-lagret-<date>-<time>").
QString keepAside(const QByteArray& copy, const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    const QString stem = stateFolder() + QFile::decodeName(base) + QStringLiteral(".ikke-lagret-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString kept = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QByteArray keptName = QFile::encodeName(kept);
        struct stat st;
        if (::lstat(keptName.constData(), &st) == 0 || errno != ENOENT)
            continue;
        if (::rename(copy.constData(), keptName.constData()) == 0) {
            ::unlink((copy + ".sti").constData());
            return kept;
        }
        break;
    }
    return QFile::decodeName(copy);
}

} // namespace

Recovery RecoverInterruptedSave(const QString& path)
{
    const QString copy = RecoveryCopyPath(path);
    const QByteArray copyName = QFile::encodeName(copy);
    struct stat cst;
    const bool haveCopy = ::lstat(copyName.constData(), &cst) == 0;
    {
        const QFileInfo info(copy);
        const QString prefix = info.fileName() + u'.';
        if (!haveCopy
            && QDir(info.absolutePath())
                   .entryList({prefix + QStringLiteral("??????"), prefix + QStringLiteral("sti.??????")},
                              QDir::Files | QDir::Hidden | QDir::System)
                   .isEmpty())
            return {};
    }
    // Under the file's lock, so no save of another copy of the program is
    // halfway; while one is, its copy is its own.
    std::optional<SharedFileLock> lock;
    try {
        lock.emplace(path, LockWait::None);
    } catch (const LockBusy&) {
        return {};
    } catch (const Error&) {
        // No lock can be had at all: no save of this user's can run either.
    }
    removeUnfinishedRecoveryCopies(copyName);
    if (!haveCopy) {
        // A note whose copy never came (a kill between the two) belongs to no save.
        ::unlink((copyName + ".sti").constData());
        return {};
    }
    const QByteArray target = targetOf(path);
    QByteArray noteData;
    QString reason;
    if (ReadSharedFile(copy + QStringLiteral(".sti"), &noteData, &reason) != ReadStatus::Read
        || !noteData.startsWith(target + '\n')) {
        // Not a copy of this file (or its note is gone): left alone.
        return {};
    }
    Note noted;
    const bool known = parseNote(noteData, target, &noted);
    QByteArray fresh;
    if (ReadSharedFile(copy, &fresh, &reason) != ReadStatus::Read)
        return {Recovery::Outcome::Failed,
                QStringLiteral("FEIL: Kan ikke lese sikkerhetskopien %1 av %2: %3").arg(copy, path, reason)};
    QByteArray now;
    FileStamp nowStamp;
    const ReadStatus status = ReadSharedFile(path, &now, &reason, &nowStamp);
    if (status == ReadStatus::Read && now == fresh) {
        // The save had finished; only the copy was left.
        removeRecoveryCopy(copyName);
        return {};
    }
    QString why;
    if (status == ReadStatus::Missing)
        why = QStringLiteral("filen er fjernet siden");
    else if (status == ReadStatus::Unreadable)
        why = QStringLiteral("filen kan ikke leses (%1)").arg(reason);
    else if (!known)
        why = QStringLiteral("det kan ikke avgjøres om filen er endret siden");
    else if (nowStamp.device != noted.device || nowStamp.inode != noted.inode)
        why = QStringLiteral("filen er byttet ut siden");
    else if (!(nowStamp.size == noted.size && nowStamp.mtimeNs == noted.mtimeNs)
             && !leftByACutSave(now, fresh, noted.old))
        why = QStringLiteral("et annet program har skrevet i filen siden");
    if (!why.isEmpty()) {
        // What is there now is another program's, and is kept; the copy is
        // moved where no save of this program touches it.
        const QString kept = keepAside(copyName, target);
        return {Recovery::Outcome::Kept,
                QStringLiteral("ADVARSEL: En avbrutt lagring av %1 ble ikke fullført, fordi %2. Den nye teksten ligger i %3.")
                    .arg(path, why, kept)};
    }
    ContentChecksum sum;
    sum.add(fresh.constData(), fresh.size());
    const int e = overwriteInPlace(target, fresh, nullptr, sum.value());
    if (e != 0)
        return {Recovery::Outcome::Failed, QStringLiteral("FEIL: Kan ikke fullføre den avbrutte lagringen av %1 fra %2: %3")
                                               .arg(path, copy, SystemReason(e))};
    removeRecoveryCopy(copyName);
    return {Recovery::Outcome::Finished,
            QStringLiteral("Filen %1 er satt sammen igjen fra sikkerhetskopien %2: den forrige lagringen ble avbrutt.")
                .arg(path, copy)};
}

} // namespace platform

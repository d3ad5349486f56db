#include "sharedfile.h"

#include "error.h"
#include "reasons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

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

// Whether this process has not yet looked for stray temporary files of the
// file at target (a resolved path); from now on it has.
bool firstSweepOf(const QByteArray& target)
{
    static std::mutex mutex;
    static std::set<QByteArray> swept;
    const std::lock_guard<std::mutex> hold(mutex);
    return swept.insert(target).second;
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
// symbolic links. Empty, with the errno, when it cannot be resolved.
QByteArray resolved(const QByteArray& name, int* savedErrno)
{
    struct stat lst;
    if (::lstat(name.constData(), &lst) != 0) {
        *savedErrno = errno;
        return {};
    }
    if (!S_ISLNK(lst.st_mode))
        return name;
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

QString runtimeFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return base + QStringLiteral("/Tovaldir/");
}

QString pathKey(const QByteArray& target)
{
    return QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha1).toHex().left(16));
}

QByteArray targetOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int e = 0;
    const QByteArray target = resolved(name, &e);
    return target.isEmpty() ? name : target;
}

bool makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}

// The small file beside a recovery copy: the file it belongs to, and which one.
QByteArray sidecarBytes(const QByteArray& target, const struct stat& st)
{
    return target + '\n' + QByteArray::number(qulonglong(st.st_dev)) + '\n' + QByteArray::number(qulonglong(st.st_ino))
        + '\n';
}

// Writes a small file whole, through a temporary file and a rename.
int writeSmallFileAtomically(const QByteArray& name, const QByteArray& bytes)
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

void removeRecoveryCopy(const QByteArray& copy)
{
    ::unlink(copy.constData());
    ::unlink((copy + ".sti").constData());
}

// A recovery copy that a kill cut short while it was written ("<copy>.XXXXXX":
// the finished copy has no suffix, its note ".sti") is of no use to anyone.
// Called under the file's lock, so no other save of the file writes one now.
void removeUnfinishedRecoveryCopies(const QByteArray& copy)
{
    const QFileInfo info(QFile::decodeName(copy));
    const QDir dir(info.absolutePath());
    const QString prefix = info.fileName() + u'.';
    const QStringList entries =
        dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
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

// ---- SharedFileWriter ----

SharedFileWriter::SharedFileWriter(const QString& path, Mode mode) : path_(path), mode_(mode) {}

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

void SharedFileWriter::open(bool removeStrayTemporaryFiles)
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
    if (removeStrayTemporaryFiles && firstSweepOf(target)) {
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

    QByteArray tmpl = folder + '/' + base + ".oppsett-XXXXXX.tmp";
    fd_ = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
        e = errno;
        const bool noNewFile = e == EACCES || e == EPERM || e == ENOSPC
#ifdef EDQUOT
            || e == EDQUOT
#endif
            ;
        if (!(mode_ == Mode::InPlaceWhenNeeded && targetExists_ && noNewFile))
            failErrno(e);
        // The folder takes no new file: the new content goes to a recovery
        // copy first, and into the file in place at the commit.
        const QString copy = RecoveryCopyPath(target_);
        if (!makePrivateFolder(QFileInfo(copy).absolutePath()))
            fail(QStringLiteral("kan ikke lage mappen for sikkerhetskopien %1").arg(QFileInfo(copy).absolutePath()));
        recoveryName_ = QFile::encodeName(copy);
        removeUnfinishedRecoveryCopies(recoveryName_);
        tmpl = recoveryName_ + ".XXXXXX";
        fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd_ < 0) {
            e = errno;
            fail(QStringLiteral("kan ikke lage sikkerhetskopien %1: %2").arg(copy, SystemReason(e)));
        }
        tempName_ = tmpl;
        inPlace_ = true;
        return;
    }
    tempName_ = tmpl;
    // The new file takes the old one's permissions (and, for root, its owner);
    // a new file gets what the umask allows.
    mode_t mode;
    if (targetExists_) {
        mode = st.st_mode & 07777;
        if (::geteuid() == 0 && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Root may not change the owner on every file system; the content counts.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0)
        failErrno(errno);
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
    struct stat st;
    if (::stat(target.constData(), &st) != 0)
        failErrno(errno);
    // 1. The recovery copy, complete, with the note of what it is for.
    int e = writeSmallFileAtomically(recoveryName_ + ".sti", sidecarBytes(target, st));
    if (e == 0 && ::rename(tempName_.constData(), recoveryName_.constData()) != 0)
        e = errno;
    if (e != 0) {
        ::unlink((recoveryName_ + ".sti").constData());
        fail(QStringLiteral("kan ikke lage sikkerhetskopien %1: %2").arg(QFile::decodeName(recoveryName_), SystemReason(e)));
    }
    tempName_.clear();
    // 2. The old content, to put back should the write fail, and the new.
    QByteArray old;
    QByteArray fresh;
    QString reason;
    if (ReadSharedFile(target_, &old, &reason) != ReadStatus::Read
        || ReadSharedFile(QFile::decodeName(recoveryName_), &fresh, &reason) != ReadStatus::Read) {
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

QString RecoverInterruptedSave(const QString& path)
{
    const QString copy = RecoveryCopyPath(path);
    const QByteArray copyName = QFile::encodeName(copy);
    struct stat cst;
    if (::lstat(copyName.constData(), &cst) != 0)
        return {};
    const QByteArray target = targetOf(path);
    QByteArray note;
    QString reason;
    if (ReadSharedFile(copy + QStringLiteral(".sti"), &note, &reason) != ReadStatus::Read
        || !note.startsWith(target + '\n')) {
        // Not a copy of this file (or its note is gone): leave it alone.
        return {};
    }
    const QList<QByteArray> parts = note.split('\n');
    QByteArray fresh;
    if (ReadSharedFile(copy, &fresh, &reason) != ReadStatus::Read)
        return QStringLiteral("FEIL: Kan ikke lese sikkerhetskopien %1 av %2: %3").arg(copy, path, reason);
    QByteArray now;
    FileStamp nowStamp;
    const ReadStatus status = ReadSharedFile(path, &now, &reason, &nowStamp);
    if (status == ReadStatus::Read && now == fresh) {
        // The save had finished; only the copy was left.
        removeRecoveryCopy(copyName);
        return {};
    }
    if (status != ReadStatus::Read || parts.size() < 3 || QByteArray::number(qulonglong(nowStamp.device)) != parts[1]
        || QByteArray::number(qulonglong(nowStamp.inode)) != parts[2]) {
        // The file was replaced or removed since: what is there now is another
        // program's, and is kept. The copy stays for whoever wants it.
        return QStringLiteral("ADVARSEL: En avbrutt lagring av %1 ble ikke fullført, fordi filen er byttet ut siden. "
                              "Den nye teksten ligger i %2.")
            .arg(path, copy);
    }
    ContentChecksum sum;
    sum.add(fresh.constData(), fresh.size());
    const int e = overwriteInPlace(target, fresh, nullptr, sum.value());
    if (e != 0)
        return QStringLiteral("FEIL: Kan ikke fullføre den avbrutte lagringen av %1 fra %2: %3").arg(path, copy,
                                                                                                     SystemReason(e));
    removeRecoveryCopy(copyName);
    return QStringLiteral("Innstillingsfilen %1 er satt sammen igjen fra sikkerhetskopien %2: den forrige lagringen "
                          "ble avbrutt.")
        .arg(path, copy);
}

// ---- SharedFileLock ----
//
// An flock(2) on a lock file: the system lets it go when its process ends in
// any way, so a lock a killed save left is free for the next one at once. The
// holder removes the file as it lets go; a taker that finds its file removed
// under it starts again.

struct SharedFileLock::Impl {
    QByteArray name;
    int fd = -1;
};

namespace {

enum class LockResult { Taken, Busy, NoPlace };

LockResult takeLock(const QByteArray& name, int* fdOut)
{
    // Tried for a while: another copy of the program saves in a moment.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd;
        do {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return LockResult::NoPlace;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            closeQuietly(fd);
            return LockResult::NoPlace;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now;
            if (::stat(name.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
                *fdOut = fd;
                return LockResult::Taken;
            }
            closeQuietly(fd);   // removed by the holder as it let go: again
            continue;
        }
        const int e = errno;
        closeQuietly(fd);
        if (e != EWOULDBLOCK && e != EINTR)
            return LockResult::NoPlace;
        ::usleep(10000);
    }
    return LockResult::Busy;
}

} // namespace

SharedFileLock::SharedFileLock(const QString& path) : d_(new Impl)
{
    const QByteArray target = targetOf(path);
    LockResult result = takeLock(target + ".oppsett.lock", &d_->fd);
    d_->name = target + ".oppsett.lock";
    if (result == LockResult::NoPlace) {
        // The folder takes no lock file: the user's runtime folder, keyed by the path.
        const QString folder = runtimeFolder();
        makePrivateFolder(folder);
        d_->name = QFile::encodeName(folder + pathKey(target) + QStringLiteral(".lock"));
        result = takeLock(d_->name, &d_->fd);
    }
    if (result == LockResult::Taken)
        return;
    delete d_;
    d_ = nullptr;
    if (result == LockResult::Busy)
        throw Error(QStringLiteral("Kan ikke lagre filen %1: et annet program lagrer den akkurat nå").arg(path));
    throw Error(QStringLiteral("Kan ikke lagre filen %1: kan ikke låse filen for lagring").arg(path));
}

SharedFileLock::~SharedFileLock()
{
    if (!d_)
        return;
    ::unlink(d_->name.constData());
    closeQuietly(d_->fd);
    delete d_;
}

} // namespace platform

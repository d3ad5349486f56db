// Replacing a shared file: by rename when the new file can be what the old
// one was to everyone else, else in place with a recovery copy first.

#include "platform/core/sharedfile.h"

#include "platform/core/sharedfile_detail.h"
#include "platform/core/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

using namespace detail;

namespace {

// Whether this process has not yet looked for stray temporary files of the
// file at target (a resolved path); from now on it has.
bool firstSweepOf(const QByteArray& target)
{
    static std::set<QByteArray> swept;
    return firstTimeIn(swept, target);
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
        const bool same = std::any_of(fresh.begin(), fresh.end(),
                                      [&](const auto& a) { return a.first == name && a.second == value; });
        if (!same && ::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

} // namespace

namespace detail {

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

} // namespace detail

// ---- SharedFileWriter ----

namespace {

ReplaceHook& replaceHook()
{
    static ReplaceHook hook;
    return hook;
}

} // namespace

void SetReplaceHook(ReplaceHook hook) { replaceHook() = std::move(hook); }

void SharedFileWriter::beforeReplacing()
{
    if (!targetExists_ || !replaceHook())
        return;
    try {
        replaceHook()(path_, target_, written_, checksum_.value());
    } catch (...) {
        // The save is what counts.
    }
}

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
            fail(danglingReason()); // a link to nothing is not replaced by a file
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
        const QStringList entries = dir.entryList({baseName + QStringLiteral(".oppsett-*.tmp")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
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
    beforeReplacing();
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
        fail(QStringLiteral("kan ikke lage sikkerhetskopien %1: %2")
                 .arg(QFile::decodeName(recoveryName_), SystemReason(e)));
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

} // namespace platform

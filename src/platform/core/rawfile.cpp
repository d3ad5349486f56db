#include "platform/core/rawfile.h"

#include "platform/core/posixio.h"
#include "platform/core/reasons.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Opens a regular file without ever waiting on what stands there: looked at
// before it is opened (opening a device can do something of its own), opened
// without blocking, and looked at again, since something else may have been
// put there in between. The descriptor, or the error: EISDIR for a folder,
// kNotARegularFile for anything else that is no regular file. With `own`, the
// file is taken only as itself: a symbolic link at the path (kSymbolicLink) or
// a file with a second name (kSeveralNames) is refused, and nothing is created
// or emptied through either.
int openRegular(const QByteArray& name, int flags, int* fd, bool own = false)
{
    *fd = -1;
    struct stat st;
    if ((own ? ::lstat(name.constData(), &st) : ::stat(name.constData(), &st)) == 0) {
        if (S_ISLNK(st.st_mode))
            return kSymbolicLink;
        if (!S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
        if (own && st.st_nlink > 1)
            return kSeveralNames;
    }
    // Emptied only once it is known to be the file meant.
    const bool truncate = own && (flags & O_TRUNC);
    if (own)
        flags = (flags & ~O_TRUNC) | O_NOFOLLOW;
    const int opened = detail::openNoBlock(name, flags, 0666);
    if (opened < 0) {
        if (own && errno == ELOOP)
            return kSymbolicLink;
        return errno ? errno : EIO;
    }
    int refused = 0;
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode))
        refused = ::fstat(opened, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    else if (own && st.st_nlink > 1)
        refused = kSeveralNames;
    else if (truncate && ::ftruncate(opened, 0) != 0)
        refused = errno ? errno : EIO;
    if (refused != 0) {
        ::close(opened);
        return refused;
    }
    *fd = opened;
    return 0;
}

} // namespace

RawFile::~RawFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int RawFile::open(const QString& path, Mode mode)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    const int flags = mode == Mode::Append ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
    return openRegular(QFile::encodeName(path), flags, &fd_, true);
}

qint64 RawFile::size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return qint64(st.st_size);
}

int RawFile::write(const QByteArray& bytes, qsizetype* written)
{
    *written = 0;
    if (fd_ < 0)
        return EBADF;
    int e = 0;
    return detail::writeAll(fd_, bytes.constData(), bytes.size(), -1, &e, written) ? 0 : e;
}

int RawFile::close()
{
    if (fd_ < 0)
        return EBADF;
    int result = 0;
    if (::close(fd_) != 0 && errno != EINTR)
        result = errno;
    fd_ = -1;
    return result;
}

int CreateFreshFile(QFile& file, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
        // A stale file of an earlier run (or one planted as a second name of
        // another file): its name is freed, the file itself is not written.
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    const int fd = detail::openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        // Something was put in the freed name meanwhile.
        const int error = errno;
        return error == EEXIST || error == ELOOP ? kNotARegularFile : error;
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(name.constData());
        return EIO;
    }
    return 0;
}

int OpenRegularFileForReading(QFile& file, const QString& path)
{
    int fd;
    if (const int error = openRegular(QFile::encodeName(path), O_RDONLY, &fd); error != 0)
        return error;
    // A regular file never waits; the reads go on as for any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    return 0;
}

} // namespace platform

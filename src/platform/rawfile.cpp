#include "rawfile.h"

#include "reasons.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
    const QByteArray name = QFile::encodeName(path);
    // What is opened is looked at again, since it may have been put there
    // after the first look.
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    const int flags = mode == Mode::Append ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno ? errno : EIO;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotARegularFile;
    }
    fd_ = fd;
    return 0;
}

int RawFile::write(const QByteArray& bytes, qsizetype* written)
{
    *written = 0;
    if (fd_ < 0)
        return EBADF;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
        *written += n;
    }
    return 0;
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
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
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
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened (opening a device can do something of its
    // own), and again after, since it may have been put there in between.
    struct stat first;
    if (::stat(name.constData(), &first) == 0 && !S_ISREG(first.st_mode))
        return S_ISDIR(first.st_mode) ? EISDIR : kNotARegularFile;
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno ? errno : EIO;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        ::close(fd);
        return folder ? EISDIR : kNotARegularFile;
    }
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

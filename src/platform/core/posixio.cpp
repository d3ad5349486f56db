// The file layer's system calls, each written once.

#include "platform/core/posixio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::detail {

int openRetrying(const QByteArray& name, int flags, mode_t mode)
{
    int fd;
    do {
        // The mode counts only when the flags can create a file.
        fd = ::open(name.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openNoBlock(const QByteArray& name, int flags, mode_t mode)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end.
    return openRetrying(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
}

int openAtRetrying(int dirFd, const QByteArray& name, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(dirFd, name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Adds to `written` without clearing it, so the caller sets it to 0 first, as RawFile::write does.
bool writeAll(int fd, const char* p, qsizetype n, qint64 offset, int* savedErrno, qsizetype* written)
{
    while (n > 0) {
        const ssize_t w = offset < 0 ? ::write(fd, p, size_t(n)) : ::pwrite(fd, p, size_t(n), off_t(offset));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            *savedErrno = errno;
            return false;
        }
        // A write may take less than asked: with 10 bytes at offset 100, a first write of 4 leaves
        // 6 to go at 104.
        p += w;
        n -= w;
        if (written)
            *written += w;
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

ssize_t readOn(int fd, char* to, size_t size)
{
    ssize_t n;
    do {
        // The count may be short of `size`; only an interrupted call is repeated.
        n = ::read(fd, to, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace platform::detail

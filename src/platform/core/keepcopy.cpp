#include "platform/core/keepcopy.h"

#include "platform/core/error.h"
#include "platform/core/posixio.h"
#include "platform/core/reasons.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void fail(const QString& path, int errorNumber)
{
    throw Error(QStringLiteral("Kan ikke lagre filen %1: %2").arg(path, SystemReason(errorNumber)));
}

// Writes everything to fd; 0 or the system's error number.
int writeAll(int fd, const QByteArray& bytes)
{
    int e = 0;
    if (!detail::writeAll(fd, bytes.constData(), bytes.size(), -1, &e))
        return e;
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

} // namespace

QString KeepCopyBeside(const QString& path, const QString& suffix, const QByteArray& bytes)
{
    // The copy is no more open to others than the file it comes from.
    mode_t mode = 0600;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        mode = st.st_mode & 0666;
    for (int n = 1; n < 1000; ++n) {
        const QString copy = path + suffix + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QByteArray name = QFile::encodeName(copy);
        const int fd = detail::openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                            mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // taken, by a file or a link or anything else: the next name
            fail(copy, errno);
        }
        int e = writeAll(fd, bytes);
        if (::close(fd) != 0 && e == 0 && errno != EINTR)
            e = errno;
        if (e != 0) {
            ::unlink(name.constData());
            fail(copy, e);
        }
        return copy;
    }
    fail(path + suffix, EEXIST);
}

} // namespace platform

// Reading a shared file: bounded, never blocking, and read again while
// another program is still writing it.

#include "platform/core/sharedfile.h"

#include "platform/core/sharedfile_detail.h"
#include "platform/core/reasons.h"

#include <QFile>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace platform {

using namespace detail;

namespace {

// Opens the shared file for reading: a regular file within the bound, never
// opened in a way that blocks. The descriptor, or -1 with the status
// (Missing, or Unreadable and the reason).
int openShared(const QString& path, struct stat& st, ReadStatus* status, QString* reason)
{
    const auto unreadable = [&](const QString& why) {
        if (reason)
            *reason = why;
        *status = ReadStatus::Unreadable;
        return -1;
    };
    const auto missing = [&] {
        *status = ReadStatus::Missing;
        return -1;
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        const int e = name.isEmpty() ? ENOENT : errno;
        if (e == ENOENT || e == ENOTDIR) {
            struct stat lst;
            if (e == ENOENT && ::lstat(name.constData(), &lst) == 0 && S_ISLNK(lst.st_mode))
                return unreadable(danglingReason());
            return missing();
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
        return e == ENOENT ? missing() : unreadable(SystemReason(e));
    }
    // What was opened may have been put there after the stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) > kMaxSharedFileSize) {
        const int e = errno;
        const bool regular = S_ISREG(st.st_mode);
        closeQuietly(fd);
        return unreadable(!regular                                      ? kindReason(st.st_mode)
                              : qint64(st.st_size) > kMaxSharedFileSize ? tooLargeReason()
                                                                        : SystemReason(e));
    }
    *status = ReadStatus::Read;
    return fd;
}

} // namespace

namespace {

// Reads the opened file on, a piece at a time, into the sink, to the bound;
// the sink returns false to stop. The descriptor stays open.
ReadStatus readPieces(int fd, const std::function<bool(const char*, qsizetype)>& sink, QString* reason)
{
    qint64 have = 0;
    char piece[kWriteBuffer];
    for (;;) {
        const ssize_t n = readOn(fd, piece, sizeof piece);
        if (n < 0) {
            if (reason)
                *reason = SystemReason(errno);
            return ReadStatus::Unreadable;
        }
        if (n == 0)
            return ReadStatus::Read;
        have += n;
        if (have > kMaxSharedFileSize) {
            if (reason)
                *reason = tooLargeReason();
            return ReadStatus::Unreadable;
        }
        if (!sink(piece, n))
            return ReadStatus::Read;
    }
}

} // namespace

ReadStatus ReadSharedFilePieces(const QString& path, const std::function<bool(const char*, qsizetype)>& sink,
                                QString* reason)
{
    struct stat st;
    ReadStatus status;
    const int fd = openShared(path, st, &status, reason);
    if (fd < 0)
        return status;
    status = readPieces(fd, sink, reason);
    closeQuietly(fd);
    return status;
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
    struct stat st;
    ReadStatus status;
    const int fd = openShared(path, st, &status, reason);
    if (fd < 0)
        return status;
    if (!bytes) {
        // Only the stamp is asked for: the content goes through a small buffer
        // into the checksum, and is never held whole.
        ContentChecksum sum;
        status = readPieces(
            fd,
            [&](const char* piece, qsizetype n) {
                sum.add(piece, n);
                return true;
            },
            reason);
        if (status == ReadStatus::Read && stamp)
            *stamp = stampOf(fd, st, sum.value());
        closeQuietly(fd);
        return status;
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
        note(settled
                 ? QStringLiteral("Filen %1 ble skrevet av et annet program mens den ble lest; lagringen ventet %2 ms "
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

} // namespace platform

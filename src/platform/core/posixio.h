#pragma once
// The file layer's system calls, each written once: again after a signal
// (EINTR), with the errno of a failure.

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

namespace platform::detail {

// open(2), again after a signal: the descriptor, or -1 with errno.
int openRetrying(const QByteArray& name, int flags, mode_t mode = 0);

// The same, never blocking, never taking a terminal, closed on exec.
int openNoBlock(const QByteArray& name, int flags, mode_t mode = 0);

// openat(2) relative to the folder open at dirFd, again after a signal,
// closed on exec: the descriptor, or -1 with errno.
int openAtRetrying(int dirFd, const QByteArray& name, int flags, mode_t mode = 0);

// Writes all n bytes, at `offset` (pwrite) or, when it is negative, where the
// file stands. False, with the errno in savedErrno, when a write fails;
// `written`, when given, gets what was written either way.
bool writeAll(int fd, const char* p, qsizetype n, qint64 offset, int* savedErrno, qsizetype* written = nullptr);

void closeQuietly(int fd);

// read(2), again after a signal: the count, 0 at the end, or -1 with errno.
ssize_t readOn(int fd, char* to, size_t size);

} // namespace platform::detail

#pragma once
// The shared files' own helpers, used by their reader, writer, lock and
// recovery copy (sharedfile.h is the face the rest of the program sees).

#include "platform/core/posixio.h"
#include "platform/core/sharedfile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <set>
#include <sys/stat.h>

namespace platform::detail {

// The writer's buffer, and the reader's piece.
constexpr qsizetype kWriteBuffer = 64 * 1024;

// Whether the key is new to `seen`, one of this process's sets of files it
// does something for once only; from now on it is not.
bool firstTimeIn(std::set<QByteArray>& seen, const QByteArray& key);

// Why something that is not a regular file is not read or replaced.
QString kindReason(mode_t mode);
QString tooLargeReason();
QString danglingReason();

// The regular file a path leads to: the path itself, or the end of its
// symbolic links. Empty, with the errno, when it cannot be resolved. `plain`
// gets the path's own stat when it is no link (else it is left as it is).
QByteArray resolved(const QByteArray& name, int* savedErrno, struct stat* plain = nullptr);

// The path's target (resolved), or the path itself when it cannot be
// resolved. `st`, when given, gets the target's stat when that comes with the
// looking (a path that is no link), else st_nlink 0.
QByteArray targetOf(const QString& path, struct stat* st = nullptr);

// A short name of a resolved path, for the files kept about it.
QString pathKey(const QByteArray& target);

// The user's state folder of the suite ($XDG_STATE_HOME/Tovaldir/).
QString stateFolder();

// Makes the folder and its parents, and keeps it to this user (0700). 0 or the errno.
int makePrivateFolder(const QString& folder);

// The hooks set at start-up, and a line for the log through them.
SharedFileHooks& hooks();
void note(const QString& line);

// The stamp of the file open at fd, whose stat is st.
FileStamp stampOf(int fd, const struct stat& st, std::uint64_t checksum);
// Whether the stamp is of the file whose stat is st, as it was.
bool sameFile(const FileStamp& a, const struct stat& st);

// Writes the bytes over the regular file's content from its start, flushes
// them, and only then cuts what is left of a longer old content. 0, or the
// errno of the failure.
int overwriteInPlace(const QByteArray& name, const QByteArray& bytes, FileStamp* stamp, std::uint64_t checksum);

// Writes a file whole, through a temporary file "<name>.XXXXXX" and a rename.
// 0 or the errno.
int writeFileAtomically(const QByteArray& name, const QByteArray& bytes);

// The note beside a recovery copy: the file it belongs to, what that file was
// when the save began (device, inode, size, time stamp), then its old content.
QByteArray noteBytes(const QByteArray& target, const FileStamp& before, const QByteArray& old);

// The recovery copy and its note gone.
void removeRecoveryCopy(const QByteArray& copy);

// A recovery copy or note that a kill cut short while it was written
// ("<copy>.XXXXXX", "<copy>.sti.XXXXXX": the finished copy has no suffix, its
// note ".sti") is of no use to anyone. Called under the file's lock, so no
// other save of the file writes one now.
void removeUnfinishedRecoveryCopies(const QByteArray& copy);

} // namespace platform::detail

#pragma once
// The local side of a fetch: the names of the temporary file and the backup
// beside the local file, the file a fetch may replace, and putting the
// fetched file in its place.

#include <QByteArray>
#include <QString>

#include <functional>

namespace ftpunit {

// The path with everything after the first dot of its file name replaced by
// the extension; a name without a dot gets a dot and the extension.
QString ReplaceExtension(const QString& path, const QString& extension);

// The file a download takes the place of: the local file itself, or, for a
// symbolic link to a regular file, the file it points to (the link stays a
// link, as the settings file's own saves keep it). Empty when anything else
// stands there (a folder, a FIFO, a device, a socket, a link to one of them
// or to nothing): that is never replaced.
QString DownloadTarget(const QString& path);

// The backup a download of that local file keeps of the file it replaces:
// ".old" in place of the extension of that file (through a link, the file the
// link points to).
QString DownloadBackupPath(const QString& path);

// Puts a downloaded file in place, keeping the current file as the backup.
// By changes of names only, never a copy (the temporary file lies beside the
// file, on its file system): the fetched file and the current one exchange
// names in one step, then the current one becomes the backup, so the old
// backup stays until the new file is in place and the file is always whole,
// old or new. Where the file system cannot exchange names, the current file
// becomes the backup first and gets its name back should the fetched one not
// take it. The steps done are logged (backup removed, file renamed, download
// renamed). True when the temporary file took the file's place.
bool PutDownloadInPlace(const QString& path, const QString& temporary, const QString& backup);

// Tests: stands in for the exchange of the two names (a file system that
// cannot exchange them answers -1 with errno EINVAL); 0 or -1 with errno set,
// as renameat2. An empty hook: the system's call.
using ExchangeNamesHook = std::function<int(const QByteArray& from, const QByteArray& to)>;
void SetExchangeNamesHook(ExchangeNamesHook hook);

} // namespace ftpunit

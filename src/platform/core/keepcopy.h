#pragma once
// A copy of a file's content kept beside it under a new name, for a text that
// would otherwise be written over (another program's version of a standard text).

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` to a new file named `path` followed by `suffix` (then "-2",
// "-3" ... when that name is taken), with the permissions of the file at
// `path`, synced to the disk. Nothing already there is touched: no file is
// written over and no link followed. Returns the new file's path. Throws Error
// naming the file and the reason; a copy that could not be completed is removed.
QString KeepCopyBeside(const QString& path, const QString& suffix, const QByteArray& bytes);

} // namespace platform

#pragma once
// Native paths. Every path the program builds uses the native separator; a
// stored folder path ends in one. Folder names keep their backslashes inside
// key names (they are shared with the suite's Windows programs) and turn them
// into separators only when they become a path.

#include <QString>

namespace platform::paths {

inline constexpr QChar kSep = u'/';

// The path with one trailing separator added when it has none; empty stays empty.
QString withTrailingSeparator(const QString& path);
// A folder name such as "export\html\varer" as a relative native path.
QString folderNameToPath(const QString& name);
// The file name without its folder.
QString fileName(const QString& path);
// The folder part of the path, up to and including its last separator.
QString folderOf(const QString& path);
// Absolute and normalised ("." and ".." removed), separators kept as given.
QString normalise(const QString& path);

bool exists(const QString& path);
bool isFolder(const QString& path);
// Read-only as the suite means it: a file whose owner has no write permission
// (the analogue of the read-only attribute; never access(2), which tells root
// that everything is writable). A missing file is not read-only.
bool isReadOnlyFile(const QString& path);
// Creates that one folder (its parent must exist). Returns 0, or the system's
// result code: a folder that exists already is a failure (EEXIST).
int MakeFolder(const QString& path);

} // namespace platform::paths

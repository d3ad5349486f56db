#pragma once
// Native paths. Every path the program builds uses the native separator; a
// stored folder path ends in one. Folder names keep their backslashes inside
// key names (they are shared with the suite's Windows programs) and turn them
// into separators only when they become a path.

#include <QList>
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
// True when a regular file at the path keeps this user from writing it (its
// permissions or ACL; an immutable file keeps out root too). A file system
// mounted read-only does not count: writing there fails as any write fails.
bool isNotWritableByThisUser(const QString& path);
// Creates that one folder (its parent must exist). Returns 0, or the system's
// result code: a folder that exists already is a failure (EEXIST).
int MakeFolder(const QString& path);

// The user's data folder when the suite's APPDATA is not set: XDG_DATA_HOME
// when it is an absolute path, else ".local/share" in the home folder (HOME,
// else the account's home folder). Without any home folder the working
// directory stands in for it and `homeFound` (when given) is set to false;
// when that is gone too, the result is empty.
QString UserDataFolder(bool* homeFound = nullptr);

// The working directory; empty when it cannot be told (it was removed).
QString WorkingFolder();

// The folder of the system's own hosts file.
QString SystemHostsFolder();

// The system's own folders that no cleanup ever empties: the root of the file
// system and the shared folders for temporary files.
struct SystemFolder {
    enum class Kind { Root, Temporary };
    QString path;
    Kind kind;
};
QList<SystemFolder> SystemFolders();

// The system's own trees, which no cleanup ever empties at any depth: /usr,
// /etc, /bin, /sbin, /lib*, /boot, /dev, /proc, /sys, /run and /var, except
// what lies below /var/tmp (the system's temporary folder) and the printer
// spool folders /var/spool/cups and /var/spool/lpd with what is below them.
// The tree a clean absolute path lies in (the path itself included), such as
// "/usr"; empty when it lies in none.
QString SystemTreeOf(const QString& cleanPath);

// Whether the path is the root of the file system.
bool isRoot(const QString& path);

// The folder above a clean absolute path ("/a/b" gives "/a", "/a" gives "/");
// empty for the root.
QString parentFolder(const QString& cleanPath);

} // namespace platform::paths

#pragma once
// Emptying a folder tree with the system's own calls: everything under a
// folder is removed, depth-first with a stack instead of recursion and with a
// bounded number of folders open at a time. A symbolic link below the top is
// removed as itself and never followed; a folder on another mount than the
// top is neither entered nor removed. The walk decides nothing and logs
// nothing: it tells its caller every step and every failure.

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Where a folder lies: its file system and its place on it (and, where the
// system tells it, its mount, which tells two bind mounts of one file
// system apart).
struct FolderPlace {
    quint64 device = 0;
    quint64 node = 0;
    quint64 mount = 0;
    bool hasMount = false;

    // The very same folder (whatever mount it is seen through).
    bool sameFolder(const FolderPlace& other) const { return device == other.device && node == other.node; }
};

// The place of the folder at `path`, following links; false when there is no
// folder there.
bool FolderPlaceOf(const QString& path, FolderPlace* place);

// The real path of a folder (every link resolved) with a trailing separator;
// empty when there is no folder there. `error` gets the system's error number
// when something is there but cannot be resolved, else 0.
QString RealFolderPath(const QString& path, int* error);

// A folder opened once, so that the folder a caller checks is the one that is
// emptied. Not copyable; moved into the walk.
class OpenedFolder {
public:
    OpenedFolder() = default;
    ~OpenedFolder();
    OpenedFolder(OpenedFolder&& other) noexcept;
    OpenedFolder& operator=(OpenedFolder&& other) noexcept;
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;

    enum class Outcome {
        Opened,
        Missing, // no folder there
        Changed, // a folder on the way was replaced (by a link or anything else) or moved meanwhile
        Failed,  // something is there but cannot be resolved or opened (see `error`)
    };

    // The folder at `path`: resolved once to its real path (every link, "."
    // and ".." taken out), then opened from the root down, one folder at a
    // time and never through a link, so that a link put anywhere on the way
    // since the path was resolved is refused, not followed. `realPath` gets the
    // opened folder's own path as the system reads it back from the opened
    // folder (no trailing separator; "/" for the root): the path every check
    // is to be made on. `error` gets the system's error number for Failed.
    static OpenedFolder openReal(const QString& path, QByteArray* realPath, Outcome* outcome, int* error);

    bool isOpen() const { return fd_ >= 0; }
    const FolderPlace& place() const { return place_; }

private:
    friend class FolderTreeWalk;
    int fd_ = -1;
    FolderPlace place_;
};

// Tests: called by openReal with the resolved path, after it was resolved and
// before the first step of the open (an empty hook: nothing is called).
using FolderResolvedHook = std::function<void(const QByteArray& realPath)>;
void SetFolderResolvedHook(FolderResolvedHook hook);

// What the walk tells as it goes. A path is the top folder's path as given,
// followed by the names of the entries below it; a folder's path ends in a
// separator.
class FolderWalkReport {
public:
    virtual ~FolderWalkReport() = default;
    // A folder is about to be opened and emptied.
    virtual void enteringFolder(const QString& folder) = 0;
    // A folder entered is done with (removed or not), or the walk stopped in it.
    virtual void leftFolder() = 0;
    // A file (or a link, or anything else that is no folder) is about to be removed.
    virtual void removingFile(const QString& path) = 0;
    virtual void fileNotRemoved(const QString& path) = 0;
    virtual void folderNotRemoved(const QString& folder) = 0;
    // Another file system is mounted at this folder: it is neither entered nor removed.
    virtual void otherFileSystem(const QString& folder) = 0;
    // The folder above `folder` was moved or replaced while the walk was
    // below it: the walk stops here.
    virtual void folderMoved(const QString& folder) = 0;
};

// Removes everything under `folder`, and the folder itself when `removeTop`.
// The top is the folder the path names, through a link or not.
void EmptyFolderTree(const QString& folder, bool removeTop, FolderWalkReport& report);
// The same for a folder the caller opened (and checked); the top is kept.
void EmptyFolderTree(OpenedFolder top, const QString& folder, FolderWalkReport& report);

} // namespace platform

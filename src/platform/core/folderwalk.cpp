#include "platform/core/folderwalk.h"

#include "platform/core/paths.h"

#include <QByteArrayList>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {

namespace {

// At most this many folders of one walk are open at a time; a folder whose
// descriptor was given up is opened again through ".." of its child, and used
// only when it is still the same folder.
constexpr qsizetype kMaxOpenFolders = 32;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Where an entry lies, and what it is.
struct Place {
    FolderPlace at;
    mode_t mode = 0;
};

bool placeAt(int dirFd, const char* name, int flags, Place* place)
{
    struct statx sx;
    if (::statx(dirFd, name, flags | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0) {
        place->at.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        place->at.node = sx.stx_ino;
        place->mode = sx.stx_mode;
        place->at.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
        place->at.mount = sx.stx_mnt_id;
        return true;
    }
    struct stat st;
    const int rc = *name ? ::fstatat(dirFd, name, &st, flags) : ::fstat(dirFd, &st);
    if (rc != 0)
        return false;
    *place = Place{FolderPlace{st.st_dev, st.st_ino, 0, false}, st.st_mode};
    return true;
}

bool sameFolder(const Place& a, const Place& b) { return a.at.sameFolder(b.at); }

bool sameMount(const Place& a, const Place& b)
{
    if (a.at.device != b.at.device)
        return false;
    return !(a.at.hasMount && b.at.hasMount) || a.at.mount == b.at.mount;
}

// The names in an opened folder, in the order the system lists them, without
// "." and "..". The descriptor stays the caller's.
bool listFolder(int fd, QByteArrayList* names)
{
    const int own = ::dup(fd);
    if (own < 0)
        return false;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    ::closedir(dir);
    return true;
}

// A file that is read-only (its owner may not write it) gets its owner's write
// permission back. Opened without following links, so only a plain file in
// this folder is ever changed.
void clearReadOnly(int folderFd, const QByteArray& name)
{
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    ::close(fd);
}

// One folder on the walk's stack.
struct Frame {
    int fd = -1;     // -1 while given up (or never opened)
    QByteArray name; // its name in the folder above (the whole path for the top)
    Place place;
    QByteArrayList entries;
    qsizetype next = 0;     // the next entry to handle
    qsizetype pathSize = 0; // the size of the shown path before this folder's name
    bool listed = false;
};

} // namespace

bool FolderPlaceOf(const QString& path, FolderPlace* place)
{
    Place p;
    if (!placeAt(AT_FDCWD, QFile::encodeName(path).constData(), 0, &p) || !S_ISDIR(p.mode))
        return false;
    *place = p.at;
    return true;
}

QString RealFolderPath(const QString& path, int* error)
{
    *error = 0;
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real) {
        if (errno != ENOENT && errno != ENOTDIR)
            *error = errno;
        return {};
    }
    const QString resolved = QFile::decodeName(real);
    std::free(real);
    if (!paths::isFolder(resolved))
        return {};
    return paths::withTrailingSeparator(resolved);
}

OpenedFolder::~OpenedFolder() { closeFd(fd_); }

OpenedFolder::OpenedFolder(OpenedFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), place_(other.place_) {}

OpenedFolder& OpenedFolder::operator=(OpenedFolder&& other) noexcept
{
    if (this != &other) {
        closeFd(fd_);
        fd_ = std::exchange(other.fd_, -1);
        place_ = other.place_;
    }
    return *this;
}

namespace {

FolderResolvedHook& resolvedHook()
{
    static FolderResolvedHook hook;
    return hook;
}

// The path the system reads back from an open descriptor; empty when it
// cannot tell (no /proc).
QByteArray pathOfDescriptor(int fd)
{
    const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    QByteArray buffer(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    if (n <= 0 || n >= buffer.size())
        return {};
    buffer.truncate(n);
    return buffer;
}

bool isFolderDescriptor(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void SetFolderResolvedHook(FolderResolvedHook hook) { resolvedHook() = std::move(hook); }

OpenedFolder OpenedFolder::openReal(const QString& path, QByteArray* realPath, Outcome* outcome, int* error)
{
    OpenedFolder folder;
    *error = 0;
    realPath->clear();
    *outcome = Outcome::Missing;
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real) {
        if (errno != ENOENT && errno != ENOTDIR) {
            *error = errno;
            *outcome = Outcome::Failed;
        }
        return folder;
    }
    const QByteArray resolved(real);
    std::free(real);
    struct stat st;
    if (::lstat(resolved.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return folder;
    if (resolvedHook())
        resolvedHook()(resolved);

    // Down from the root, one name at a time: the folders on the way only
    // looked up (they need no read permission), the last one opened for
    // listing. No step follows a link, and none ends in a separator (which
    // would make the system follow a link at the last step after all).
    QByteArrayList names = resolved.split('/');
    names.removeAll(QByteArray());
    int fd = ::open("/", (names.isEmpty() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; fd >= 0 && i < names.size(); ++i) {
        const bool last = i == names.size() - 1;
        const int next = ::openat(fd, names[i].constData(),
                                  (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        ::close(fd);
        fd = next;
        if (fd < 0) {
            if (openError == ENOENT)
                return folder;
            *outcome = openError == ELOOP || openError == ENOTDIR ? Outcome::Changed : Outcome::Failed;
            *error = openError;
            return folder;
        }
        if (!isFolderDescriptor(fd)) {
            ::close(fd);
            *outcome = Outcome::Changed;
            return folder;
        }
    }
    if (fd < 0) {
        *error = errno;
        *outcome = Outcome::Failed;
        return folder;
    }
    // What was opened is told by the opened folder itself: a folder moved
    // while the names were walked is not the one resolved.
    QByteArray opened = pathOfDescriptor(fd);
    if (opened.isEmpty())
        opened = resolved;
    Place place;
    if (opened != resolved || !placeAt(fd, "", AT_EMPTY_PATH, &place)) {
        ::close(fd);
        *outcome = Outcome::Changed;
        return folder;
    }
    folder.fd_ = fd;
    folder.place_ = place.at;
    *realPath = opened;
    *outcome = Outcome::Opened;
    return folder;
}

// Clears one folder and removes it unless it is kept, with a stack of its own
// instead of recursion. Works on descriptors, so that a symbolic link is never
// followed below the top.
class FolderTreeWalk {
public:
    FolderTreeWalk(const QString& folder, bool keepTop, FolderWalkReport& report)
        : path_(folder), keepTop_(keepTop), report_(report)
    {
    }

    // Walks the folder; `top`, when open, is the folder already opened (and
    // checked) by the caller, and is taken over.
    void run(OpenedFolder top)
    {
        Frame first;
        first.name = QFile::encodeName(path_);
        first.pathSize = 0;
        report_.enteringFolder(path_);
        first.fd = top.isOpen() ? std::exchange(top.fd_, -1)
                                : ::openat(AT_FDCWD, first.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (first.fd < 0 || !placeAt(first.fd, "", AT_EMPTY_PATH, &first.place)) {
            closeFd(first.fd);
            finishTop(first);
            return;
        }
        top_ = first.place;
        stack_.push_back(std::move(first));
        firstOpen_ = 0;

        while (!stack_.empty() && !aborted_) {
            Frame& f = stack_.back();
            if (!f.listed) {
                f.listed = true;
                if (f.fd < 0 || !listFolder(f.fd, &f.entries))
                    f.entries.clear();
            }
            if (f.next >= f.entries.size()) {
                leaveFolder();
                continue;
            }
            const QByteArray entry = f.entries[f.next++];
            handleEntry(entry);
        }
        // A walk that had to stop gives up what it still holds.
        for (Frame& f : stack_) {
            closeFd(f.fd);
            report_.leftFolder();
        }
        stack_.clear();
    }

private:
    QString entryPath(const QByteArray& entry) const { return path_ + QFile::decodeName(entry); }

    void handleEntry(const QByteArray& entry)
    {
        Frame& f = stack_.back();
        Place place;
        const bool known = placeAt(f.fd, entry.constData(), AT_SYMLINK_NOFOLLOW, &place);
        if (known && S_ISDIR(place.mode)) {
            if (!sameMount(place, top_)) {
                report_.otherFileSystem(entryPath(entry) + paths::kSep);
                return;
            }
            enterFolder(entry, place);
            return;
        }
        const QString path = entryPath(entry);
        if (known && S_ISREG(place.mode) && !(place.mode & S_IWUSR))
            clearReadOnly(f.fd, entry);
        report_.removingFile(path);
        if (::unlinkat(f.fd, entry.constData(), 0) != 0)
            report_.fileNotRemoved(path);
    }

    void enterFolder(const QByteArray& entry, const Place& place)
    {
        Frame child;
        child.name = entry;
        child.pathSize = path_.size();
        path_ += QFile::decodeName(entry) + paths::kSep;
        report_.enteringFolder(path_);
        const int fd = ::openat(stack_.back().fd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Place opened;
        // Only the folder that was looked at: not one put in its place since.
        if (fd >= 0 && placeAt(fd, "", AT_EMPTY_PATH, &opened) && sameFolder(opened, place)
            && sameMount(opened, top_)) {
            child.fd = fd;
            child.place = opened;
        } else if (fd >= 0) {
            ::close(fd);
        }
        stack_.push_back(std::move(child));
        // Keep the number of open folders bounded.
        while (qsizetype(stack_.size()) - firstOpen_ > kMaxOpenFolders) {
            closeFd(stack_[size_t(firstOpen_)].fd);
            ++firstOpen_;
        }
    }

    // The folder on top of the stack is done: remove it (unless it is the top
    // folder) from the folder above, which is opened again when it was given up.
    void leaveFolder()
    {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty()) {
            closeFd(done.fd);
            finishTop(done);
            return;
        }
        const qsizetype parent = qsizetype(stack_.size()) - 1;
        Frame& up = stack_.back();
        if (up.fd < 0 && parent < firstOpen_) {
            if (!reopenParent(done, up)) {
                closeFd(done.fd);
                path_.truncate(done.pathSize);
                report_.folderMoved(path_);
                report_.leftFolder();
                aborted_ = true;
                return;
            }
            firstOpen_ = parent;
        }
        closeFd(done.fd);
        const QString shown = path_;
        path_.truncate(done.pathSize);
        if (up.fd < 0 || ::unlinkat(up.fd, done.name.constData(), AT_REMOVEDIR) != 0)
            report_.folderNotRemoved(shown);
        report_.leftFolder();
    }

    // The folder above `child`, through "..": used only when it is the very
    // folder that was left there.
    static bool reopenParent(const Frame& child, Frame& up)
    {
        if (child.fd < 0)
            return false;
        const int fd = ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Place place;
        if (fd < 0)
            return false;
        if (!placeAt(fd, "", AT_EMPTY_PATH, &place) || !sameFolder(place, up.place)) {
            ::close(fd);
            return false;
        }
        up.fd = fd;
        return true;
    }

    void finishTop(const Frame& top)
    {
        if (!keepTop_ && ::unlinkat(AT_FDCWD, top.name.constData(), AT_REMOVEDIR) != 0)
            report_.folderNotRemoved(path_);
        report_.leftFolder();
    }

    QString path_; // the folder on top of the stack, as shown to the report
    bool keepTop_;
    FolderWalkReport& report_;
    Place top_;
    std::vector<Frame> stack_;
    qsizetype firstOpen_ = 0; // frames below this one have given up their descriptor
    bool aborted_ = false;
};

void EmptyFolderTree(const QString& folder, bool removeTop, FolderWalkReport& report)
{
    FolderTreeWalk(folder, !removeTop, report).run(OpenedFolder());
}

void EmptyFolderTree(OpenedFolder top, const QString& folder, FolderWalkReport& report)
{
    FolderTreeWalk(folder, true, report).run(std::move(top));
}

} // namespace platform

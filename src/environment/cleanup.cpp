#include "hs_reg.h"

#include "log/textfil.h"
#include "platform/cursor.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/reasons.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace hs_reg {

namespace {

// At most this many folders of one walk are open at a time; a folder whose
// descriptor was given up is opened again through ".." of its child, and used
// only when it is still the same folder.
constexpr qsizetype kMaxOpenFolders = 32;

void logVerbose(const QString& line)
{
    if (textfil::VerboseSwitch())
        textfil::WriteLog(line);
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Where an entry lies: its file system and, where the system tells it, its
// mount. Two folders on one file system may still be two mounts (a bind
// mount); the mount id tells them apart.
struct Place {
    dev_t dev = 0;
    ino_t ino = 0;
    quint64 mount = 0;
    bool hasMount = false;
    mode_t mode = 0;
};

bool placeAt(int dirFd, const char* name, int flags, Place* place)
{
    struct statx sx;
    if (::statx(dirFd, name, flags | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0) {
        place->dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        place->ino = sx.stx_ino;
        place->mode = sx.stx_mode;
        place->hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
        place->mount = sx.stx_mnt_id;
        return true;
    }
    struct stat st;
    const int rc = *name ? ::fstatat(dirFd, name, &st, flags) : ::fstat(dirFd, &st);
    if (rc != 0)
        return false;
    *place = Place{st.st_dev, st.st_ino, 0, false, st.st_mode};
    return true;
}

bool sameFolder(const Place& a, const Place& b) { return a.dev == b.dev && a.ino == b.ino; }

bool sameMount(const Place& a, const Place& b)
{
    if (a.dev != b.dev)
        return false;
    return !(a.hasMount && b.hasMount) || a.mount == b.mount;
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
    int fd = -1;            // -1 while given up (or never opened)
    QByteArray name;        // its name in the folder above (the whole path for the top)
    Place place;
    QByteArrayList entries;
    qsizetype next = 0;     // the next entry to handle
    qsizetype pathSize = 0; // the size of the shown path before this folder's name
    bool listed = false;
};

// Clears one folder and removes it unless it is the top folder, depth-first
// with a stack of its own instead of recursion. Works on descriptors, so that
// a symbolic link is never followed below the top: a link is removed as an
// entry, and nothing it points to is listed or deleted. A folder on another
// mount than the top is left as it is.
class TreeWalk {
public:
    TreeWalk(const QString& folder, const QString& top) : path_(folder), keepTop_(folder == top) {}

    // Walks the folder; `topFd`, when given, is the folder already opened
    // (and checked) by the caller, and is taken over.
    void run(int topFd = -1)
    {
        Frame first;
        first.name = QFile::encodeName(path_);
        first.pathSize = 0;
        platform::SetHourglassCursor();
        logVerbose(QStringLiteral("Sletter mappen ") + path_);
        // The top is the folder the caller named, through a link or not.
        first.fd = topFd >= 0 ? topFd : ::openat(AT_FDCWD, first.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
            platform::SetDefaultCursor();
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
                // A file system mounted here: neither entered nor removed.
                textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen %1: et annet filsystem er montert der, "
                                                 "og det blir ikke tømt")
                                      .arg(entryPath(entry) + platform::paths::kSep));
                return;
            }
            enterFolder(entry, place);
            return;
        }
        const QString path = entryPath(entry);
        if (known && S_ISREG(place.mode) && !(place.mode & S_IWUSR))
            clearReadOnly(f.fd, entry);
        logVerbose(QStringLiteral("Sletter ") + path);
        if (::unlinkat(f.fd, entry.constData(), 0) != 0)
            textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette filen ") + path);
    }

    void enterFolder(const QByteArray& entry, const Place& place)
    {
        Frame child;
        child.name = entry;
        child.pathSize = path_.size();
        path_ += QFile::decodeName(entry) + platform::paths::kSep;
        platform::SetHourglassCursor();
        logVerbose(QStringLiteral("Sletter mappen ") + path_);
        const int fd = ::openat(stack_.back().fd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Place opened;
        // Only the folder that was looked at: not one put in its place since.
        if (fd >= 0 && placeAt(fd, "", AT_EMPTY_PATH, &opened) && sameFolder(opened, place) && sameMount(opened, top_)) {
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
                textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen %1: mappen er flyttet eller byttet ut "
                                                 "underveis")
                                      .arg(path_));
                platform::SetDefaultCursor();
                aborted_ = true;
                return;
            }
            firstOpen_ = parent;
        }
        closeFd(done.fd);
        const QString shown = path_;
        path_.truncate(done.pathSize);
        if (up.fd < 0 || ::unlinkat(up.fd, done.name.constData(), AT_REMOVEDIR) != 0)
            textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen ") + shown);
        platform::SetDefaultCursor();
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
            textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen ") + path_);
        platform::SetDefaultCursor();
    }

    QString path_;      // the folder on top of the stack, as shown in the log
    bool keepTop_;
    Place top_;
    std::vector<Frame> stack_;
    qsizetype firstOpen_ = 0;   // frames below this one have given up their descriptor
    bool aborted_ = false;
};

// The real path of a folder, with a trailing separator: empty when it does not
// exist (or is no folder); `error` holds the system's reason when it exists
// but cannot be resolved.
QString realFolder(const QString& path, int* error)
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
    if (!platform::paths::isFolder(resolved))
        return {};
    return platform::paths::withTrailingSeparator(resolved);
}

// The folders that are never emptied, together with every folder above them.
struct Protected {
    Place place;
    QString what;   // "the root", "the home folder" ... as the refusal names it
    QString path;
    bool above;     // a folder above the named one
};

void protect(QList<Protected>& list, const QString& path, const QString& what)
{
    if (path.isEmpty())
        return;
    // The path as given and its real form: a link in it protects both ends.
    QStringList forms{QDir::cleanPath(QDir::current().absoluteFilePath(path))};
    int error = 0;
    const QString real = realFolder(path, &error);
    if (!real.isEmpty())
        forms << QDir::cleanPath(real);
    for (const QString& form : forms) {
        QString p = form;
        bool above = false;
        for (;;) {
            Place place;
            if (placeAt(AT_FDCWD, QFile::encodeName(p).constData(), 0, &place) && S_ISDIR(place.mode))
                list.append({place, what, form, above});
            if (p == QStringLiteral("/") || p.isEmpty())
                break;
            const qsizetype slash = p.lastIndexOf(u'/');
            p = slash <= 0 ? QStringLiteral("/") : p.left(slash);
            above = true;
        }
    }
}

QList<Protected> protectedFolders()
{
    QList<Protected> list;
    protect(list, QStringLiteral("/"), QStringLiteral("rotmappen"));
    protect(list, QStringLiteral("/tmp"), QStringLiteral("systemets mappe for midlertidige filer"));
    protect(list, QStringLiteral("/var/tmp"), QStringLiteral("systemets mappe for midlertidige filer"));
    protect(list, qEnvironmentVariable("HOME"), QStringLiteral("hjemmemappen"));
    protect(list, platform::AccountHomeFolder(), QStringLiteral("hjemmemappen"));
    protect(list, MakerFolder(), QStringLiteral("Tovaldir-mappen"));
    protect(list, SettingsFolder(), QStringLiteral("innstillingsmappen"));
    return list;
}

// Why the folder must not be emptied; empty when it may be.
QString refusal(const Place& place)
{
    for (const Protected& p : protectedFolders()) {
        if (!sameFolder(place, p.place))
            continue;
        if (p.above)
            return QStringLiteral("den ligger over %1 (%2)").arg(p.what, p.path);
        return p.path == QStringLiteral("/") ? QStringLiteral("den er %1").arg(p.what)
                                             : QStringLiteral("den er %1 (%2)").arg(p.what, p.path);
    }
    return {};
}

// Resolves `path` to a real folder path for the name check; empty (after a
// "FEIL: " line where the folder exists but cannot be resolved) when there is
// nothing to clear.
QString resolveForCheck(const QString& path)
{
    if (path.isEmpty())
        return {};
    int error = 0;
    const QString real = realFolder(path, &error);
    if (error != 0)
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke tømme mappen %1: %2").arg(path, platform::SystemReason(error)));
    return real;
}

} // namespace

void DeleteFolderTree(const QString& folder, const QString& topFolder)
{
    TreeWalk(folder, topFolder).run();
}

void ClearFolder(const QString& path)
{
    const QString folder = resolveForCheck(path);
    if (folder.isEmpty())
        return;
    // The checks and the walk see one and the same folder: the one opened here.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Place place;
    if (fd < 0 || !placeAt(fd, "", AT_EMPTY_PATH, &place)) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke tømme mappen %1: %2").arg(folder, platform::SystemReason(error)));
        return;
    }
    // A folder that must never be emptied is named in the log, also when its
    // path is short enough to be skipped anyway.
    const QString why = refusal(place);
    if (!why.isEmpty() || folder.size() < 7) {
        ::close(fd);
        if (!why.isEmpty())
            textfil::WriteLog(QStringLiteral("FEIL: tømmer ikke mappen %1: %2").arg(folder, why));
        return;
    }
    TreeWalk(folder, folder).run(fd);
}

void ClearTemporaryFiles(bool includeSystem)
{
    textfil::WriteLog(QStringLiteral("Sletter midlertidige filer opprettet av Tovaldir programmer"));
    const QString tmp = tovaldirpath(QStringLiteral("tmp"));
    // The settings file reaches the disk before anything is deleted: it may
    // lie in one of the folders cleared here.
    WriteCollectedNow();
    // A path the settings file cannot hold exactly (or one at its limit of 255
    // characters, which may have been cut there) is never the folder meant.
    if (tmp.size() >= kMaxText || !FolderPathStorable(tmp)) {
        textfil::WriteLog(QStringLiteral("FEIL: tømmer ikke mappen %1: stien er for lang for innstillingsfilen eller "
                                         "har tegn den ikke kan lagre, og kan være feil")
                              .arg(tmp));
    } else {
        const QString real = resolveForCheck(tmp);
        if (real.size() > 3 && real.toUpper().contains(QLatin1String("TMP")))
            ClearFolder(real);
    }

    if (!includeSystem)
        return;
    // TEMP as it is: unset, the path is only the separator and fails its check.
    const QString temp = TempFolder() + platform::paths::kSep;
    const QString realTemp = resolveForCheck(temp);
    if (realTemp.size() > 3 && realTemp.toUpper().contains(QLatin1String("TEMP"))) {
        textfil::WriteLog(QStringLiteral("Sletter midlertidige filer i Windows"));
        ClearFolder(realTemp);
        const QString windir = qEnvironmentVariable("WINDIR");
        if (!windir.isEmpty())
            ClearFolder(platform::paths::withTrailingSeparator(windir) + QStringLiteral("temp/"));
    }
    const QString spool = resolveForCheck(ReadSpoolFolder());
    if (spool.toUpper().contains(QLatin1String("SPOOL"))) {
        textfil::WriteLog(QStringLiteral("Sletter skriverkøer"));
        ClearFolder(spool);
    }
}

} // namespace hs_reg

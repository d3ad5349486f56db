// What the shared files' reader, writer, lock and recovery copy have in
// common: the hooks, the reasons, where a path leads, the user's state folder.

#include "platform/core/sharedfile.h"

#include "platform/core/sharedfile_detail.h"
#include "platform/core/reasons.h"

#include <QFile>
#include <QDir>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

using namespace detail;

namespace detail {

// Whether the key is new to `seen`, one of this process's sets of files it
// does something for once only; from now on it is not.
bool firstTimeIn(std::set<QByteArray>& seen, const QByteArray& key)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> hold(mutex);
    return seen.insert(key).second;
}

// Why something that is not a regular file is not read or replaced.
QString kindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return SystemReason(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("det er ikke en vanlig fil, men en FIFO (en rørledning)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("det er ikke en vanlig fil, men en enhet");
    if (S_ISSOCK(mode))
        return QStringLiteral("det er ikke en vanlig fil, men en sokkel");
    return QStringLiteral("det er ikke en vanlig fil");
}

QString tooLargeReason()
{
    return QStringLiteral("filen er større enn %1 MiB").arg(kMaxSharedFileSize / (1024 * 1024));
}

QString danglingReason() { return QStringLiteral("den symbolske lenken peker på en fil som ikke finnes"); }

// The regular file a path leads to: the path itself, or the end of its
// symbolic links. Empty, with the errno, when it cannot be resolved. `plain`
// gets the path's own stat when it is no link (else it is left as it is).
QByteArray resolved(const QByteArray& name, int* savedErrno, struct stat* plain)
{
    struct stat lst;
    if (::lstat(name.constData(), &lst) != 0) {
        *savedErrno = errno;
        return {};
    }
    if (!S_ISLNK(lst.st_mode)) {
        if (plain)
            *plain = lst;
        return name;
    }
    char* real = ::realpath(name.constData(), nullptr);
    if (!real) {
        *savedErrno = errno;
        return {};
    }
    const QByteArray out(real);
    std::free(real);
    return out;
}

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Tovaldir/");
}

SharedFileHooks& hooks()
{
    static SharedFileHooks h;
    return h;
}

void note(const QString& line)
{
    if (hooks().note)
        hooks().note(line);
}

QString pathKey(const QByteArray& target)
{
    return QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha1).toHex().left(16));
}

// `st`, when given, gets the target's stat when that comes with the looking
// (a path that is no link), else st_nlink 0.
QByteArray targetOf(const QString& path, struct stat* st)
{
    const QByteArray name = QFile::encodeName(path);
    int e = 0;
    if (st)
        st->st_nlink = 0;
    const QByteArray target = resolved(name, &e, st);
    return target.isEmpty() ? name : target;
}

// Makes the folder and its parents, and keeps it to this user (0700). 0 or the errno.
int makePrivateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype i = 1; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/')
            continue;
        if (::mkdir(name.left(i).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if ((st.st_mode & 077) && st.st_uid == ::geteuid())
        ::chmod(name.constData(), 0700);
    return 0;
}

} // namespace detail

void SetSharedFileHooks(SharedFileHooks h) { hooks() = std::move(h); }

} // namespace platform

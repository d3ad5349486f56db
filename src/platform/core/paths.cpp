/*
 * Turns path strings into the forms the program uses, asks the file system simple questions about
 * them, and finds the user's data folder and the system's own trees. The string helpers split and
 * join on kSep without touching the disk, while normalise also needs the working directory.
 * SystemTreeOf and parentFolder compare text only, so a path holding ".." must go through
 * normalise first.
 */
#include "platform/core/paths.h"

#include "platform/core/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::paths {

QString withTrailingSeparator(const QString& path)
{
    if (path.isEmpty() || path.endsWith(kSep))
        return path;
    return path + kSep;
}

QString folderNameToPath(const QString& name)
{
    QString p = name;
    p.replace(u'\\', kSep);
    return p;
}

// Without a separator the whole path is the name; a path that ends in one gives an empty name.
QString fileName(const QString& path)
{
    const qsizetype i = path.lastIndexOf(kSep);
    return i < 0 ? path : path.mid(i + 1);
}

QString folderOf(const QString& path)
{
    // For "/a/b.txt" the last separator is at 2, so "/a/" is kept, and folderOf plus fileName
    // gives the path back.
    const qsizetype i = path.lastIndexOf(kSep);
    return i < 0 ? QString() : path.left(i + 1);
}

QString normalise(const QString& path)
{
    // Noted first, because cleanPath drops a trailing separator.
    const bool trailing = path.endsWith(kSep);
    QString p = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (trailing)
        p = withTrailingSeparator(p);
    return p;
}

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool isReadOnlyFile(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Looks at the owner's mode bit alone: 0444 gives true and 0644 false, whoever asks.
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

bool isNotWritableByThisUser(const QString& path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // AT_EACCESS checks with the effective user, as a real open does; plain access(2) would take
    // the real one.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0)
        return false;
    // Other failures, such as EROFS, answer false.
    return errno == EACCES || errno == EPERM;
}

int MakeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return 0;
    return errno ? errno : EIO;
}

QString UserDataFolder(bool* homeFound)
{
    if (homeFound)
        *homeFound = true;
    // A relative XDG_DATA_HOME is no data folder at all (as the XDG rules say).
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && !QDir::isRelativePath(xdg))
        return xdg;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || QDir::isRelativePath(home))
        home = AccountHomeFolder();
    if (home.isEmpty() || QDir::isRelativePath(home)) {
        // No home folder anywhere: the working directory stands in for it
        // (start-up says so), never the root of the file system.
        if (homeFound)
            *homeFound = false;
        home = WorkingFolder();
        if (home.isEmpty())
            return {};
    }
    return home + QStringLiteral("/.local/share");
}

QString WorkingFolder()
{
    // Given a null buffer, getcwd allocates one of the needed length, hence the free once the name
    // is decoded.
    char* working = ::getcwd(nullptr, 0);
    if (!working)
        return {};
    const QString folder = QFile::decodeName(working);
    std::free(working);
    return folder;
}

QString SystemHostsFolder() { return QStringLiteral("/etc"); }

QList<SystemFolder> SystemFolders()
{
    return {
        {QStringLiteral("/"), SystemFolder::Kind::Root},
        {QStringLiteral("/tmp"), SystemFolder::Kind::Temporary},
        {QStringLiteral("/var/tmp"), SystemFolder::Kind::Temporary},
    };
}

namespace {

// `path` is `folder` or lies below it.
bool atOrBelow(const QString& path, const QString& folder) { return path == folder || path.startsWith(folder + kSep); }

} // namespace

QString SystemTreeOf(const QString& cleanPath)
{
    if (!cleanPath.startsWith(kSep))
        return {};
    // Section 0 is the empty text before the first separator, so "/usr/lib" gives "usr", and "/"
    // gives an empty name that matches no tree.
    const QString top = cleanPath.section(kSep, 1, 1);
    static const QStringList trees{QStringLiteral("usr"),  QStringLiteral("etc"),  QStringLiteral("bin"),
                                   QStringLiteral("sbin"), QStringLiteral("boot"), QStringLiteral("dev"),
                                   QStringLiteral("proc"), QStringLiteral("sys"),  QStringLiteral("run"),
                                   QStringLiteral("var")};
    if (!trees.contains(top) && !top.startsWith(QLatin1String("lib")))
        return {};
    // The slash ending "/var/tmp/" keeps the folder itself in its tree: "/var/tmp" gives "/var",
    // "/var/tmp/x" gives nothing. The spool folders are let out themselves, too.
    if (top == QLatin1String("var")
        && (cleanPath.startsWith(QStringLiteral("/var/tmp/")) || atOrBelow(cleanPath, QStringLiteral("/var/spool/cups"))
            || atOrBelow(cleanPath, QStringLiteral("/var/spool/lpd"))))
        return {};
    return kSep + top;
}

bool isRoot(const QString& path) { return path == QStringLiteral("/"); }

QString parentFolder(const QString& cleanPath)
{
    if (isRoot(cleanPath) || cleanPath.isEmpty())
        return {};
    const qsizetype slash = cleanPath.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : cleanPath.left(slash);
}

} // namespace platform::paths

/*
 * Small helpers that split and complete paths as plain text, and others that ask the file system
 * about a path or create a folder.
 */
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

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

QString fileName(const QString& path)
{
    const qsizetype i = path.lastIndexOf(kSep);
    return i < 0 ? path : path.mid(i + 1);
}

QString folderOf(const QString& path)
{
    const qsizetype i = path.lastIndexOf(kSep);
    return i < 0 ? QString() : path.left(i + 1);
}

QString normalise(const QString& path)
{
    // cleanPath drops a final separator, so it is noted first and put back after: "/a/../b/"
    // becomes "/b" and then "/b/", while the root "/" keeps its single one.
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
    // stat follows symbolic links, so the target's permissions count; any failure, not just a
    // missing file, answers false.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

int MakeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return 0;
    // The fallback keeps a failure from returning 0, which means success.
    return errno ? errno : EIO;
}

} // namespace platform::paths

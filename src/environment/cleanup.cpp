#include "hs_reg.h"

#include "log/textfil.h"
#include "platform/cursor.h"
#include "platform/paths.h"

#include <QByteArrayList>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hs_reg {

namespace {

void logVerbose(const QString& line)
{
    if (textfil::VerboseSwitch())
        textfil::WriteLog(line);
}

// The names in an opened folder, in the order the system lists them, without
// "." and "..". Takes over the descriptor.
QByteArrayList listFolder(int fd)
{
    QByteArrayList names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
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

// Clears one folder, reached as `name` inside parentFd (or as a path when
// parentFd is AT_FDCWD), and removes it unless it is the top folder. Works on
// descriptors so that a symbolic link is never followed below the top: a link
// is removed as an entry, and nothing it points to is listed or deleted.
void deleteTree(int parentFd, const QByteArray& name, const QString& folder, const QString& top)
{
    platform::SetHourglassCursor();
    logVerbose(QStringLiteral("Sletter mappen ") + folder);

    const bool isTop = folder == top;
    // The top folder is the one the caller named, through a link or not.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isTop ? 0 : O_NOFOLLOW);
    const int fd = ::openat(parentFd, name.constData(), flags);
    if (fd >= 0) {
        const int own = ::dup(fd);   // listFolder takes over fd; own stays for the entries
        const QByteArrayList entries = listFolder(fd);
        for (const QByteArray& entry : entries) {
            const QString path = folder + QFile::decodeName(entry);
            struct stat st;
            const bool known = own >= 0 && ::fstatat(own, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (known && S_ISDIR(st.st_mode)) {
                deleteTree(own, entry, path + platform::paths::kSep, top);
                continue;
            }
            if (known && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
                clearReadOnly(own, entry);
            logVerbose(QStringLiteral("Sletter ") + path);
            if (own < 0 || ::unlinkat(own, entry.constData(), 0) != 0)
                textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette filen ") + path);
        }
        if (own >= 0)
            ::close(own);
    }

    if (!isTop && ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0)
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen ") + folder);
    platform::SetDefaultCursor();
}

} // namespace

void DeleteFolderTree(const QString& folder, const QString& topFolder)
{
    deleteTree(AT_FDCWD, QFile::encodeName(folder), folder, topFolder);
}

void ClearFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = platform::paths::withTrailingSeparator(path);
    if (folder.size() >= 7 && platform::paths::isFolder(folder))
        DeleteFolderTree(folder, folder);
}

void ClearTemporaryFiles(bool includeSystem)
{
    textfil::WriteLog(QStringLiteral("Sletter midlertidige filer opprettet av Tovaldir programmer"));
    const QString tmp = tovaldirpath(QStringLiteral("tmp"));
    // The settings file reaches the disk before anything is deleted: it may
    // lie in one of the folders cleared here.
    WriteCollectedNow();
    if (tmp.size() > 3 && tmp.toUpper().contains(QLatin1String("TMP")))
        ClearFolder(tmp);

    if (!includeSystem)
        return;
    // TEMP as it is: unset, the path is only the separator and fails its check.
    const QString temp = TempFolder() + platform::paths::kSep;
    if (temp.size() > 3 && temp.toUpper().contains(QLatin1String("TEMP"))) {
        textfil::WriteLog(QStringLiteral("Sletter midlertidige filer i Windows"));
        ClearFolder(temp);
        const QString windir = qEnvironmentVariable("WINDIR");
        if (!windir.isEmpty())
            ClearFolder(platform::paths::withTrailingSeparator(windir) + QStringLiteral("temp/"));
    }
    const QString spool = ReadSpoolFolder();
    if (spool.toUpper().contains(QLatin1String("SPOOL"))) {
        textfil::WriteLog(QStringLiteral("Sletter skriverkøer"));
        ClearFolder(spool);
    }
}

} // namespace hs_reg

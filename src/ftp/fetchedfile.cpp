#include "ftp/fetchedfile.h"

#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "log/logfile.h"
#include "platform/core/error.h"
#include "platform/core/paths.h"
#include "platform/core/reasons.h"
#include "platform/core/sharedfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <utility>

namespace ftpunit {

namespace {

void log(const QString& line) { textfil::WriteLog(line); }

ExchangeNamesHook& exchangeNamesHook()
{
    static ExchangeNamesHook hook;
    return hook;
}

int exchangeNames(const QByteArray& from, const QByteArray& to)
{
    if (exchangeNamesHook())
        return exchangeNamesHook()(from, to);
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
}

} // namespace

QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype nameStart = path.lastIndexOf(platform::paths::kSep) + 1;
    const qsizetype dot = path.indexOf(u'.', nameStart);
    if (dot < 0)
        return path + u'.' + extension;
    return path.left(dot + 1) + extension;
}

QString DownloadTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    if (!info.isFile())
        return {};
    return info.isSymLink() ? info.canonicalFilePath() : path;
}

void SetExchangeNamesHook(ExchangeNamesHook hook) { exchangeNamesHook() = std::move(hook); }

QString DownloadBackupPath(const QString& path)
{
    const QString target = DownloadTarget(path);
    return ReplaceExtension(target.isEmpty() ? path : target, QStringLiteral("old"));
}

bool PutDownloadInPlace(const QString& path, const QString& temporary, const QString& backup)
{
    // The settings file is replaced under the lock its saves take, so another
    // copy of the program saving at the same moment cannot write its merge of
    // the old content over the fetched file.
    std::optional<platform::SharedFileLock> lock;
    const QString settings = QFileInfo(hs_reg::SettingsPath()).canonicalFilePath();
    if (!settings.isEmpty() && QFileInfo(path).canonicalFilePath() == settings) {
        try {
            lock.emplace(path);
        } catch (const platform::Error& e) {
            log(QStringLiteral("FTP: ") + e.message());
            return false;
        }
    }
    // What the fetched file replaces is kept as a version first (the settings
    // file and the standard text files only), unless it is the same.
    {
        const hs_reg::VersionMaker maker(QStringLiteral("fetch"));
        hs_reg::KeepVersionOf(path, temporary);
    }
    // Names are only ever changed, never copied: a copy across file systems
    // can end cut. The old backup stays until the fetched file is in place,
    // and whatever fails, the file is whole, the old one or the new.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray fetched = QFile::encodeName(temporary);
    const QByteArray kept = QFile::encodeName(backup);
    struct stat st;
    if (::lstat(file.constData(), &st) != 0) {
        // No file yet: the fetched one takes its name.
        if (::rename(fetched.constData(), file.constData()) != 0)
            return false;
        log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
        return true;
    }
    const bool hadBackup = ::lstat(kept.constData(), &st) == 0;
    // The fetched file and the current one change names in one step: the
    // current file then lies under the temporary name, and becomes the backup.
    if (exchangeNames(fetched, file) == 0) {
        if (::rename(fetched.constData(), kept.constData()) != 0) {
            const int error = errno;
            log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
            log(QStringLiteral("ADVARSEL: den forrige %1 ligger som %2, fordi den ikke kunne få navnet %3: %4")
                    .arg(path, temporary, backup, platform::SystemReason(error)));
            return true;
        }
        if (hadBackup)
            log(QStringLiteral("FTP: slettet midlertidig fil: ") + backup);
        log(QStringLiteral("FTP: endret navn på ") + path + QStringLiteral(" til ") + backup);
        log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
        return true;
    }
    // A file system that cannot exchange two names: the current file becomes
    // the backup (which replaces the old one), then the fetched file takes
    // its name; should that fail, the current file gets its name back.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::rename(file.constData(), kept.constData()) != 0)
        return false;
    if (hadBackup)
        log(QStringLiteral("FTP: slettet midlertidig fil: ") + backup);
    log(QStringLiteral("FTP: endret navn på ") + path + QStringLiteral(" til ") + backup);
    if (::rename(fetched.constData(), file.constData()) == 0) {
        log(QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path);
        return true;
    }
    if (::rename(kept.constData(), file.constData()) == 0)
        log(QStringLiteral("FTP: endret navn på ") + backup + QStringLiteral(" til ") + path);
    return false;
}

} // namespace ftpunit

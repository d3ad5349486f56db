#include "hs_reg.h"

#include "log/textfil.h"
#include "platform/cursor.h"
#include "platform/folderwalk.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/reasons.h"

#include <QDir>
#include <QList>

#include <utility>

namespace hs_reg {

namespace {

void logVerbose(const QString& line)
{
    if (textfil::VerboseSwitch())
        textfil::WriteLog(line);
}

// The walk's steps in the log, with the hourglass while a folder is emptied.
class CleanupLog : public platform::FolderWalkReport {
public:
    void enteringFolder(const QString& folder) override
    {
        platform::SetHourglassCursor();
        logVerbose(QStringLiteral("Sletter mappen ") + folder);
    }
    void leftFolder() override { platform::SetDefaultCursor(); }
    void removingFile(const QString& path) override { logVerbose(QStringLiteral("Sletter ") + path); }
    void fileNotRemoved(const QString& path) override
    {
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette filen ") + path);
    }
    void folderNotRemoved(const QString& folder) override
    {
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen ") + folder);
    }
    void otherFileSystem(const QString& folder) override
    {
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen %1: et annet filsystem er montert der, "
                                         "og det blir ikke tømt")
                              .arg(folder));
    }
    void folderMoved(const QString& folder) override
    {
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke slette mappen %1: mappen er flyttet eller byttet ut "
                                         "underveis")
                              .arg(folder));
    }
};

// The folders that are never emptied, together with every folder above them.
struct Protected {
    platform::FolderPlace place;
    QString what;   // "the root", "the home folder" ... as the refusal names it
    QString path;
    bool above;     // a folder above the named one
    bool root;      // the root of the file system
};

void protect(QList<Protected>& list, const QString& path, const QString& what, bool root = false)
{
    if (path.isEmpty())
        return;
    // The path as given and its real form: a link in it protects both ends.
    QStringList forms{QDir::cleanPath(QDir::current().absoluteFilePath(path))};
    int error = 0;
    const QString real = platform::RealFolderPath(path, &error);
    if (!real.isEmpty())
        forms << QDir::cleanPath(real);
    for (const QString& form : forms) {
        bool above = false;
        for (QString p = form; !p.isEmpty(); p = platform::paths::parentFolder(p)) {
            platform::FolderPlace place;
            if (platform::FolderPlaceOf(p, &place))
                list.append({place, what, form, above, root});
            above = true;
        }
    }
}

QList<Protected> protectedFolders()
{
    QList<Protected> list;
    for (const platform::paths::SystemFolder& system : platform::paths::SystemFolders()) {
        const bool root = system.kind == platform::paths::SystemFolder::Kind::Root;
        protect(list, system.path,
                root ? QStringLiteral("rotmappen") : QStringLiteral("systemets mappe for midlertidige filer"), root);
    }
    protect(list, qEnvironmentVariable("HOME"), QStringLiteral("hjemmemappen"));
    protect(list, platform::AccountHomeFolder(), QStringLiteral("hjemmemappen"));
    protect(list, MakerFolder(), QStringLiteral("Tovaldir-mappen"));
    protect(list, SettingsFolder(), QStringLiteral("innstillingsmappen"));
    return list;
}

// Why the folder must not be emptied; empty when it may be.
QString refusal(const platform::FolderPlace& place)
{
    for (const Protected& p : protectedFolders()) {
        if (!place.sameFolder(p.place))
            continue;
        if (p.above)
            return QStringLiteral("den ligger over %1 (%2)").arg(p.what, p.path);
        return p.root ? QStringLiteral("den er %1").arg(p.what) : QStringLiteral("den er %1 (%2)").arg(p.what, p.path);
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
    const QString real = platform::RealFolderPath(path, &error);
    if (error != 0)
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke tømme mappen %1: %2").arg(path, platform::SystemReason(error)));
    return real;
}

} // namespace

void DeleteFolderTree(const QString& folder, const QString& topFolder)
{
    CleanupLog log;
    platform::EmptyFolderTree(folder, folder != topFolder, log);
}

void ClearFolder(const QString& path)
{
    const QString folder = resolveForCheck(path);
    if (folder.isEmpty())
        return;
    // The checks and the walk see one and the same folder: the one opened here.
    int error = 0;
    platform::OpenedFolder opened = platform::OpenedFolder::open(folder, &error);
    if (!opened.isOpen()) {
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke tømme mappen %1: %2").arg(folder, platform::SystemReason(error)));
        return;
    }
    // A folder that must never be emptied is named in the log, also when its
    // path is short enough to be skipped anyway.
    const QString why = refusal(opened.place());
    if (!why.isEmpty() || folder.size() < 7) {
        if (!why.isEmpty())
            textfil::WriteLog(QStringLiteral("FEIL: tømmer ikke mappen %1: %2").arg(folder, why));
        return;
    }
    CleanupLog log;
    platform::EmptyFolderTree(std::move(opened), folder, log);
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
            ClearFolder(platform::paths::withTrailingSeparator(windir) + QStringLiteral("temp") + platform::paths::kSep);
    }
    const QString spool = resolveForCheck(ReadSpoolFolder());
    if (spool.toUpper().contains(QLatin1String("SPOOL"))) {
        textfil::WriteLog(QStringLiteral("Sletter skriverkøer"));
        ClearFolder(spool);
    }
}

} // namespace hs_reg

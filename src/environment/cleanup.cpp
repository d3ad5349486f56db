#include "environment/hs_reg.h"

#include "log/logfile.h"
#include "platform/core/folderwalk.h"
#include "platform/core/notice.h"
#include "platform/core/paths.h"
#include "platform/core/program.h"
#include "platform/core/reasons.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <optional>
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
        platform::SetBusy(true);
        logVerbose(QStringLiteral("Sletter mappen ") + folder);
    }
    void leftFolder() override { platform::SetBusy(false); }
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
    QString what; // "the root", "the home folder" ... as the refusal names it
    QString path;
    bool above; // a folder above the named one
    bool root;  // the root of the file system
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
    protect(list, platform::paths::folderOf(textfil::LogFile()), QStringLiteral("loggmappen"));
    protect(list, platform::paths::folderOf(platform::ProgramFilePath()), QStringLiteral("programmets mappe"));
    return list;
}

// Why the folder (its real path, and where it lies) must not be emptied;
// empty when it may be.
QString refusal(const QString& realPath, const platform::FolderPlace& place)
{
    for (const Protected& p : protectedFolders()) {
        if (!place.sameFolder(p.place))
            continue;
        if (p.above)
            return QStringLiteral("den ligger over %1 (%2)").arg(p.what, p.path);
        return p.root ? QStringLiteral("den er %1").arg(p.what) : QStringLiteral("den er %1 (%2)").arg(p.what, p.path);
    }
    const QString tree = platform::paths::SystemTreeOf(QDir::cleanPath(realPath));
    if (!tree.isEmpty())
        return QStringLiteral("den ligger i systemets egen mappe %1").arg(tree);
    return {};
}

// One folder the cleanup has opened: the folder itself and its real path
// (ending in a separator), as read back from what was opened.
struct Target {
    platform::OpenedFolder folder;
    QString path;

    // The name check: longer than 3 characters, and the word in it whatever
    // the letter case.
    bool named(const char* word) const { return path.size() > 3 && path.toUpper().contains(QLatin1String(word)); }
};

// Opens the folder at `path` for the cleanup: resolved once and opened from
// there, so that every check is made on the folder that is emptied. Nothing
// (after one "FEIL: " line where something is wrong) when there is nothing to
// clear.
std::optional<Target> openTarget(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QByteArray real;
    platform::OpenedFolder::Outcome outcome;
    int error = 0;
    platform::OpenedFolder folder = platform::OpenedFolder::openReal(path, &real, &outcome, &error);
    switch (outcome) {
    case platform::OpenedFolder::Outcome::Missing:
        return std::nullopt;
    case platform::OpenedFolder::Outcome::Changed:
        textfil::WriteLog(QStringLiteral("FEIL: kan ikke tømme mappen %1: mappen eller en mappe over den er flyttet "
                                         "eller byttet ut underveis")
                              .arg(path));
        return std::nullopt;
    case platform::OpenedFolder::Outcome::Failed:
        textfil::WriteLog(
            QStringLiteral("FEIL: kan ikke tømme mappen %1: %2").arg(path, platform::SystemReason(error)));
        return std::nullopt;
    case platform::OpenedFolder::Outcome::Opened:
        break;
    }
    const QString shown = platform::paths::withTrailingSeparator(QFile::decodeName(real));
    // A path whose bytes the program's text cannot hold would name another
    // folder (one really named with the stand-in character) once checked.
    if (QFile::encodeName(QFile::decodeName(real)) != real) {
        textfil::WriteLog(QStringLiteral("FEIL: tømmer ikke mappen %1: stien har tegn som ikke kan leses riktig (ikke "
                                         "gyldig UTF-8), og kan peke på en annen mappe")
                              .arg(shown));
        return std::nullopt;
    }
    return Target{std::move(folder), shown};
}

// Empties an opened folder unless it is protected (one "FEIL: " line) or its
// path is shorter than 7 characters (skipped without a word).
void clearTarget(Target target)
{
    const QString why = refusal(target.path, target.folder.place());
    if (!why.isEmpty()) {
        textfil::WriteLog(QStringLiteral("FEIL: tømmer ikke mappen %1: %2").arg(target.path, why));
        return;
    }
    if (target.path.size() < 7)
        return;
    CleanupLog log;
    platform::EmptyFolderTree(std::move(target.folder), target.path, log);
}

} // namespace

void DeleteFolderTree(const QString& folder, const QString& topFolder)
{
    CleanupLog log;
    platform::EmptyFolderTree(folder, folder != topFolder, log);
}

void ClearFolder(const QString& path)
{
    if (std::optional<Target> target = openTarget(path))
        clearTarget(std::move(*target));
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
    } else if (std::optional<Target> target = openTarget(tmp)) {
        // The suite's own key at a folder that is never emptied (the root
        // among them) is said, whatever its name.
        const QString why = refusal(target->path, target->folder.place());
        if (!why.isEmpty())
            textfil::WriteLog(QStringLiteral("FEIL: tømmer ikke mappen %1: %2").arg(target->path, why));
        else if (target->named("TMP"))
            clearTarget(std::move(*target));
    }

    if (!includeSystem)
        return;
    // TEMP as it is: unset, the path is only the separator and fails its check.
    if (std::optional<Target> temp = openTarget(TempFolder() + platform::paths::kSep); temp && temp->named("TEMP")) {
        textfil::WriteLog(QStringLiteral("Sletter midlertidige filer i Windows"));
        clearTarget(std::move(*temp));
        const QString windir = qEnvironmentVariable("WINDIR");
        if (!windir.isEmpty())
            ClearFolder(platform::paths::withTrailingSeparator(windir) + QStringLiteral("temp")
                        + platform::paths::kSep);
    }
    if (std::optional<Target> spool = openTarget(ReadSpoolFolder()); spool && spool->named("SPOOL")) {
        textfil::WriteLog(QStringLiteral("Sletter skriverkøer"));
        clearTarget(std::move(*spool));
    }
}

} // namespace hs_reg

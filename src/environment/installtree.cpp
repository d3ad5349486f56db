/*
 * Creates the folders of an installation and records where each one lies through WriteFolderKey.
 * InstallFolderTree first settles the program's folder and the doc folder beside it, makes the
 * maker folder if it is missing, and then runs MakeInstallFolder over kTree. A folder that cannot
 * be made costs a log line, and the rest are still tried.
 */
#include "environment/hs_reg.h"
#include "environment/internal.h"

#include "log/logfile.h"
#include "platform/core/paths.h"
#include "platform/core/program.h"

#include <QDir>
#include <QFile>


namespace hs_reg {

namespace {

// The suite's folders under the maker folder; a parent comes before its children.
const char* const kTree[] = {
    "archive",
    "backup",
    "data",
    "data\\quorvent",
    "data\\ledrix",
    "data\\mb4",
    "data\\docs",
    "data\\zeq",
    "etc",
    "export",
    "export\\xml",
    "export\\pdf",
    "export\\csv",
    "export\\html",
    "export\\html\\varer",
    "import",
    "images",
    "spool",
    "tmp",
    "xml",
    "log",
    "maler",
    "maler\\docs",
    "maler\\mb4",
};

} // namespace

void mkdirsafe(const QString& path)
{
    const int code = platform::paths::MakeFolder(path);
    if (code == 0) {
        textfil::WriteLog(QStringLiteral("Oppretter mappen ") + path);
        return;
    }
    textfil::WriteLog(QStringLiteral("FEIL: [mkdirsafe:%1] kan ikke opprette mappen ").arg(code) + path);
}

void MakeInstallFolder(const QString& name)
{
    const QString path = MakerFolder() + platform::paths::folderNameToPath(name);
    mkdirsafe(path);
    // Written even when the folder could not be made, as mkdirsafe only logs a failure.
    WriteFolderKey(name, path);
}

namespace internal {
QString& UnstoredProgramFolder()
{
    static QString folder;
    return folder;
}
} // namespace internal

QString ProgramFolder()
{
    const QString folder = platform::paths::folderOf(platform::ProgramFilePath());
    WriteFolderKey(QStringLiteral("bin"), folder);
    if (!FolderPathStorable(platform::paths::withTrailingSeparator(folder))) {
        // Resolved, the empty key would read as the maker folder's "bin": the
        // key stays empty, and the program's folder is what it is.
        internal::UnstoredProgramFolder() = folder;
        // This way out does not go through tovaldirpath, so the save is asked for here; with a
        // WriteCollector open it waits for that.
        SaveIniFileQuietly();
        return folder;
    }
    return tovaldirpath(QStringLiteral("bin"));
}

void InstallFolderTree()
{
    const QString bin = ProgramFolder();
    // The two dots step out of the program's folder: from /opt/x/bin/ the key gets /opt/x/doc.
    WriteFolderKey(
        QStringLiteral("doc"),
        platform::paths::normalise(bin + QStringLiteral("..") + platform::paths::kSep + QStringLiteral("doc")));
    const QString maker = MakerFolder();
    if (!platform::paths::isFolder(maker))
        QDir().mkpath(maker);
    for (const char* name : kTree)
        MakeInstallFolder(QString::fromLatin1(name));
}

} // namespace hs_reg

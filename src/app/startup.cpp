#include "app/startup.h"

#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "log/logfile.h"
#include "platform/gui/cursor.h"
#include "platform/core/error.h"
#include "platform/core/notice.h"
#include "platform/core/paths.h"
#include "platform/core/program.h"
#include "platform/core/reasons.h"
#include "platform/core/sharedfile.h"
#include "platform/gui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

const QString& kSettingsFile = hs_reg::kSettingsFileName;

QString valueAfter(const QStringList& arguments, qsizetype i)
{
    return i + 1 < arguments.size() ? arguments[i + 1] : QString();
}

// Stage 6: the installation tree, once, when asked for or when the maker
// folder has no data folder yet.
void RunInstallationTreeStage(bool installRequested)
{
    if (installRequested || !platform::paths::isFolder(hs_reg::MakerFolder() + QStringLiteral("data")))
        hs_reg::InstallFolderTree();
}

// Stage 10 (the caller has checked DeleteTemporaryFiles).
void RunTemporaryFileCleanupStage()
{
    hs_reg::ClearTemporaryFiles(hs_reg::ReadIniBool(QStringLiteral("DeleteSystemTemporaryFiles")));
}

// Stage 12, after the start lines: the user, and the login line when verbose.
void WriteUserLines()
{
    textfil::WriteLog(QStringLiteral("BRUKER: ") + hs_reg::CurrentUserName());
    if (textfil::VerboseSwitch())
        hs_reg::WriteLoginLine();
}

// A symbolic link named TOVALDIR.INI in the working directory that leads
// nowhere (a share that is not mounted, say): the maker folder's file is used,
// as for a missing file, but the user hears of the link. Empty when there is
// no such link.
QString DanglingSettingsLink(const QString& link, const QString& used)
{
    const QByteArray name = QFile::encodeName(link);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    if (::stat(name.constData(), &st) == 0)
        return {};
    const int e = errno;
    QByteArray to(4096, '\0');
    const ssize_t n = ::readlink(name.constData(), to.data(), size_t(to.size()));
    to.resize(n > 0 ? n : 0);
    return QStringLiteral(
               "%1 er en symbolsk lenke til %2, som ikke kan åpnes (%3). Innstillingsfilen %4 brukes i stedet.")
        .arg(link, QFile::decodeName(to), platform::SystemReason(e), used);
}

// What the shared files' layer tells the program: its lines go to the log, and
// a busy cursor shows while a save waits for a lock another program holds.
void InstallSharedFileHooks()
{
    platform::SetSharedFileHooks({[](const QString& line) { textfil::WriteLog(line); },
                                  [](bool waiting) {
                                      if (waiting)
                                          platform::SetHourglassCursor();
                                      else
                                          platform::SetDefaultCursor();
                                  }});
}

// What the settings, the log and the clean-up tell the user: in the message
// box, with the hourglass while a folder is emptied.
void InstallNoticeHooks()
{
    platform::SetNoticeHooks({[](const QString& caption, const QString& text) { platform::ShowMessage(caption, text); },
                              [](bool busy) {
                                  if (busy)
                                      platform::SetHourglassCursor();
                                  else
                                      platform::SetDefaultCursor();
                              }});
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine cl;
    // Every argument is compared with the options, also one that is the value
    // of the option before it; the last occurrence of an option wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--debug")) {
            cl.debug = true;
        } else if (a == QLatin1String("-install")) {
            cl.install = true;
        } else if (a == QLatin1String("-ip")) {
            cl.ip = valueAfter(arguments, i).left(15);
        } else if (a == QLatin1String("--user")) {
            cl.user = valueAfter(arguments, i).left(63);
        }
    }
    return cl;
}

CommandLine RunStartup(const QStringList& arguments)
{
    // 1. Command line.
    const CommandLine cl = ParseCommandLine(arguments);
    if (cl.debug || cl.install) {
        textfil::SetLogSwitch(true);
        textfil::SetVerboseSwitch(true);
    }
    hs_reg::SetIpOption(cl.ip);
    hs_reg::SetUserOption(cl.user);
    InstallSharedFileHooks();
    InstallNoticeHooks();

    // 2. The settings folder: the working directory when it holds the file,
    // else the maker folder's etc folder. Where neither can be found, the
    // program touches nothing: no folder is ever made at the root instead.
    if (const QString why = hs_reg::MakerFolderNotFound(); !why.isEmpty())
        throw platform::Error(QStringLiteral("Fant ingen mappe for innstillingsfilen %1: %2. Programmet avslutter uten "
                                             "å endre noe.")
                                  .arg(kSettingsFile, why));
    const QString etc = hs_reg::MakerFolder() + QStringLiteral("etc/");
    QString folder = hs_reg::SettingsFolderChoice();

    // 3. A missing folder: the maker folder's etc folder, created when missing.
    if (!platform::paths::isFolder(folder)) {
        folder = etc;
        QDir().mkpath(folder);
    }

    // 4. The settings path, and the store.
    hs_reg::SetSettingsPath(platform::paths::normalise(folder + kSettingsFile));
    hs_reg::ResetIniSection();
    QStringList startNotes; // for the log, once it is chosen
    const QString dangling = DanglingSettingsLink(QDir::current().filePath(kSettingsFile), hs_reg::SettingsPath());
    if (!dangling.isEmpty()) {
        platform::ShowMessage(QStringLiteral("ADVARSEL"), dangling);
        startNotes.append(QStringLiteral("ADVARSEL: ") + dangling);
    }
    // Saves in place that were cut short are finished first (where the file is
    // still as they left it); the log, not yet chosen, hears of them with the
    // start lines, the user at once of a copy that could not be put in.
    for (const QString& file : QStringList{hs_reg::SettingsPath()} + hs_reg::StandardTextFiles()) {
        const platform::Recovery recovery = platform::RecoverInterruptedSave(file);
        using Outcome = platform::Recovery::Outcome;
        if (recovery.outcome == Outcome::Nothing)
            continue;
        startNotes.append(recovery.text);
        if (recovery.outcome != Outcome::Finished) {
            const bool failed = recovery.outcome == Outcome::Failed;
            const QString word = failed ? QStringLiteral("FEIL: ") : QStringLiteral("ADVARSEL: ");
            QString text = recovery.text;
            if (text.startsWith(word))
                text.remove(0, word.size());
            platform::ShowMessage(failed ? QStringLiteral("FEIL") : QStringLiteral("ADVARSEL"), text);
        }
    }
    // From here on, every save that changes the settings file or a text file
    // keeps what it replaces as a version (the recovery above keeps none).
    hs_reg::SetVersionMaker(QStringLiteral("dialog"));
    hs_reg::StartKeepingVersions();
    hs_reg::LoadIniFile();

    // The folder resolutions of the stages below each write the settings
    // file; it is written once, when the stages are done (or before the
    // cleanup deletes anything).
    const hs_reg::WriteCollector collector;

    // 5. The settings folder's own folder key.
    hs_reg::WriteFolderKey(QStringLiteral("etc"), hs_reg::SettingsFolder());

    // 6. Installation tree.
    RunInstallationTreeStage(cl.install);

    // 7. The log switch.
    textfil::SetLogSwitch(hs_reg::ReadIniBool(QStringLiteral("LogToFile")));

    // 8. The log file (resolving the log folder writes the settings file).
    textfil::LogFileName(hs_reg::LogFolder());

    // Folders the settings file cannot hold (or no home folder at all): said
    // once, now that a log file is chosen.
    const QString problems = hs_reg::FolderProblems();
    if (!problems.isEmpty()) {
        platform::ShowMessage(QStringLiteral("FEIL"), problems);
        textfil::WriteLog(QStringLiteral("FEIL: ") + problems);
    }

    // 9. Emptying the log.
    if (hs_reg::ReadIniBool(QStringLiteral("ClearLogFileOnStartup")))
        textfil::ClearLog();

    // 10. Temporary files.
    if (hs_reg::ReadIniBool(QStringLiteral("DeleteTemporaryFiles")))
        RunTemporaryFileCleanupStage();

    // 11. The verbose switch.
    if (!textfil::VerboseSwitch())
        textfil::SetVerboseSwitch(hs_reg::ReadIniBool(QStringLiteral("VerboseLogging")) && textfil::LogSwitch());

    // 12. Start lines.
    if (textfil::LogSwitch()) {
        textfil::WriteStartLines(platform::ProgramFilePath(), hs_reg::SettingsPath());
        for (const QString& line : startNotes)
            textfil::WriteLog(line);
        WriteUserLines();
    }
    return cl;
}

void Shutdown()
{
    hs_reg::ShutdownIniFile();
    textfil::WriteExitLines(hs_reg::SettingsPath(), hs_reg::SettingsFileProtected());
}

} // namespace app

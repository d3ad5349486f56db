/*
 * Sends the configuration files to the server or fetches them, one transfer per file, and collects
 * how each went in a TransferReport that is shown as a single message. Both directions take their
 * files and order from ConfigurationFiles; a file skipped on purpose or refused because of the
 * user name is entered in the same report. A fetch also works around the shared settings store: it
 * is saved before the first transfer and loaded again after the last, because the settings file is
 * itself among the files fetched.
 */
#include "ftp/configuration.h"

#include "ftp/fetchedfile.h"
#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"
#include "ftp/transferwindow.h"

#include "dialogs/yesnoquestion.h"
#include "environment/hs_reg.h"
#include "log/logfile.h"
#include "platform/core/paths.h"
#include "platform/gui/ui.h"

#include <optional>

namespace ftpunit {

namespace {

// The third value, leftOut, stays false here, so a transfer that did not finish counts as a
// failure in anyFailed.
TransferReport::File resultOf(const QString& path, const TransferResult& result)
{
    return {path, result.done, false, result.reason};
}

// A file of the system's own: one in the system's hosts folder or below it.
bool isSystemFile(const QString& path)
{
    // The folder must end in a separator before the prefix test: with "/etc" alone, a path such as
    // "/etcetera/hosts" would match too.
    QString folder = hs_reg::SystemHostsFolder();
    if (!folder.endsWith(platform::paths::kSep))
        folder += platform::paths::kSep;
    return path.startsWith(folder);
}

// The lmhosts file in the system's own hosts folder: only Windows reads it.
bool isUnreadLmhosts(const QString& path)
{
    // When the hosts folder is set to some other place than the system's, the first test fails and
    // lmhosts travels like the other files.
    return hs_reg::HostsFolder() == hs_reg::SystemHostsFolder()
        && platform::paths::fileName(path) == QLatin1String("lmhosts")
        && platform::paths::folderOf(path) == hs_reg::HostsFolder() + platform::paths::kSep;
}

// The user's own file is left out of an operation when the name cannot name
// it. The log says so at once; the user reads it in the one message after the
// operation, among the files that did not go, so the refusal is not a second box.
std::optional<TransferReport::File> userFileRefusal(const QString& operation)
{
    const QString name = hs_reg::CurrentUserName();
    const QString why = UserFileNameProblem(name);
    if (why.isEmpty())
        return std::nullopt;
    // Control characters are shown as "?", so a name such as "a", line feed, "b" appears as "a?b"
    // and keeps the log entry on one line.
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    textfil::WriteLog(QStringLiteral("FEIL: Brukeroppsettet blir ikke %1: brukernavnet \"%2\" kan ikke brukes som "
                                     "filnavn, fordi %3.")
                          .arg(operation, shown, why));
    // Neither done nor leftOut: the refusal counts as a failure, and ShowTransferReport then uses
    // the caption "FEIL".
    return TransferReport::File{shown + QStringLiteral(".INI"), false, false,
                                QStringLiteral("brukernavnet kan ikke brukes som filnavn, fordi %1").arg(why)};
}

// The refused user file takes its place in the report: after the settings file.
void addRefusal(TransferReport& report, const std::optional<TransferReport::File>& refused)
{
    // Index 1 is right after the settings file; qMin gives 0 for an empty list, where inserting at
    // 1 would be out of range.
    if (refused)
        report.files.insert(qMin<qsizetype>(1, report.files.size()), *refused);
}

} // namespace

// The first problem found decides the answer. The text is a clause that userFileRefusal places
// after "fordi", so a new reason must read on from there and carry no full stop.
QString UserFileNameProblem(const QString& name)
{
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("det har kontrolltegn");
    }
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("det har skilletegn for mapper (\"/\" eller \"\\\")");
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("det har \"..\"");
    return {};
}

QStringList ConfigurationFiles(bool withUserFile, bool withHosts)
{
    QStringList files{hs_reg::SettingsPath()};
    // This is the same test as in userFileRefusal, so a user file is either in this list or
    // reported as refused, not both. SettingsFolder() is joined directly and must therefore end in
    // a separator, while HostsFolder() gets one added below.
    if (withUserFile && UserFileNameProblem(hs_reg::CurrentUserName()).isEmpty())
        files << hs_reg::SettingsFolder() + hs_reg::CurrentUserName() + QStringLiteral(".INI");
    if (withHosts) {
        const QString folder = hs_reg::HostsFolder() + platform::paths::kSep;
        files << folder + QStringLiteral("hosts") << folder + QStringLiteral("lmhosts");
    }
    return files;
}

// Files left out on purpose are no failure, and an empty report gives false.
bool TransferReport::anyFailed() const
{
    for (const File& f : files) {
        if (!f.done && !f.leftOut)
            return true;
    }
    return false;
}

QString TransferReportText(const TransferReport& report)
{
    // Each file lands in exactly one group, with done tested first. For a finished file the reason
    // is a remark in parentheses; for the others it follows a colon as the explanation.
    QStringList done, failed, leftOut;
    for (const TransferReport::File& f : report.files) {
        if (f.done)
            done << QStringLiteral("  ") + f.path
                    + (f.reason.isEmpty() ? QString() : QStringLiteral(" (") + f.reason + u')');
        else if (f.leftOut)
            leftOut << QStringLiteral("  ") + f.path + QStringLiteral(": ") + f.reason;
        else
            failed << QStringLiteral("  ") + f.path + QStringLiteral(": ") + f.reason;
    }
    QStringList lines;
    if (!done.isEmpty()) {
        lines
            << (report.upload ? QStringLiteral("Sendt til %1:") : QStringLiteral("Hentet fra %1:")).arg(report.server);
        lines << done;
    }
    if (!failed.isEmpty()) {
        lines << (report.upload ? QStringLiteral("Ikke sendt:") : QStringLiteral("Ikke hentet:"));
        lines << failed;
    }
    if (!leftOut.isEmpty()) {
        lines << QStringLiteral("Ikke tatt med:");
        lines << leftOut;
    }
    if (textfil::LogSwitch() && !textfil::LogFile().isEmpty())
        lines << QStringLiteral("Loggen: ") + textfil::LogFile();
    else
        lines << QStringLiteral("Loggføring er slått av.");
    return lines.join(u'\n');
}

void ShowTransferReport(const TransferReport& report)
{
    platform::ShowMessage(report.anyFailed() ? QStringLiteral("FEIL") : QStringLiteral("Bruker oppsett"),
                          TransferReportText(report));
}

TransferReport SendConfiguration(bool withUserFile, bool withHosts)
{
    TransferReport report;
    report.upload = true;
    // The refusal is worked out, and logged, before any transfer starts, but enters the report
    // only after the loop, when the settings file's entry is there to place it behind.
    const std::optional<TransferReport::File> refused = withUserFile ? userFileRefusal(QStringLiteral("sendt"))
                                                                     : std::nullopt;
    for (const QString& file : ConfigurationFiles(withUserFile, withHosts)) {
        if (isUnreadLmhosts(file)) {
            report.files << TransferReport::File{file, false, true,
                                                 QStringLiteral("brukes ikke på denne maskinen, sendes ikke")};
            continue;
        }
        report.files << resultOf(file, SendFilFTP(file));
    }
    addRefusal(report, refused);
    // Read after the loop, since each transfer reloads the connection settings and the name could
    // differ before it.
    report.server = Connection().serverName;
    return report;
}

TransferReport FetchConfiguration(bool withUserFile, bool withHosts)
{
    TransferReport report;
    report.upload = false;
    const std::optional<TransferReport::File> refused = withUserFile ? userFileRefusal(QStringLiteral("hentet"))
                                                                     : std::nullopt;
    // This may write defaults and ask the user, so it comes before the save, which then takes
    // those answers to disk as well. The store is read anew from disk at the end, and changes not
    // saved by then would be lost.
    PrepareFTPSettings();
    hs_reg::SaveIniFile();
    // The store stays loaded through the fetches: each one reads the FTP
    // settings from it. It is read again from disk only after the last.
    for (const QString& file : ConfigurationFiles(withUserFile, withHosts)) {
        if (isUnreadLmhosts(file)) {
            report.files << TransferReport::File{file, false, true,
                                                 QStringLiteral("brukes ikke på denne maskinen, hentes ikke")};
            continue;
        }
        // The question is asked for system files only. A No marks the file as left out, so it does
        // not turn the report into a failure.
        if (isSystemFile(file)
            && !JaNei::SporJaNei(QStringLiteral("Erstatte systemfilen %1 med filen fra serveren ?").arg(file), false)) {
            report.files << TransferReport::File{file, false, true, QStringLiteral("du svarte Nei")};
            continue;
        }
        report.files << resultOf(file, HentFilFTP(file));
        // Only a finished fetch gets this remark, which tells the user where the replaced file
        // went: for "/etc/hosts", a name without a dot, that is "/etc/hosts.old".
        if (report.files.last().done && isSystemFile(file))
            report.files.last().reason = QStringLiteral("den forrige er nå ") + DownloadBackupPath(file);
    }
    addRefusal(report, refused);
    report.server = Connection().serverName;
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    return report;
}

} // namespace ftpunit

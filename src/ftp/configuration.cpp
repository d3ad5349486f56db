// Sending and fetching the configuration: the settings file, the user's own
// settings file and the machine's hosts files, each in a transfer of its own.

#include "ftpunit.h"

#include "environment/hs_reg.h"
#include "log/textfil.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace ftpunit {

namespace {

// The user's own file is left out of an operation when the name cannot name
// it: the user is told why, and the log gets the same line.
bool userFileUsable(const QString& operation)
{
    const QString name = hs_reg::CurrentUserName();
    const QString why = UserFileNameProblem(name);
    if (why.isEmpty())
        return true;
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    const QString text = QStringLiteral("Brukeroppsettet blir ikke %1: brukernavnet \"%2\" kan ikke brukes som filnavn, "
                                        "fordi %3.")
                             .arg(operation, shown, why);
    textfil::WriteLog(QStringLiteral("FEIL: ") + text);
    platform::ShowMessage(QStringLiteral("FEIL"), text);
    return false;
}

} // namespace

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
    if (withUserFile && UserFileNameProblem(hs_reg::CurrentUserName()).isEmpty())
        files << hs_reg::SettingsFolder() + hs_reg::CurrentUserName() + QStringLiteral(".INI");
    if (withHosts) {
        const QString folder = hs_reg::HostsFolder() + platform::paths::kSep;
        files << folder + QStringLiteral("hosts") << folder + QStringLiteral("lmhosts");
    }
    return files;
}

void SendConfiguration(bool withUserFile, bool withHosts)
{
    if (withUserFile)
        withUserFile = userFileUsable(QStringLiteral("sendt"));
    for (const QString& file : ConfigurationFiles(withUserFile, withHosts))
        SendFilFTP(file);
}

void FetchConfiguration(bool withUserFile, bool withHosts)
{
    if (withUserFile)
        withUserFile = userFileUsable(QStringLiteral("hentet"));
    PrepareFTPSettings();
    hs_reg::SaveIniFile();
    // The store stays loaded through the fetches: each one reads the FTP
    // settings from it. It is read again from disk only after the last.
    for (const QString& file : ConfigurationFiles(withUserFile, withHosts))
        HentFilFTP(file);
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
}

} // namespace ftpunit

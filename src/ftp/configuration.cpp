// Sending and fetching the configuration: the settings file, the user's own
// settings file and the machine's hosts files, each in a transfer of its own.

#include "ftpunit.h"

#include "environment/hs_reg.h"
#include "platform/paths.h"

namespace ftpunit {

QStringList ConfigurationFiles(bool withUserFile, bool withHosts)
{
    QStringList files{hs_reg::SettingsPath()};
    if (withUserFile)
        files << hs_reg::SettingsFolder() + hs_reg::CurrentUserName() + QStringLiteral(".INI");
    if (withHosts) {
        const QString folder = hs_reg::HostsFolder() + platform::paths::kSep;
        files << folder + QStringLiteral("hosts") << folder + QStringLiteral("lmhosts");
    }
    return files;
}

void SendConfiguration(bool withUserFile, bool withHosts)
{
    for (const QString& file : ConfigurationFiles(withUserFile, withHosts))
        SendFilFTP(file);
}

void FetchConfiguration(bool withUserFile, bool withHosts)
{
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

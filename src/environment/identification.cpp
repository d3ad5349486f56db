/*
 * Finds out who runs the program and where: user, computer, domain and IP address, plus the hosts
 * and temp folders. The user and IP options go before the registry; for the user name, the
 * environment and the account are asked when there is no logon key. CurrentUserName settles its
 * answer at the first call and keeps it until ResetIdentification, so a later SetUserOption does
 * not change it, while the Read functions look again at each call. WriteLoginLine gathers the
 * probes in one log line.
 */
#include "environment/hs_reg.h"
#include "environment/internal.h"

#include "log/logfile.h"
#include "platform/core/paths.h"
#include "platform/core/program.h"
#include "platform/core/registry.h"

namespace hs_reg {

namespace {

const QString kComputerNameKey = QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName");
const QString kTcpipKey = QStringLiteral("System\\CurrentControlSet\\Services\\TCPIP\\Parameters");
// Built from kTcpipKey when the program starts, so it must stay below it in this file.
const QString kInterfacesKey = kTcpipKey + QStringLiteral("\\Interfaces");
const QString kPrintersKey = QStringLiteral("System\\CurrentControlSet\\Control\\Print\\Printers");
const QString kLogonKey = QStringLiteral("Network\\Logon");
const QString kNoAddress = QStringLiteral("0.0.0.0");

QString& settledUserName()
{
    static QString name;
    return name;
}


// One string value of one key; empty when the key or value is missing.
QString readString(const QString& key, const QString& name)
{
    platform::RegistryKey reg;
    if (!reg.OpenKeyReadOnly(key))
        return {};
    return reg.ReadString(name);
}

// An address value: a value of another type than a single string counts as
// no address.
QString readAddress(const platform::RegistryKey& key, const QString& name)
{
    const platform::RegistryValue v = key.Value(name);
    switch (v.type) {
    case platform::RegistryValue::Type::Missing:
        return {};
    case platform::RegistryValue::Type::String:
        return v.text;
    case platform::RegistryValue::Type::Other:
        break;
    }
    // Differs from the empty answer of a missing value, but isAddress turns both down, so
    // ReadIPAddress goes on to the next value or interface.
    return kNoAddress;
}

bool isAddress(const QString& a) { return !a.isEmpty() && a != kNoAddress; }

} // namespace

namespace internal {
void ResetIdentification() { settledUserName().clear(); }
} // namespace internal

QString CurrentUserName()
{
    QString& name = settledUserName();
    if (name.isEmpty()) {
        const QString given = UserOption();
        // The same limit of 63 as in SetUserOption. The settled name keeps its case; only the
        // returned copy is in capitals.
        name = Cut(given.isEmpty() ? ReadLogonUserName() : given, 63);
        if (name.isEmpty())
            name = QStringLiteral("BRUKER");
    }
    return name.toUpper();
}

QString ReadLogonUserName()
{
    platform::RegistryKey logon;
    // A logon key that opens has the last word: if its Username is empty, the environment is not
    // asked, and CurrentUserName ends at BRUKER.
    if (logon.OpenKeyReadOnly(kLogonKey))
        return Cut(logon.ReadString(QStringLiteral("Username")));
    // Without a logon key: the environment's name, else the account's.
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = platform::AccountName();
    return Cut(name);
}

QString ReadComputerName() { return Cut(readString(kComputerNameKey, QStringLiteral("ComputerName"))); }

QString ReadDomainName()
{
    platform::RegistryKey tcpip;
    if (!tcpip.OpenKeyReadOnly(kTcpipKey))
        return {};
    QString domain = tcpip.ReadString(QStringLiteral("Domain"));
    if (domain.isEmpty())
        domain = tcpip.ReadString(QStringLiteral("DhcpDomain"));
    return Cut(domain);
}

QString ReadIPAddress()
{
    if (!IpOption().isEmpty())
        return IpOption();
    // No domain name means an empty answer without a look at the interfaces; a domain without a
    // usable address gives 0.0.0.0.
    if (ReadDomainName().isEmpty())
        return {};
    platform::RegistryKey interfaces;
    if (!interfaces.OpenKeyReadOnly(kInterfacesKey))
        return kNoAddress;
    for (const QString& name : interfaces.SubkeyNames()) {
        platform::RegistryKey one;
        if (!one.OpenKeyReadOnly(kInterfacesKey + u'\\' + name))
            continue;
        QString address = readAddress(one, QStringLiteral("DhcpIPAddress"));
        if (!isAddress(address))
            address = readAddress(one, QStringLiteral("IPAddress"));
        if (isAddress(address))
            return Cut(address);
    }
    return kNoAddress;
}

QString ReadSpoolFolder() { return readString(kPrintersKey, QStringLiteral("DefaultSpoolDirectory")); }

namespace {
QString& systemHostsFolder()
{
    static QString folder = platform::paths::SystemHostsFolder();
    return folder;
}
} // namespace

QString SystemHostsFolder() { return systemHostsFolder(); }

void SetSystemHostsFolder(const QString& folder)
{
    // An empty folder brings the platform's own folder back.
    systemHostsFolder() = folder.isEmpty() ? platform::paths::SystemHostsFolder() : folder;
}

QString HostsFolder()
{
    const QString windir = qEnvironmentVariable("WINDIR");
    if (windir.isEmpty())
        return SystemHostsFolder();
    const QString etc = windir + platform::paths::kSep
        + platform::paths::folderNameToPath(QStringLiteral("system32\\drivers\\etc"));
    return platform::paths::isFolder(etc) ? etc : windir;
}

QString TempFolder() { return qEnvironmentVariable("TEMP"); }

// Logs ReadLogonUserName, not CurrentUserName: the user option does not show here and no name is
// settled, while the IP option does show.
void WriteLoginLine()
{
    // The probes in this order: user, computer, domain, address.
    QString line = QStringLiteral("LOGIN: ") + ReadLogonUserName();
    line += QStringLiteral("  node: ") + ReadComputerName();
    line += u'.' + ReadDomainName();
    line += QStringLiteral(" IP:") + ReadIPAddress();
    textfil::WriteLog(line);
}

} // namespace hs_reg

#pragma once
// Sending and fetching the configuration: the settings file, the user's own
// settings file and the machine's hosts files, each in a transfer of its own,
// and the message that says how they went.

#include <QList>
#include <QString>
#include <QStringList>

namespace ftpunit {

// The configuration, in the order its files travel: the settings file; the
// user's own settings file (settings folder + user name + ".INI") when asked;
// the hosts and lmhosts files when asked.
// The user's file is left out when the user name cannot name a file in the
// settings folder (UserFileNameProblem); a send or fetch then reports it, right
// after the settings file, as not transferred, with the reason.
QStringList ConfigurationFiles(bool withUserFile, bool withHosts);
// Why a user name cannot be the name of the user's own settings file (it holds
// "/", "\\", ".." or a control character such as NUL, CR or LF); empty when it can.
QString UserFileNameProblem(const QString& name);

// How each file of a send or fetch went, in the order they travelled.
struct TransferReport {
    struct File {
        QString path;
        bool done = false;
        bool leftOut = false; // not transferred on purpose (the reason says why)
        QString reason;
    };
    bool upload = true;
    QString server; // the server the files went to or came from
    QList<File> files;
    bool anyFailed() const;
};
// The message after a send or fetch: what went or came, what did not and why,
// and where the log is.
QString TransferReportText(const TransferReport& report);
// Shows it: captioned "FEIL" when a file failed, else with the program's name.
void ShowTransferReport(const TransferReport& report);

// "Send til server": each file in a transfer of its own. An error raised by an
// upload itself ends the operation at that file. lmhosts in the system's own
// folder (SystemHostsFolder), which nothing reads there, is left out.
TransferReport SendConfiguration(bool withUserFile, bool withHosts);
// "Hent fra server": the FTP settings made ready (first use writes the
// defaults and asks), the settings store written to disk, each file fetched,
// then the store loaded again from disk. The caller shows what was loaded.
// A file of the system's own (under SystemHostsFolder, /etc) is replaced only
// when the user says yes to it; lmhosts, which nothing reads there, is never
// fetched into it.
TransferReport FetchConfiguration(bool withUserFile, bool withHosts);

} // namespace ftpunit

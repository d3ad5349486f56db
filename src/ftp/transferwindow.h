#pragma once
// Unit ftpunit: the configuration server's FTP settings and the transfer
// window that moves one file to or from it.
//
// The settings live in section SERVER-SETTING-FTP of the settings file and,
// while the program runs, in the connection settings below, which every
// transfer reloads (PrepareFTPSettings) before it connects. The password is
// stored in the suite's scrambled form. A transfer blocks the user-interface
// thread; its window stays painted, and its steps are written to the log.

#include <QMainWindow>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "ftp/ftpsettings.h"
#include "platform/net/ftpclient.h"

#include "ui_transferwindow.h"

class QLabel;

namespace ftpunit {

void PrepareFTPSettings();
// The server settings dialog, captioned "Oppsett FTP-server", modal; what it
// holds when closed is in the section of the settings store.
void ShowServerSettings();

// The path with everything after the first dot of its file name replaced by
// the extension; a name without a dot gets a dot and the extension.
QString ReplaceExtension(const QString& path, const QString& extension);
// The name on the server of a local file: the remote folder, one "/" unless
// it is empty, and the file's name without its folder.
QString RemoteName(const QString& localPath);

// 0, or 502 (upload could not connect), 501 (download could not connect or
// ask for the size), 500 (download failed), of the latest transfer.
int LastTransferError();

// How the latest transfer ended, for the message after a send or fetch.
struct TransferResult {
    bool done = false;   // sent; or fetched and put in place of the local file
    QString reason;      // when not done: why, in a few Norwegian words
};
TransferResult LastTransferResult();

// One transfer in a window of its own, released after the current event.
// An error raised by the upload itself reaches the caller (platform::Error).
// A download replaces only a regular file (or, through a symbolic link, the
// regular file the link points to); a folder, FIFO, device or socket in the
// local file's place stays as it is.
void SendFilFTP(const QString& path);
void HentFilFTP(const QString& path);
// The backup a download of that local file keeps of the file it replaces:
// ".old" in place of the extension of that file (through a link, the file the
// link points to).
QString DownloadBackupPath(const QString& path);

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
        bool leftOut = false;   // not transferred on purpose (the reason says why)
        QString reason;
    };
    bool upload = true;
    QString server;             // the server the files went to or came from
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

// Back to the state at program start (tests).
void ResetState();

// Puts a downloaded file in place, keeping the current file as the backup.
// By changes of names only, never a copy (the temporary file lies beside the
// file, on its file system): the fetched file and the current one exchange
// names in one step, then the current one becomes the backup, so the old
// backup stays until the new file is in place and the file is always whole,
// old or new. Where the file system cannot exchange names, the current file
// becomes the backup first and gets its name back should the fetched one not
// take it. The steps done are logged (backup removed, file renamed, download
// renamed). True when the temporary file took the file's place.
bool PutDownloadInPlace(const QString& path, const QString& temporary, const QString& backup);

// Tests: stands in for the exchange of the two names (a file system that
// cannot exchange them answers -1 with errno EINVAL); 0 or -1 with errno set,
// as renameat2. An empty hook: the system's call.
using ExchangeNamesHook = std::function<int(const QByteArray& from, const QByteArray& to)>;
void SetExchangeNamesHook(ExchangeNamesHook hook);

} // namespace ftpunit

class TFTPform : public QMainWindow, public Ui::TFTPform {
    Q_OBJECT
public:
    // Where the window opens on the screen: its designed position.
    static constexpr int kLeft = 408;
    static constexpr int kTop = 424;

    explicit TFTPform(QWidget* parent = nullptr);
    ~TFTPform() override;

    platform::FtpClient IdFTP1;
    QLabel* Panels[2] = {};   // the status bar's panels: bytes moved, state

    void SendFil(const QString& path);
    void HentFil(const QString& path);

    void IdFTP1Connected();
    void IdFTP1Disconnected();
    void IdFTP1WorkBegin(platform::FtpClient::WorkMode mode);
    void IdFTP1Work(qint64 bytes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showForTransfer();
    void showFileName(const QString& path);
    void setProgressMaximum(qint64 maximum);
    void useConnectionSettings();
    void closeWindow();

    bool busy_ = false;
    bool downloadBegun_ = false;   // the download has opened (and emptied) its temporary file
    qint64 progressDivisor_ = 1;
};

namespace ftpunit {
// The most recently created transfer window (null once it is gone).
extern QPointer<TFTPform> FTPform;
} // namespace ftpunit

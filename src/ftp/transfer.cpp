/*
 * Carries a single upload or download through from start to finish, driving an FTP client and a
 * view and returning a result. Both directions begin the view, make the settings ready, load a
 * copy of them into the client, connect, move the file, disconnect and end the view. The upload
 * sends the local file itself. The download goes to a temporary file, which takes the local file's
 * place only after the session has ended and the checks on it have passed. Failures to connect
 * become codes in the result, while an error from put() is thrown on to the caller.
 */
#include "ftp/transfer.h"

#include "ftp/fetchedfile.h"
#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"

#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/paths.h"
#include "platform/core/rawfile.h"
#include "platform/core/reasons.h"
#include "platform/net/ftpclient.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QScopeGuard>

#include <exception>

namespace ftpunit {

namespace {

void log(const QString& line) { textfil::WriteLog(line); }

// A file that cannot be opened counts as empty.
qint64 fileSize(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.size() : 0;
}

bool validRemoteName(const QString& name)
{
    // Both tests must pass: the client has to accept the text, and every character must exist in
    // Windows-1252. A name with a Cyrillic letter, for instance, is refused before any connection
    // is tried.
    return platform::FtpClient::isSafeText(name) && platform::cp1252::canEncode(name);
}

// A download that is not put in place leaves no temporary file behind: a cut
// or stalled one could otherwise fill the disk. Only a plain file is removed,
// never what a link points at.
void removeTemporary(const QString& temporary)
{
    const QFileInfo info(temporary);
    // isFile() follows a link and would say yes for a link to a regular file, so the link is ruled
    // out separately.
    if (info.isSymLink() || !info.isFile())
        return;
    if (QFile::remove(temporary))
        log(QStringLiteral("FTP: slettet midlertidig fil: ") + temporary);
}

// Why a transfer failed: the client's reason, else the error's own text.
QString reasonOf(const platform::FtpClient& client, const std::exception_ptr& error)
{
    // The client's own account wins; the exception is looked at only when the client gives none,
    // as when a file name is refused before connecting.
    if (!client.failureReason().isEmpty())
        return client.failureReason();
    try {
        // Rethrowing is the way to sort a stored exception by type. A null pointer must not be
        // rethrown; it and foreign exception types end at the general text below.
        if (error)
            std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("ukjent feil");
}

// Only fills in the client; connecting is a separate step. Run it after PrepareFTPSettings, with a
// copy taken after that call, or the client gets settings from before the defaults and the dialog.
void useConnection(platform::FtpClient& client, const ConnectionSettings& c)
{
    client.setHost(c.serverName);
    client.setUsername(c.userName);
    client.setPassword(c.password);
    client.setPort(c.port);
    client.setUseTls(c.ssl);
    client.setCaFile(c.caFile);
}

} // namespace

QString RemoteName(const ConnectionSettings& connection, const QString& localPath)
{
    // With the file "a.ini", the folders "conf" and "conf/" both give "conf/a.ini", and an empty
    // folder gives "a.ini".
    QString folder = connection.remoteFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder.append(u'/');
    return folder + platform::paths::fileName(localPath);
}

TransferResult SendFile(platform::FtpClient& client, const QString& path, TransferView& view)
{
    TransferResult result;
    view.transferBegins(Connection().serverName);
    view.showFileName(path);
    log(QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + path);
    view.resetProgress();
    {
        QFile file;
        // Tested before the settings are made ready, so an unreadable file neither brings up the
        // settings dialog nor reaches the server.
        if (const int error = platform::OpenRegularFileForReading(file, path); error != 0) {
            result.reason = platform::FileReason(file, error);
            log(QStringLiteral("FTP: Kan ikke finne filstørrelse, avbryter."));
            view.transferEnds();
            return result;
        }
        // The file is open just for this check and its size; it closes with the block, and put()
        // is later given the path instead.
        view.setProgressMaximum(file.size());
    }
    PrepareFTPSettings();
    const ConnectionSettings connection = Connection();
    useConnection(client, connection);
    const QString remote = RemoteName(connection, path);
    log(QStringLiteral("FTP: Kobler til ") + client.host() + QStringLiteral(" som bruker ") + client.username());
    try {
        // Thrown inside the try so that a bad name is reported like a failed connection, with code
        // 502, without the client being asked to connect.
        if (!validRemoteName(remote))
            throw platform::Error(QStringLiteral("Ugyldig filnavn: ") + remote);
        client.connectAndLogin();
    } catch (...) {
        log(QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til"));
        result.error = 502;
        result.reason = QStringLiteral("feil nr. 502, ") + reasonOf(client, std::current_exception());
    }
    if (client.isConnected()) {
        try {
            client.put(path, remote);
            // Reached only when put() returns without throwing.
            result.done = true;
        } catch (...) {
            // The session and the view end here too; the error goes on to the caller.
            client.disconnectFromServer();
            log(QStringLiteral("FTP: Kobler fra."));
            view.transferEnds();
            throw;
        }
        client.disconnectFromServer();
        log(QStringLiteral("FTP: Kobler fra."));
    }
    view.transferEnds();
    return result;
}

TransferResult FetchFile(platform::FtpClient& client, const QString& path, TransferView& view)
{
    TransferResult result;
    // The download has opened (and emptied) its temporary file.
    bool downloadBegun = false;
    const QMetaObject::Connection begins = QObject::connect(&client, &platform::FtpClient::workBegin,
                                                            [&downloadBegun](platform::FtpClient::WorkMode mode) {
                                                                if (mode == platform::FtpClient::WorkMode::Read)
                                                                    downloadBegun = true;
                                                            });
    // The lambda writes to a local variable and the client outlives this call, so the connection
    // must be dropped on every way out, the early return included.
    const auto stopWatching = qScopeGuard([&begins] { QObject::disconnect(begins); });
    view.transferBegins(Connection().serverName);
    view.showFileName(path);
    log(QStringLiteral("FTP: Starter ny sesjon for nedlasting av ") + platform::paths::fileName(path)
        + QStringLiteral(" til ") + platform::paths::folderOf(path));
    view.resetProgress();
    // The temporary file lies beside the file it is to replace (through a
    // link, the file the link points to): on the same file system, so that
    // it takes that file's place by a change of names alone.
    const QString target = DownloadTarget(path);
    // Without a valid target the name is built from the path itself; the download can still run,
    // but the check after it refuses to replace anything.
    const QString temporary = ReplaceExtension(target.isEmpty() ? path : target, QStringLiteral("tmp"));
    PrepareFTPSettings();
    const ConnectionSettings connection = Connection();
    const QString remote = RemoteName(connection, path);
    useConnection(client, connection);
    const QString host = client.host();
    log(QStringLiteral("FTP: Kobler til ") + host + QStringLiteral(" som bruker ") + client.username());
    // Connecting blocks this thread, so the window is painted now, before the wait.
    view.repaintAll();

    qint64 size = -1;
    try {
        if (!validRemoteName(remote))
            throw platform::Error(QStringLiteral("Ugyldig filnavn: ") + remote);
        client.connectAndLogin();
        size = client.size(remote);
        // A missing file is an answer, not a failure: the error code stays 0 and only the reason
        // tells why nothing was fetched.
        if (size == -1) {
            log(QStringLiteral("FTP: finner ikke filen ") + remote + QStringLiteral(", avbryter forbindelse"));
            client.disconnectFromServer();
            log(QStringLiteral("FTP: ") + host + QStringLiteral(" frakoblet"));
            result.reason = QStringLiteral("finnes ikke på serveren");
            view.transferEnds();
            return result;
        }
        view.setProgressMaximum(size);
        log(QStringLiteral("FTP: filstørrelse ") + QString::number(size));
    } catch (...) {
        log(QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til ") + host + QStringLiteral(" med brukernavn ")
            + client.username());
        result.error = 501;
        result.reason = QStringLiteral("feil nr. 501, ") + reasonOf(client, std::current_exception());
    }

    if (client.isConnected()) {
        log(QStringLiteral("FTP: Tilkoblet, henter filen ") + remote);
        try {
            // The size is passed on only if the steps above succeeded; otherwise -1 stands for
            // unknown.
            client.get(remote, temporary, result.error == 0 ? size : -1);
        } catch (...) {
            log(QStringLiteral("FTP: Feil nr. 500, kan ikke laste ned filen ") + path
                + QStringLiteral(". Sjekk at filen ikke er i bruk."));
            result.error = 500;
            result.reason = QStringLiteral("feil nr. 500, ") + reasonOf(client, std::current_exception());
        }
        client.disconnectFromServer();
        log(QStringLiteral("FTP: Kobler fra."));
    }
    view.transferEnds();

    if (result.error == 0) {
        // A temporary file that cannot be opened also counts as 0 bytes, so the local file is
        // never replaced by an empty or absent download.
        if (fileSize(temporary) <= 0) {
            result.reason = QStringLiteral("filen på serveren er tom");
        } else if (target.isEmpty() || DownloadTarget(path) != target) {
            log(QStringLiteral("FTP: ") + path + QStringLiteral(" er ikke en vanlig fil og blir ikke erstattet"));
            result.reason = QStringLiteral("den lokale filen er ikke en vanlig fil og blir ikke erstattet");
        } else if (PutDownloadInPlace(target, temporary, DownloadBackupPath(path))) {
            result.done = true;
        } else {
            result.reason = QStringLiteral("den lokale filen kunne ikke erstattes");
        }
    }
    // If the download never began, a file of that name was not made by this transfer and is left
    // alone.
    if (downloadBegun && !result.done)
        removeTemporary(temporary);
    return result;
}

} // namespace ftpunit

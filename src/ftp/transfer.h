#pragma once
// One transfer of one file between the local disk and the configuration
// server: the steps, the log lines and the result, apart from the window that
// shows them. A transfer blocks the user-interface thread; its window stays
// painted through the view below and the client's events.

#include "ftp/ftpsettings.h"

#include <QString>

namespace platform {
class FtpClient;
}

namespace ftpunit {

// How a transfer ended, for the message after a send or fetch.
struct TransferResult {
    bool done = false; // sent; or fetched and put in place of the local file
    QString reason;    // when not done: why, in a few Norwegian words
    // 0, or 502 (upload could not connect), 501 (download could not connect
    // or ask for the size), 500 (download failed).
    int error = 0;
};

// What a transfer shows while it runs (the transfer window).
class TransferView {
public:
    virtual ~TransferView() = default;
    // Shown, captioned with the server name, the file name emptied.
    virtual void transferBegins(const QString& server) = 0;
    virtual void showFileName(const QString& path) = 0;
    virtual void resetProgress() = 0;
    virtual void setProgressMaximum(qint64 maximum) = 0;
    virtual void repaintAll() = 0;
    // Closed: the transfer has ended.
    virtual void transferEnds() = 0;
};

// The name on the server of a local file: the remote folder, one "/" unless
// it is empty, and the file's name without its folder.
QString RemoteName(const ConnectionSettings& connection, const QString& localPath);

// Each transfer makes the FTP settings ready (PrepareFTPSettings) and connects
// the client with them. The view's caption is the server name the connection
// settings hold when the transfer begins.
// An upload of a file that is not a readable regular file sends nothing. An
// error raised by the upload itself reaches the caller (platform::Error),
// after the session and the view have ended.
TransferResult SendFile(platform::FtpClient& client, const QString& path, TransferView& view);
// A download replaces only a regular file (or, through a symbolic link, the
// regular file the link points to); a folder, FIFO, device or socket in the
// local file's place stays as it is. It leaves no temporary file behind.
TransferResult FetchFile(platform::FtpClient& client, const QString& path, TransferView& view);

} // namespace ftpunit

#pragma once
// The FTP client the transfer window works with, over libcurl.
//
// One client holds one control connection from connectAndLogin to
// disconnectFromServer: every size request, upload and download in between goes
// over it. Data connections are passive; when the server refuses passive mode,
// the same transfer is made again with an active one (the server connects back),
// and so are the session's later ones (not with TLS, which is passive only). With TLS on, the control and the data
// connections are protected (explicit AUTH TLS) and the server's certificate is
// verified against the system's trusted certificates or the given CA file;
// nothing is sent in the clear when the server cannot do TLS.
//
// The calls block, but while they wait the client processes pending events
// other than user input, so windows stay painted. Time-outs bound every call:
// a dead or silent server ends it with an error.
//
// Remote names are texts in code page 1252, parts separated by "/"; each part
// reaches the server byte for byte. Control characters (CR, LF and the rest) in
// the host, the user name, the password or a remote name are refused before
// anything is sent.

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace platform {

// Opens the transfer library (libcurl and the libraries it brings) and sets it
// up on a thread of its own, so that the first transfer finds it ready; a
// transfer that starts meanwhile waits until it is. Nothing when it is under
// way or done. Called from the main thread; the program calls it once its
// window is up and idle.
void PrepareTransfers();
// Whether the library is ready: PrepareTransfers or a transfer has opened it.
bool TransfersPrepared();

class FtpClient : public QObject {
    Q_OBJECT
public:
    enum class WorkMode { Read, Write };

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    void setHost(const QString& host) { host_ = host; }
    QString host() const { return host_; }
    void setUsername(const QString& user) { user_ = user; }
    QString username() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }
    // 0 means the standard port 21.
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    void setUseTls(bool on) { tls_ = on; }
    bool useTls() const { return tls_; }
    // A file of trusted certificates (PEM) used instead of the system's; empty: the system's.
    void setCaFile(const QString& path) { caFile_ = path; }
    QString caFile() const { return caFile_; }

    // Time-outs: connecting including greeting and login; every wait for a
    // reply; a transfer that moves no byte for this long.
    void setConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    void setResponseTimeoutS(int s) { responseTimeoutS_ = s; }
    void setStallTimeoutS(int s) { stallTimeoutS_ = s; }

    // Connects and logs in. Throws platform::Error; afterwards not connected.
    void connectAndLogin();
    // The size the server reports for the file, -1 when it reports none (also
    // when the file is missing). Throws platform::Error when the request fails.
    qint64 size(const QString& remoteName);
    // Stores the local file under the remote name, replacing a file of that name.
    void put(const QString& localPath, const QString& remoteName);
    // Fetches the remote file into the local path, which is created or
    // truncated first. With expectedSize >= 0 a download of another length fails.
    void get(const QString& remoteName, const QString& localPath, qint64 expectedSize = -1);
    bool isConnected() const { return connected_; }
    // Ends the session (QUIT) and closes the connection; harmless when not connected.
    void disconnectFromServer();

    // True when the text holds no control character.
    static bool isSafeText(QStringView text);

    // Why the latest call failed, in a few Norwegian words ("feil brukernavn
    // eller passord"); empty after a call that succeeded.
    QString failureReason() const { return reason_; }

signals:
    void connected();
    void disconnected();
    void workBegin(platform::FtpClient::WorkMode mode);
    // The bytes moved so far: while a transfer runs, at most every 30 ms, and
    // at its end with the final count.
    void work(qint64 bytes);
    // The server refused passive data connections: the transfer is made again
    // in active mode, as are the session's later ones. Once per session.
    void passiveRefused();

private:
    struct Session;
    friend struct Session;

    void prepare(Session& s);
    void finish(Session& s);
    void checkRemoteName(const QString& remoteName);
    QByteArray url(const QString& remoteName) const;
    [[noreturn]] void fail(const QString& what, const QString& reason);
    [[noreturn]] void failTransfer(const QString& what, int curlCode);
    void updateConnected();
    void release();
    int run(Session& s);
    int runTransfer(Session& s, const std::function<void(void*)>& setUp);

    QString host_;
    QString user_;
    QString password_;
    int port_ = 21;
    bool tls_ = false;
    QString caFile_;
    int connectTimeoutMs_ = 20000;
    int responseTimeoutS_ = 30;
    int stallTimeoutS_ = 30;

    void* curl_ = nullptr;  // the easy handle
    void* multi_ = nullptr; // its multi handle, which holds the control connection
    bool alive_ = false;    // libcurl kept the control connection after the last call
    bool connected_ = false;
    bool active_ = false; // the server takes only active data connections
    std::unique_ptr<Session> session_;
    QString reason_;
};

} // namespace platform

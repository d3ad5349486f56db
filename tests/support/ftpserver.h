#pragma once
// A real FTP server for the tests: tests/support/ftp_server.py (Debian's
// pyftpdlib, run by /usr/bin/python3) on 127.0.0.1 and a free port, serving
// one folder. It knows the user tester with the password hemmelig, and
// anonymous with any password. Every command it receives is in its command log.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class FtpServer {
public:
    struct Options {
        QString
            fault; // "", "size550", "sizedrop", "retrbreak", "retrstall", "retrshort", "retrwait", "nogreet", "slow",
                   // "nopassive", "nopassive500" (ftp_server.py says what each does)
        QString cert; // with cert and key: explicit TLS
        QString key;
    };

    static inline const QString kUser = QStringLiteral("tester");
    static inline const QString kPassword = QStringLiteral("hemmelig");

    FtpServer(const QString& root, const QString& commandLog);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Starts the server and waits until it listens; false (and why) when it cannot.
    bool start(const Options& options = {});
    void stop();
    int port() const { return port_; }
    QString errorString() const { return error_; }

    // The commands received so far, "COMMAND argument", in order; CONNECT marks a new session.
    QStringList commands() const;
    int count(const QString& command) const;

    // A self-signed certificate for 127.0.0.1 and localhost, made with openssl.
    static bool makeCertificate(const QString& folder, QString* cert, QString* key, QString* error);
    // A loopback port on which nothing listens.
    static int closedPort();

private:
    QString root_;
    QString log_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace testsupport

/*
 * Runs a Python FTP server script as a child process and lets a test look at what it was asked.
 * start() launches the script and learns the port from the first line it prints, so port() means
 * something only after start() has returned true. The script writes its log to a file, which
 * commands() reads afresh on each call and count() searches through commands(), so both also work
 * after stop(). The certificate and closed port helpers are static and need no server.
 */
#include "ftpserver.h"

#include <QDeadlineTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

FtpServer::FtpServer(const QString& root, const QString& commandLog) : root_(root), log_(commandLog) {}

FtpServer::~FtpServer() { stop(); }

bool FtpServer::start(const Options& options)
{
    QStringList args{QStringLiteral(FTP_SERVER_SCRIPT),
                     QStringLiteral("--root"),
                     root_,
                     QStringLiteral("--log"),
                     log_,
                     QStringLiteral("--user"),
                     kUser,
                     QStringLiteral("--password"),
                     kPassword};
    if (!options.fault.isEmpty())
        args << QStringLiteral("--fault") << options.fault;
    if (!options.cert.isEmpty())
        args << QStringLiteral("--cert") << options.cert << QStringLiteral("--key") << options.key;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Stderr is dropped, so the error texts below can quote only what the script wrote to stdout.
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return false;
    }
    QByteArray out;
    // One deadline covers all the reads, since the line may arrive in pieces. waitForReadyRead()
    // also returns false when the script exits, which ends the wait early.
    const QDeadlineTimer deadline(15000);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            error_ = QStringLiteral("the FTP server did not start: ") + QString::fromUtf8(out);
            stop();
            return false;
        }
        out += process_.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        error_ = QStringLiteral("unexpected first line: ") + QString::fromUtf8(line);
        stop();
        return false;
    }
    // "PORT 2121" gives 2121; text that is no number gives 0, and so false.
    port_ = line.mid(5).toInt();
    return port_ > 0;
}

void FtpServer::stop()
{
    // Lets stop() run repeatedly: after a failed start, from a test and again from the destructor.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QStringList FtpServer::commands() const
{
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        if (raw.isEmpty())
            continue;
        // Drops the first word of the log line: "x RETR a.txt" becomes "RETR a.txt". Without a
        // blank indexOf() gives -1, and mid(0) keeps the whole line.
        const qsizetype blank = raw.indexOf(' ');
        out.append(QString::fromUtf8(raw.mid(blank + 1)).trimmed());
    }
    return out;
}

int FtpServer::count(const QString& command) const
{
    int n = 0;
    for (const QString& line : commands()) {
        // The added blank keeps "RETR" from matching a longer word such as "RETRX", while "RETR
        // a.txt" still counts.
        if (line == command || line.startsWith(command + u' '))
            ++n;
    }
    return n;
}

bool FtpServer::makeCertificate(const QString& folder, QString* cert, QString* key, QString* error)
{
    *cert = folder + QStringLiteral("/cert.pem");
    *key = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    // Puts openssl's stderr messages into the readAll() of the error text.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), *key,
                   QStringLiteral("-out"), *cert});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
        return false;
    }
    return QFile::exists(*cert) && QFile::exists(*key);
}

int FtpServer::closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The zeroed port makes bind() pick a free one, which getsockname() then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd); // bound, never listening: connections are refused
    return port;
}

} // namespace testsupport

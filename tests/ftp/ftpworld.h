#pragma once
// The world of the FTP tests: a settings file in <root>/local, a real FTP
// server on loopback serving <root>/server, the log on; and what the tests of
// the transfers, the FTP settings and the configuration share.

#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"
#include "ftp/transferwindow.h"

#include "environment/hs_reg.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/program.h"
#include "support/fixture.h"
#include "support/ftpserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>
#include <utility>

namespace ftptest {

using testsupport::Fixture;
using testsupport::FtpServer;

inline const QString kHost = QStringLiteral("127.0.0.1");

inline QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// A settings file in <root>/local, a server folder <root>/server, the log on.
struct World : Fixture {
    World()
    {
        platform::SetProgramFilePath(QStringLiteral("/opt/tovaldir/bin/oppsett"));
        QDir().mkpath(serverRoot());
        QDir().mkpath(local());
        QDir().mkpath(path("log"));
        ini = local() + QStringLiteral("/TOVALDIR.INI");
        hs_reg::SetSettingsPath(ini);
        textfil::SetLogSwitch(true);
        textfil::LogFileName(path("log/"));
        ftpunit::ResetState();
    }
    ~World()
    {
        ftpunit::ResetState();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetProgramFilePath({});
    }

    QString serverRoot() const { return path("server"); }
    QString local() const { return path("local"); }
    QString local(const QString& name) const { return local() + u'/' + name; }
    QString onServer(const QString& remote) const
    {
        return serverRoot() + u'/' + (remote.startsWith(u'/') ? remote.mid(1) : remote);
    }

    bool start(const FtpServer::Options& options = {})
    {
        if (server.start(options))
            return true;
        qWarning("%s", qPrintable(server.errorString()));
        return false;
    }

    // The section for the test server, then the store loaded from it.
    void settings(const QByteArray& keys)
    {
        writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\n[SERVER-SETTING-FTP]\r\n" + keys);
        hs_reg::LoadIniFile();
    }
    QByteArray serverKeys(int port = -1) const
    {
        return "name=Test\r\nserver=127.0.0.1\r\nusername=tester\r\npassword="
            + platform::cp1252::encode(ftpunit::ScramblePassword(FtpServer::kPassword))
            + "\r\nport=" + QByteArray::number(port < 0 ? server.port() : port) + "\r\n";
    }
    void useServer(const QByteArray& more = {}) { settings(serverKeys() + more); }

    QStringList log() const { return logMessages(textfil::LogFile()); }

    QString ini;
    FtpServer server{path("server"), path("commands.log")};
};

inline QStringList uploadLines(const QString& path)
{
    return {QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + path,
            QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker tester"), QStringLiteral("FTP: Kobler fra.")};
}

inline QStringList downloadLines(const QString& path, const QString& remote, qint64 size)
{
    return {QStringLiteral("FTP: Starter ny sesjon for nedlasting av ") + QFileInfo(path).fileName()
                + QStringLiteral(" til ") + QFileInfo(path).absolutePath() + u'/',
            QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker tester"),
            QStringLiteral("FTP: filstørrelse ") + QString::number(size),
            QStringLiteral("FTP: Tilkoblet, henter filen ") + remote, QStringLiteral("FTP: Kobler fra.")};
}

inline QString renamed(const QString& from, const QString& to)
{
    return QStringLiteral("FTP: endret navn på ") + from + QStringLiteral(" til ") + to;
}

// Answers every server settings dialog that opens while it lives.
struct DialogAnswer {
    explicit DialogAnswer(std::function<void(TServerOppsettForm*)> answer) : answer_(std::move(answer))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<TServerOppsettForm*>(QApplication::activeModalWidget());
            if (!d || d == last_)
                return;
            last_ = d;
            ++opened;
            answer_(d);
        });
        timer_.start();
    }
    int opened = 0;

private:
    std::function<void(TServerOppsettForm*)> answer_;
    QTimer timer_;
    TServerOppsettForm* last_ = nullptr;
};

// The offscreen platform warns whenever a shown main window's size hints
// change; the transfer window's status bar does that on every transfer.
inline QtMessageHandler previousHandler = nullptr;
inline void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

} // namespace ftptest

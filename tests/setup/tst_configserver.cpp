// "Send til server" and "Hent fra server" on the System tab, through the setup
// dialog, against a real FTP server on loopback.

#include "dialog_world.h"
#include "ftp/transferwindow.h"
#include "ftp/serversettingsdialog.h"
#include "log/logfile.h"
#include "support/environment.h"
#include "support/ftpserver.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

using namespace setuptest;
using testsupport::FtpServer;

namespace {

// The X server's stacking order of the windows a window manager manages,
// bottom first (_NET_CLIENT_LIST_STACKING of the root window).
QList<WId> stackingOrder(QString* raw)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    *raw = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    QList<WId> order;
    const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(raw->section(u'#', 1)); it.hasNext();)
        order << WId(it.next().captured().toULongLong(nullptr, 16));
    return order;
}

} // namespace

class TestConfigServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void roundTripThroughTheDialog();
    void sendWithOneFailingFile();
    void serverSettingsOpenAgain_data();
    void serverSettingsOpenAgain();
    void transferWindowInFront_data();
    void transferWindowInFront();
};

void TestConfigServer::roundTripThroughTheDialog()
{
    World w;
    FtpServer server(w.fx.path("server"), w.fx.path("commands.log"));
    QDir().mkpath(w.fx.path("server/conf"));
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const QString windir = w.fx.path("windir");
    testsupport::ScopedEnv env("WINDIR", windir);
    const QString etc = windir + QStringLiteral("/system32/drivers/etc/");
    w.fx.writeFile(etc + QStringLiteral("hosts"), "127.0.0.1 localhost\n");
    w.fx.writeFile(etc + QStringLiteral("lmhosts"), "10.0.0.1 SERVER\n");
    hs_reg::SetUserOption(QStringLiteral("kari"));
    // As at start-up: a log file is chosen whether logging is on or off.
    textfil::LogFileName(w.fx.path("log/"));
    const QString userFile = w.fx.path("work/KARI.INI");
    w.fx.writeFile(userFile, "[STANDARD]\r\nmine=lokalt\r\n");

    const QByteArray ftp = "[SERVER-SETTING-FTP]\r\nname=Test\r\nserver=127.0.0.1\r\nfolder=conf\r\nusername="
        + FtpServer::kUser.toLatin1()
        + "\r\npassword=" + platform::cp1252::encode(ftpunit::ScramblePassword(FtpServer::kPassword))
        + "\r\nport=" + QByteArray::number(server.port()) + "\r\n";
    w.fx.writeFile(w.ini, settings({"Firma_Navn=Lokalt AS", "ConfigBruker=1", "ConfigServer=127.0.0.1"}) + ftp);
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();

    TOppsettDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Lokalt AS"));
    QVERIFY(d.system()->ui->eConfigBruker->isChecked());
    QVERIFY(!d.system()->ui->cHosts->isChecked());
    showPageOf(d.system()->ui->cHosts);
    d.system()->ui->cHosts->click();
    QVERIFY(d.system()->ui->cHosts->isChecked());

    // Send: the four files, in their order, into the remote folder.
    QTest::mouseClick(d.system()->ui->BitBtn9, Qt::LeftButton);
    QCOMPARE(server.commands().filter(QStringLiteral("STOR ")),
             QStringList({"STOR conf/TOVALDIR.INI", "STOR conf/KARI.INI", "STOR conf/hosts", "STOR conf/lmhosts"}));
    QCOMPARE(Fixture::readFile(w.fx.path("server/conf/TOVALDIR.INI")), Fixture::readFile(w.ini));
    QCOMPARE(Fixture::readFile(w.fx.path("server/conf/KARI.INI")), QByteArray("[STANDARD]\r\nmine=lokalt\r\n"));
    // One message tells how it went.
    QCOMPARE(w.fx.messages,
             QStringList({QStringLiteral("Bruker oppsett|Sendt til 127.0.0.1:\n  ") + w.ini + QStringLiteral("\n  ")
                          + userFile + QStringLiteral("\n  ") + etc + QStringLiteral("hosts\n  ") + etc
                          + QStringLiteral("lmhosts\nLoggføring er slått av.")}));
    w.fx.messages.clear();

    // The server's copies change; an edit in the dialog is not saved.
    w.fx.writeFile(w.fx.path("server/conf/TOVALDIR.INI"),
                   settings({"Firma_Navn=Fra serveren AS", "ConfigBruker=1", "ConfigServer=127.0.0.1"}) + ftp);
    w.fx.writeFile(w.fx.path("server/conf/KARI.INI"), "[STANDARD]\r\nmine=fra server\r\n");
    w.fx.writeFile(w.fx.path("server/conf/hosts"), "10.1.1.1 ny\n");
    showPageOf(d.firma()->ui->bNavn);
    typeInto(d.firma()->ui->bNavn, QStringLiteral("Ulagret"));

    // Fetch: the files come back, the store is read again and the dialog shows it.
    showPageOf(d.system()->ui->BitBtn10);
    QTest::mouseClick(d.system()->ui->BitBtn10, Qt::LeftButton);
    QCOMPARE(server.commands().filter(QStringLiteral("RETR ")),
             QStringList({"RETR conf/TOVALDIR.INI", "RETR conf/KARI.INI", "RETR conf/hosts", "RETR conf/lmhosts"}));
    QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Fra serveren AS"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("Firma_Navn")), QStringLiteral("Fra serveren AS"));
    QVERIFY(d.system()->ui->cHosts->isChecked());
    QCOMPARE(Fixture::readFile(userFile), QByteArray("[STANDARD]\r\nmine=fra server\r\n"));
    QCOMPARE(Fixture::readFile(etc + QStringLiteral("hosts")), QByteArray("10.1.1.1 ny\n"));
    QCOMPARE(Fixture::readFile(etc + QStringLiteral("hosts.old")), QByteArray("127.0.0.1 localhost\n"));
    // The backup is the file as it was on disk before the fetch: the unsaved
    // edit never reached it.
    QVERIFY(Fixture::readFile(w.fx.path("work/TOVALDIR.old")).contains("Firma_Navn=Lokalt AS\r\n"));
    QCOMPARE(w.fx.messages,
             QStringList({QStringLiteral("Bruker oppsett|Hentet fra 127.0.0.1:\n  ") + w.ini + QStringLiteral("\n  ")
                          + userFile + QStringLiteral("\n  ") + etc + QStringLiteral("hosts\n  ") + etc
                          + QStringLiteral("lmhosts\nLoggføring er slått av.")}));
    ftpunit::ResetState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The user's own settings file is missing: the others go, and the message
// says which did not and why.
void TestConfigServer::sendWithOneFailingFile()
{
    World w;
    FtpServer server(w.fx.path("server"), w.fx.path("commands.log"));
    QDir().mkpath(w.fx.path("server"));
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QDir().mkpath(w.fx.path("log"));
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(w.fx.path("log/"));
    hs_reg::SetUserOption(QStringLiteral("kari"));
    const QByteArray ftp = "[SERVER-SETTING-FTP]\r\nname=Test\r\nserver=127.0.0.1\r\nusername="
        + FtpServer::kUser.toLatin1()
        + "\r\npassword=" + platform::cp1252::encode(ftpunit::ScramblePassword(FtpServer::kPassword))
        + "\r\nport=" + QByteArray::number(server.port()) + "\r\n";
    w.fx.writeFile(w.ini, settings({"ConfigBruker=1", "ConfigServer=127.0.0.1"}) + ftp);
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();

    TOppsettDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    showPageOf(d.system()->ui->BitBtn9);
    QTest::mouseClick(d.system()->ui->BitBtn9, Qt::LeftButton);

    QCOMPARE(server.commands().filter(QStringLiteral("STOR ")), QStringList{"STOR TOVALDIR.INI"});
    QCOMPARE(w.fx.messages,
             QStringList({QStringLiteral("FEIL|Sendt til 127.0.0.1:\n  ") + w.ini + QStringLiteral("\nIkke sendt:\n  ")
                          + w.fx.path("work/KARI.INI") + QStringLiteral(": filen eller mappen finnes ikke\nLoggen: ")
                          + log}));
    QVERIFY(Fixture::logMessages(log).contains(QStringLiteral("FTP: Kan ikke finne filstørrelse, avbryter.")));
    ftpunit::ResetState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// clang-format off
void TestConfigServer::serverSettingsOpenAgain_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("double-click on the group's caption") << false;
    QTest::newRow("Ctrl+Shift+F on the System tab") << true;
}
// clang-format on

// The section has a server, so no transfer opens the dialog any more: the
// System tab does, and what it stores is used from then on.
void TestConfigServer::serverSettingsOpenAgain()
{
    QFETCH(bool, byKey);
    World w(settings({}) + "[SERVER-SETTING-FTP]\r\nname=Test\r\nserver=ftp.example.no\r\nport=21\r\n");
    TOppsettDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    showPageOf(d.system()->ui->GroupBoxKonfigurasjon);
    const QRect groupBefore = d.system()->ui->GroupBoxKonfigurasjon->geometry();

    QString caption, shownServer;
    int opened = 0;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        auto* s = qobject_cast<TServerOppsettForm*>(QApplication::activeModalWidget());
        if (!s || !s->isVisible())
            return;
        ++opened;
        caption = s->windowTitle();
        shownServer = s->server->text();
        s->server->setText(QStringLiteral("ftp.ny.no"));
        s->close();
    });
    answer.start();
    if (byKey) {
        d.system()->ui->eConfigServer->setFocus();
        QTest::keyClick(d.system()->ui->eConfigServer, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    } else {
        QTest::mouseDClick(d.system()->ui->GroupBoxKonfigurasjon, Qt::LeftButton, {}, QPoint(20, 5));
    }
    QTRY_COMPARE(opened, 1);
    answer.stop();

    QCOMPARE(caption, QStringLiteral("Oppsett FTP-server"));
    QCOMPARE(shownServer, QStringLiteral("ftp.example.no"));
    hs_reg::SetIniSection(QString::fromLatin1(ftpunit::kSection));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("server")), QStringLiteral("ftp.ny.no"));
    hs_reg::ResetIniSection();
    ftpunit::LoadFTPSettings();
    QCOMPARE(ftpunit::Connection().serverName, QStringLiteral("ftp.ny.no"));
    QCOMPARE(d.system()->ui->GroupBoxKonfigurasjon->geometry(), groupBefore);
    QVERIFY(w.fx.messages.isEmpty());
}

// clang-format off
void TestConfigServer::transferWindowInFront_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("Send til server") << true;
    QTest::newRow("Hent fra server") << false;
}
// clang-format on

// While a file travels, its window belongs to the setup dialog, which is
// modal as the program runs it, and stands in front of it the whole time.
// Under a window manager (tests/support/under-openbox.sh) the X server's
// stacking order shows it above the dialog, at no two looks in a row below it.
void TestConfigServer::transferWindowInFront()
{
    QFETCH(bool, upload);
    const bool windowManager = qEnvironmentVariableIsSet("OPPSETT_TEST_WM");
    if (windowManager)
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    World w;
    FtpServer server(w.fx.path("server"), w.fx.path("commands.log"));
    QDir().mkpath(w.fx.path("server"));
    // 256 KiB a second: the files below are some seconds on the way.
    QVERIFY2(server.start({QStringLiteral("slow"), {}, {}}), qPrintable(server.errorString()));
    const QByteArray ftp = "[SERVER-SETTING-FTP]\r\nname=Test\r\nserver=127.0.0.1\r\nusername="
        + FtpServer::kUser.toLatin1()
        + "\r\npassword=" + platform::cp1252::encode(ftpunit::ScramblePassword(FtpServer::kPassword))
        + "\r\nport=" + QByteArray::number(server.port()) + "\r\n";
    // Both take some seconds; the window is repainted, and looked at, at least once a second.
    auto settingsFile = [&](const QString& firm, int size) {
        QByteArray content = settings({"Firma_Navn=" + firm, "Arbeid_ArbeidstidStart=07:30", "ConfigServer=127.0.0.1"})
            + ftp + "[FYLL]\r\n";
        while (content.size() < size)
            content += "; " + QByteArray(96, 'x') + "\r\n";
        return content;
    };
    const QByteArray local = settingsFile(QStringLiteral("Lokalt AS"), upload ? 2 << 20 : 1 << 20);
    const QByteArray remote = settingsFile(QStringLiteral("Fra serveren AS"), 1 << 20);
    w.fx.writeFile(w.ini, local);
    if (!upload)
        w.fx.writeFile(w.fx.path("server/TOVALDIR.INI"), remote);
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();

    TOppsettDialog d;
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    showPageOf(d.system()->ui->BitBtn9);

    QStringList looks; // what was wrong at each look, "" when nothing
    bool belowBefore = false;
    QTimer look;
    look.setInterval(50);
    connect(&look, &QTimer::timeout, [&] {
        TFTPform* form = ftpunit::FTPform;
        if (!form || !form->isVisible())
            return;
        QStringList wrong;
        if (form->parentWidget() != &d)
            wrong << QStringLiteral("not the dialog's");
        if (!form->windowHandle() || form->windowHandle()->transientParent() != d.windowHandle())
            wrong << QStringLiteral("not transient for the dialog");
        if (windowManager) {
            QString raw;
            const QList<WId> order = stackingOrder(&raw);
            const qsizetype transfer = order.indexOf(form->winId());
            // Not counted until the window manager has taken the window on.
            if (transfer < 0)
                return;
            // Below the dialog at two looks in a row: a moment while the
            // window manager restacks is not counted.
            const bool below = transfer < order.indexOf(d.winId());
            if (below && belowBefore)
                wrong << QStringLiteral("stacked below the dialog: ") + raw;
            belowBefore = below;
        }
        looks << wrong.join(QStringLiteral("; "));
    });
    look.start();
    QTest::mouseClick(upload ? d.system()->ui->BitBtn9 : d.system()->ui->BitBtn10, Qt::LeftButton);
    look.stop();

    QVERIFY2(looks.size() >= 4, qPrintable(QString::number(looks.size())));
    for (const QString& wrong : looks)
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The file made its whole way (the dialog's load adds its folder keys at the end).
    if (upload) {
        QVERIFY(Fixture::readFile(w.ini).startsWith(local));
        QCOMPARE(Fixture::readFile(w.fx.path("server/TOVALDIR.INI")), Fixture::readFile(w.ini));
    } else {
        QVERIFY(Fixture::readFile(w.ini).startsWith(remote));
        QCOMPARE(d.firma()->ui->bNavn->text(), QStringLiteral("Fra serveren AS"));
    }
    ftpunit::ResetState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestConfigServer)
#include "tst_configserver.moc"

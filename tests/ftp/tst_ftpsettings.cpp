// The FTP settings: the stored password, loading the section, and the first
// use that writes the defaults and asks, against a real FTP server on loopback.

#include "ftp/ftpworld.h"

#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"
#include "ftp/transferwindow.h"

#include "environment/hs_reg.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace ftptest;

// Checks the scrambling of the stored password both ways, the loading of the FTP section into the
// shared connection settings, and what a first transfer does when no server is set. A test builds
// a World, gives it settings text, calls into ftpunit, and then compares the connection, the ini
// store, the log or the server's command list. The store and the connection outlive a single call,
// so a test loads its own text before it looks at them. Rows come from the function with the same
// name ending in _data, which QTest runs first.
class TestFtpSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void scramble_data();
    void scramble();
    void loadingReplacesEveryValue();
    void firstUseWritesDefaultsAndAsksOnce_data();
    void firstUseWritesDefaultsAndAsksOnce();
    void missingLoginUsesTheDefaults();
    void standardIsCurrentAfterwards_data();
    void standardIsCurrentAfterwards();
};

void TestFtpSettings::initTestCase()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The handler in force until now is kept in previousHandler, and quietOffscreen stands for the
    // rest of the run.
    previousHandler = qInstallMessageHandler(quietOffscreen);
}

// clang-format off
void TestFtpSettings::scramble_data()
{
    QTest::addColumn<QString>("plain");     // null: only the stored text is given
    QTest::addColumn<QByteArray>("stored"); // code page 1252
    QTest::addColumn<QString>("back");

    // The stored form is z, then the characters raised by their place counted from 1, then 2. Here
    // g+1 is h, u+2 is w, e+3 is h, and so on to n+9, which is w.
    QTest::newRow("default password") << "guestlogn" << QByteArray("zhwhwyrvow2") << "guestlogn";
    QTest::newRow("empty") << "" << QByteArray("z2") << "";
    // The sum is kept to one byte: 250 + 10 = 260, less 256 is 4. The literal is split before the
    // closing 2 because a hex escape takes in the hex digits that follow it.
    QTest::newRow("wraps: 250 at 10 is stored as 4")
        << QString(QStringLiteral("aaaaaaaaa") + QChar(0xFA)) << QByteArray("zbcdefghij\x04" "2")
        << QString(QStringLiteral("aaaaaaaaa") + QChar(0xFA));
    QTest::newRow("euro sign, byte 0x80") << QStringLiteral("€") << QByteArray("z\x81" "2") << QStringLiteral("€");
    QTest::newRow("stored ø") << QStringLiteral("ø") << QByteArray("z\xF9" "2") << QStringLiteral("ø");

    const QString p253(253, u'x');
    QByteArray s253("z");
    for (int i = 1; i <= 253; ++i)
        s253.append(char(('x' + i) & 0xFF));
    // z, 253 characters and 2 make 255 bytes, the length at which the next two rows are cut. There
    // the 255th byte is the 254th character instead of 2, and since unscrambling drops the last
    // byte whatever it is, 253 characters come back.
    QTest::newRow("253 characters survive") << p253 << QByteArray(s253 + "2") << p253;
    QTest::newRow("254: no closing 2") << QString(254, u'x') << QByteArray(s253 + char(('x' + 254) & 0xFF)) << p253;
    QTest::newRow("255: also cut") << QString(255, u'x') << QByteArray(s253 + char(('x' + 254) & 0xFF)) << p253;

    QTest::newRow("stored: nothing") << QString() << QByteArray() << "";
    QTest::newRow("stored: one character") << QString() << QByteArray("z") << "";
    QTest::newRow("stored: two characters") << QString() << QByteArray("ab") << "";
    // First and last are dropped unread: between Q and ? stands b, and b less 1 is a. With two
    // characters or fewer nothing stands between them, hence the empty results above.
    QTest::newRow("stored: any first and last") << QString() << QByteArray("Qb?") << "a";
}
// clang-format on

void TestFtpSettings::scramble()
{
    QFETCH(QString, plain);
    QFETCH(QByteArray, stored);
    QFETCH(QString, back);
    // QString() is null, but a QString made from "" is empty and not null, so the empty row is
    // scrambled too and just the rows with stored text alone are passed over.
    if (!plain.isNull())
        QCOMPARE(platform::cp1252::encode(ftpunit::ScramblePassword(plain)), stored);
    QCOMPARE(ftpunit::UnscramblePassword(platform::cp1252::decode(stored)), back);
}

// Loads twice in a row. The second text leaves out keys the first one had, and these must come
// back empty or false instead of keeping f, u, p and 1; a port that is no number, x, loads as 0.
void TestFtpSettings::loadingReplacesEveryValue()
{
    World w;
    w.settings("server=h\r\nfolder=f\r\nusername=u\r\npassword="
               + platform::cp1252::encode(ftpunit::ScramblePassword("p"))
               + "\r\nport=2121\r\nssl=1\r\ncafile=/c.pem\r\n");
    ftpunit::LoadFTPSettings();
    QCOMPARE(ftpunit::Connection().port, 2121);
    QVERIFY(ftpunit::Connection().ssl);
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));

    w.settings("server=h\r\nport=x\r\n");
    ftpunit::LoadFTPSettings();
    // Held as a reference on purpose: the checks after PrepareFTPSettings see its changes through
    // c, which works as long as Connection() hands out the one shared object and not a copy.
    const ftpunit::ConnectionSettings& c = ftpunit::Connection();
    QCOMPARE(c.serverName, QStringLiteral("h"));
    QVERIFY(c.remoteFolder.isEmpty() && c.userName.isEmpty() && c.password.isEmpty() && c.caFile.isEmpty());
    QCOMPARE(c.port, 0);
    QVERIFY(!c.ssl);

    // Puts the default login into the connection alone. The username read back from the section
    // below is still empty, so a later save would not write a login the user did not choose.
    ftpunit::PrepareFTPSettings();
    QCOMPARE(c.userName, QStringLiteral("anonymous"));
    QCOMPARE(c.password, QStringLiteral("guestlogn"));
    hs_reg::SetIniSection(QString::fromLatin1(ftpunit::kSection));
    QVERIFY(hs_reg::ReadIniString(QStringLiteral("username")).isEmpty());
    hs_reg::ResetIniSection();
}

// clang-format off
void TestFtpSettings::firstUseWritesDefaultsAndAsksOnce_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("no section") << QByteArray("[STANDARD]\r\nLogToFile=1\r\n");
    // An empty server counts as not set up even when the other keys have values: Gammel, x, ola
    // and 99 are expected to give way to the defaults.
    QTest::newRow("section with an empty server")
        << QByteArray("[STANDARD]\r\nLogToFile=1\r\n[SERVER-SETTING-FTP]\r\nname=Gammel\r\nserver=\r\nfolder=x\r\n"
                      "username=ola\r\npassword=zigpqjrpo2\r\nport=99\r\n");
}
// clang-format on

void TestFtpSettings::firstUseWritesDefaultsAndAsksOnce()
{
    QFETCH(QByteArray, settings);
    World w;
    QVERIFY(w.start());
    w.writeFile(w.ini, settings);
    hs_reg::LoadIniFile();
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), "[STANDARD]\r\nfra=server\r\n");

    QString caption, shownServer, shownUser, shownPassword, shownFolder, shownPort, shownName;
    bool hidden = false;
    const int port = w.server.port();
    // The answer must be in place before the fetch starts, because the fetch does not return until
    // the dialog is closed. Values are copied out here and compared afterwards: a failing QCOMPARE
    // returns from the function it stands in, which here would be the lambda, before d->close().
    DialogAnswer answer([&](TServerOppsettForm* d) {
        caption = d->windowTitle();
        shownServer = d->server->text();
        shownUser = d->brukernavn->text();
        shownPassword = d->passord->text();
        shownFolder = d->mappe->text();
        shownPort = d->port->text();
        shownName = d->navn->text();
        hidden = d->passord->echoMode() == QLineEdit::Password;
        d->server->setText(kHost);
        d->port->setText(QString::number(port));
        d->brukernavn->setText(FtpServer::kUser);
        d->passord->setText(FtpServer::kPassword);
        d->close();
    });
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    QCOMPARE(answer.opened, 1);
    QCOMPARE(caption, QStringLiteral("Oppsett FTP-server"));
    QCOMPARE(shownServer, QStringLiteral("ftp.tovaldir.no"));
    QCOMPARE(shownUser, QStringLiteral("anonymous"));
    QCOMPARE(shownPassword, QStringLiteral("guestlogn"));
    QCOMPARE(shownFolder, QString());
    QCOMPARE(shownPort, QStringLiteral("21"));
    QCOMPARE(shownName, QStringLiteral("Tovaldir FTP-server"));
    QVERIFY(hidden);
    // The defaults the dialog left alone are in the store; the fetch used the answer.
    hs_reg::SetIniSection(QString::fromLatin1(ftpunit::kSection));
    // By now the fetched text, which has no FTP section, stands in the settings file. These values
    // therefore come from the loaded store and not from the disk.
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("name")), QStringLiteral("Tovaldir FTP-server"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("password")), ftpunit::ScramblePassword(FtpServer::kPassword));
    QCOMPARE(hs_reg::ReadIniInteger(QStringLiteral("port")), port);
    hs_reg::ResetIniSection();
    QCOMPARE(Fixture::readFile(file), QByteArray("[STANDARD]\r\nfra=server\r\n"));
    QCOMPARE(result.error, 0);

    // Set up once: the next transfer asks nothing.
    ftpunit::SendFilFTP(file);
    QCOMPARE(answer.opened, 1);
    QCOMPARE(w.server.count(QStringLiteral("STOR")), 1);
}

// With an empty username and no password key the login is anonymous with guestlogn. The file sent
// is the settings file itself, so the copy on the server shows that its bytes were not touched
// before sending, and the save at the end shows that the store did not take up the defaults
// either.
void TestFtpSettings::missingLoginUsesTheDefaults()
{
    World w;
    QVERIFY(w.start());
    w.settings("server=127.0.0.1\r\nport=" + QByteArray::number(w.server.port()) + "\r\nusername=\r\n");
    const QByteArray before = Fixture::readFile(w.ini);
    ftpunit::SendFilFTP(w.ini);
    QCOMPARE(w.log()[1], QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker anonymous"));
    const QStringList commands = w.server.commands();
    QVERIFY(commands.contains(QStringLiteral("USER anonymous")));
    QVERIFY(commands.contains(QStringLiteral("PASS guestlogn")));
    QCOMPARE(Fixture::readFile(w.onServer(QStringLiteral("TOVALDIR.INI"))), before);
    hs_reg::SaveIniFile();
    QCOMPARE(Fixture::readFile(w.ini), before);
}

// The suite's programs find STANDARD the current section after the FTP
// settings or their dialog have used the store, whichever section was current
// before, and also when a read fails because no store is loaded.
// clang-format off
void TestFtpSettings::standardIsCurrentAfterwards_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("load") << "load";
    QTest::newRow("load, no store") << "load, no store";
    QTest::newRow("defaults") << "defaults";
    QTest::newRow("dialog shown") << "dialog shown";
    QTest::newRow("dialog closed") << "dialog closed";
}
// clang-format on

void TestFtpSettings::standardIsCurrentAfterwards()
{
    QFETCH(QString, use);
    World w;
    w.settings("server=h\r\nusername=u\r\n");
    TServerOppsettForm dialog;
    dialog.ServerType = QStringLiteral("FTP");
    // Starts from another section, so that the last check cannot pass merely because STANDARD was
    // current all along. The dialog is built before this, which keeps its constructor out of the
    // question.
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    if (use == u"load") {
        ftpunit::LoadFTPSettings();
        QCOMPARE(ftpunit::Connection().userName, QStringLiteral("u"));
    } else if (use == u"load, no store") {
        // Without a store the load has to raise, and the section must be put back on that way out
        // too.
        hs_reg::FreeIniFile();
        bool raised = false;
        try {
            ftpunit::LoadFTPSettings();
        } catch (const platform::Error&) {
            raised = true;
        }
        QVERIFY(raised);
    } else if (use == u"defaults") {
        ftpunit::WriteFTPDefaults();
        QCOMPARE(hs_reg::Section(u"SERVER-SETTING-FTP").readString(QStringLiteral("username")),
                 QStringLiteral("anonymous"));
    } else if (use == u"dialog shown") {
        // The handler is called directly, without opening a window. ServerType, set above, is what
        // leads the form to the FTP section.
        dialog.FormShow();
        QCOMPARE(dialog.brukernavn->text(), QStringLiteral("u"));
    } else {
        dialog.brukernavn->setText(QStringLiteral("ny"));
        dialog.FormClose();
        QCOMPARE(hs_reg::Section(u"SERVER-SETTING-FTP").readString(QStringLiteral("username")), QStringLiteral("ny"));
    }
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));
}

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included after it,
// as the next line does.
QTEST_MAIN(TestFtpSettings)
#include "tst_ftpsettings.moc"

// Sending and fetching the configuration, and the message after it, against a
// real FTP server on loopback.

#include "ftp/ftpworld.h"

#include "dialogs/yesnoquestion.h"
#include "ftp/configuration.h"
#include "ftp/fetchedfile.h"
#include "ftp/ftpsettings.h"
#include "ftp/serversettingsdialog.h"
#include "ftp/transferwindow.h"

#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "support/environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ftptest;

namespace {

// A WINDIR with the hosts files where the suite looks for them.
struct HostsFiles {
    // Only the constructor uses the World; it must exist first, since the paths and the files
    // written here are the fixture's.
    explicit HostsFiles(const World& w)
        : windir(w.path("windir")), env("WINDIR", windir), folder(windir + QStringLiteral("/system32/drivers/etc/"))
    {
        w.writeFile(folder + QStringLiteral("hosts"), "127.0.0.1 localhost\n");
        w.writeFile(folder + QStringLiteral("lmhosts"), "10.0.0.1 SERVER\n");
    }
    // Must stay the first member: members are initialised in the order they are declared, and both
    // env and folder are built from it.
    QString windir;
    testsupport::ScopedEnv env;
    QString folder;
};

} // namespace

// Every test builds its own World, so settings file, server folder and command log start afresh.
// Qt Test runs the slots in the order declared here and pairs each _data slot with its test by
// name. A failing QVERIFY or QCOMPARE returns from the test at once, so later lines may rely on
// earlier checks.
class TestConfiguration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void sendConfiguration_data();
    void sendConfiguration();
    void fetchConfiguration_data();
    void fetchConfiguration();
    void userNameThatIsNoFileName_data();
    void userNameThatIsNoFileName();
    void fetchOnFirstUseWritesTheDefaultsFirst();
    void fetchKeepsWhatItReplaces();
    void fetchIntoTheSystemsFolder_data();
    void fetchIntoTheSystemsFolder();
    void fetchBesideTheSystemsFolderAsksNothing();
    void sendWithoutWindirLeavesLmhostsOut();
};

void TestConfiguration::initTestCase()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The handler returned here has to be kept: quietOffscreen drops one message and passes all
    // others on to it, and would call a null pointer without it.
    previousHandler = qInstallMessageHandler(quietOffscreen);
}

// clang-format off
void TestConfiguration::sendConfiguration_data()
{
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<bool>("withHosts");
    // The uploads expected, in order: settings file, user's file, hosts, lmhosts. The whole list
    // is compared, so an extra or reordered upload fails the row too.
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("settings file only") << false << false << QStringList{"STOR TOVALDIR.INI"};
    QTest::newRow("with the user's file") << true << false << QStringList{"STOR TOVALDIR.INI", "STOR KARI.INI"};
    QTest::newRow("with the hosts files") << false << true
                                          << QStringList{"STOR TOVALDIR.INI", "STOR hosts", "STOR lmhosts"};
    QTest::newRow("everything") << true << true
                                << QStringList{"STOR TOVALDIR.INI", "STOR KARI.INI", "STOR hosts", "STOR lmhosts"};
}
// clang-format on

void TestConfiguration::sendConfiguration()
{
    QFETCH(bool, withUser);
    QFETCH(bool, withHosts);
    QFETCH(QStringList, stored);
    World w;
    // Set up in every row, also where withHosts is false: the files are there to be sent, and only
    // the flag keeps them back.
    HostsFiles hosts(w);
    QVERIFY(w.start());
    // Comes after start(), because the port written to the settings is the one the running server
    // reports.
    w.useServer();
    // Set in lower case while the file is KARI.INI: the name is turned to upper case before it
    // becomes a file name.
    hs_reg::SetUserOption(QStringLiteral("kari"));
    w.writeFile(w.local(QStringLiteral("KARI.INI")), "[STANDARD]\r\nmine=1\r\n");

    ftpunit::SendConfiguration(withUser, withHosts);

    // The trailing space restricts the match to the command itself; logins and other commands in
    // the log are left out.
    QCOMPARE(w.server.commands().filter(QStringLiteral("STOR ")), stored);
    QCOMPARE(Fixture::readFile(w.onServer(QStringLiteral("TOVALDIR.INI"))), Fixture::readFile(w.ini));
    // KARI.INI exists locally in every row, so its absence on the server can only come from
    // withUser being false.
    QCOMPARE(QFile::exists(w.onServer(QStringLiteral("KARI.INI"))), withUser);
    if (withHosts)
        QCOMPARE(Fixture::readFile(w.onServer(QStringLiteral("lmhosts"))), QByteArray("10.0.0.1 SERVER\n"));
}

// clang-format off
void TestConfiguration::userNameThatIsNoFileName_data()
{
    QTest::addColumn<QString>("user");
    // The reason as the user reads it, used below for both the message and the log line.
    QTest::addColumn<QString>("why");
    // This name breaks two rules, separators and "..", and the separator is the reason expected:
    // that rule is tested before the dots.
    QTest::newRow("up and out") << "../../decoy" << "det har skilletegn for mapper (\"/\" eller \"\\\")";
    QTest::newRow("into a folder") << "sub/x" << "det har skilletegn for mapper (\"/\" eller \"\\\")";
    QTest::newRow("a Windows separator") << "..\\decoy" << "det har skilletegn for mapper (\"/\" eller \"\\\")";
    // Holds no separator, so this row alone reaches the rule about dots.
    QTest::newRow("two dots") << ".." << "det har \"..\"";
    // CR LF ends a command in FTP; sent as it stands, the rest of the name would be read by the
    // server as a new command.
    QTest::newRow("CR LF") << "evil\r\nx" << "det har kontrolltegn";
    // Put together from pieces because a QString made from a plain C string would end at the NUL
    // and lose the "x".
    QTest::newRow("NUL") << QStringLiteral("nul") + QChar(0) + QStringLiteral("x") << "det har kontrolltegn";
}
// clang-format on

void TestConfiguration::userNameThatIsNoFileName()
{
    QFETCH(QString, user);
    QFETCH(QString, why);
    World w;
    QVERIFY(w.start());
    w.useServer();
    hs_reg::SetUserOption(user);
    const QString upper = user.toUpper();
    // What the name would reach, beside and above the settings folder.
    w.writeFile(w.path("DECOY.INI"), "decoy");
    // The file "sub/x" leads to: upper case plus ".INI" gives SUB/X.INI under the settings folder.
    // As it exists, a send that skipped the check would find something to upload.
    w.writeFile(w.local(QStringLiteral("SUB/X.INI")), "sub");

    // As the dialog's buttons do it: the operation, then its one message.
    ftpunit::ShowTransferReport(ftpunit::SendConfiguration(true, false));
    // Has to follow the send: the TOVALDIR.INI it fetches is the one the send has just stored on
    // the server.
    ftpunit::ShowTransferReport(ftpunit::FetchConfiguration(true, false));

    // The refused name gives no command at all, yet the settings file still goes: one bad name
    // does not stop the rest of the transfer.
    QCOMPARE(w.server.commands().filter(QStringLiteral("STOR ")), QStringList{"STOR TOVALDIR.INI"});
    QCOMPARE(w.server.commands().filter(QStringLiteral("RETR ")), QStringList{"RETR TOVALDIR.INI"});
    QCOMPARE(Fixture::readFile(w.path("DECOY.INI")), QByteArray("decoy"));
    QCOMPARE(Fixture::readFile(w.local(QStringLiteral("SUB/X.INI"))), QByteArray("sub"));
    QString shown = upper;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    // One message per operation, the refused file among those that did not go.
    const QString refused = QStringLiteral("  %1.INI: brukernavnet kan ikke brukes som filnavn, fordi %2")
                                .arg(shown, why);
    // Checked before the loop, which reads messages[0] from the send and messages[1] from the
    // fetch.
    QCOMPARE(w.messages.size(), 2);
    for (const auto& [message, heading] : {std::pair{w.messages[0], QStringLiteral("Ikke sendt:")},
                                           std::pair{w.messages[1], QStringLiteral("Ikke hentet:")}}) {
        QVERIFY2(message.startsWith(QStringLiteral("FEIL|")), qPrintable(message));
        // Skips the five characters of "FEIL|", leaving the text of the message itself.
        const QStringList lines = message.mid(5).split(u'\n');
        const qsizetype at = lines.indexOf(heading);
        // indexOf gives -1 for a missing heading; the tests before lines[at + 1] keep the index in
        // range. The refused file must be the first line under its heading.
        QVERIFY2(at >= 0 && at + 1 < lines.size() && lines[at + 1] == refused, qPrintable(message));
        // The settings file is named exactly once, and the heading of what did not go has at least
        // two lines above it.
        QVERIFY2(lines.filter(QStringLiteral("TOVALDIR.INI")).size() == 1 && lines.indexOf(heading) > 1,
                 qPrintable(message));
    }
    const QString text = QStringLiteral("brukernavnet \"%1\" kan ikke brukes som filnavn, fordi %2.").arg(shown, why);
    // The log has its own wording, with the name in quotes and a full stop, and gets one line for
    // each operation.
    QCOMPARE(w.log().filter(QStringLiteral("FEIL: Brukeroppsettet blir ikke sendt: ") + text).size(), 1);
    QCOMPARE(w.log().filter(QStringLiteral("FEIL: Brukeroppsettet blir ikke hentet: ") + text).size(), 1);
}

// clang-format off
void TestConfiguration::fetchConfiguration_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("the server has the settings file") << true;
    QTest::newRow("the server lacks it") << false;
}
// clang-format on

void TestConfiguration::fetchConfiguration()
{
    QFETCH(bool, onServer);
    World w;
    HostsFiles hosts(w);
    QVERIFY(w.start());
    w.useServer();
    hs_reg::SetUserOption(QStringLiteral("kari"));
    // Carries the server section as well, so the settings loaded from the fetched file still name
    // the test server.
    QByteArray fetched = "[STANDARD]\r\nfra=server\r\n[SERVER-SETTING-FTP]\r\n" + w.serverKeys();
    if (onServer)
        w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), fetched);
    w.writeFile(w.onServer(QStringLiteral("KARI.INI")), "[STANDARD]\r\nbruker=server\r\n");
    // No lmhosts is put on the server, which makes it the missing file in both rows.
    w.writeFile(w.onServer(QStringLiteral("hosts")), "10.9.9.9 fetched\n");
    // A value changed in memory only: written to disk before the first fetch.
    hs_reg::WriteIniString(QStringLiteral("ulagret"), QStringLiteral("ja"));

    ftpunit::FetchConfiguration(true, true);

    // A file the server lacks gets no RETR. Streaming a list into a QStringList appends its
    // elements, so the empty list adds nothing in the second row.
    QCOMPARE(w.server.commands().filter(QStringLiteral("RETR ")),
             QStringList() << (onServer ? QStringList{"RETR TOVALDIR.INI"} : QStringList()) << "RETR KARI.INI"
                           << "RETR hosts");
    QVERIFY(hs_reg::IniFileLoaded());
    if (onServer) {
        QCOMPARE(Fixture::readFile(w.ini), fetched);
        // The backup is the file as it was just before being replaced. It holds the value set in
        // memory only, which proves the write to disk came first.
        QVERIFY(Fixture::readFile(w.local(QStringLiteral("TOVALDIR.old"))).contains("\r\nulagret=ja\r\n"));
        QCOMPARE(hs_reg::ReadIniString(QStringLiteral("fra")), QStringLiteral("server"));
        // Gone from memory as well: the store was loaded anew from the fetched file, not merged
        // with it.
        QCOMPARE(hs_reg::ReadIniString(QStringLiteral("ulagret")), QString());
    } else {
        // With nothing to fetch the local file stays, now including the value that had been in
        // memory only.
        QVERIFY(Fixture::readFile(w.ini).contains("\r\nulagret=ja\r\n"));
        QCOMPARE(hs_reg::ReadIniString(QStringLiteral("ulagret")), QStringLiteral("ja"));
    }
    QCOMPARE(Fixture::readFile(w.local(QStringLiteral("KARI.INI"))), QByteArray("[STANDARD]\r\nbruker=server\r\n"));
    QCOMPARE(Fixture::readFile(hosts.folder + QStringLiteral("hosts")), QByteArray("10.9.9.9 fetched\n"));
    QCOMPARE(Fixture::readFile(hosts.folder + QStringLiteral("hosts.old")), QByteArray("127.0.0.1 localhost\n"));
    // lmhosts is missing on the server: the local one stays as it was.
    QCOMPARE(Fixture::readFile(hosts.folder + QStringLiteral("lmhosts")), QByteArray("10.0.0.1 SERVER\n"));
}

void TestConfiguration::fetchOnFirstUseWritesTheDefaultsFirst()
{
    World w;
    QVERIFY(w.start());
    // Leaves out the server section on purpose; that is what makes the fetch open the settings
    // dialog.
    w.writeFile(w.ini, "[STANDARD]\r\nLogToFile=1\r\n");
    hs_reg::LoadIniFile();
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), "[STANDARD]\r\nfra=server\r\n");
    const int port = w.server.port();
    // Must be in place before the fetch, which does not return until the dialog is closed. The
    // timer fires from the dialog's own event loop, and the answer then uses this function's
    // locals by reference.
    DialogAnswer answer([&](TServerOppsettForm* d) {
        d->server->setText(kHost);
        d->port->setText(QString::number(port));
        d->brukernavn->setText(FtpServer::kUser);
        d->passord->setText(FtpServer::kPassword);
        // Ends the dialog and lets the fetch go on; the backup checked below shows that the typed
        // values were kept.
        d->close();
    });

    ftpunit::FetchConfiguration(false, false);

    QCOMPARE(answer.opened, 1);
    // The defaults (with the answer) were on disk before the fetch: they are in the backup.
    const QByteArray backup = Fixture::readFile(w.local(QStringLiteral("TOVALDIR.old")));
    // The name was never typed by the test, so it is a default; the server address is the answer
    // given in the dialog.
    QVERIFY(backup.contains("[SERVER-SETTING-FTP]\r\nname=Tovaldir FTP-server\r\nserver=127.0.0.1\r\n"));
    // The fetched file replaces the local one whole: the section just written is not carried over.
    QCOMPARE(Fixture::readFile(w.ini), QByteArray("[STANDARD]\r\nfra=server\r\n"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("fra")), QStringLiteral("server"));
}

// A fetch keeps the settings file it replaces as a version "fetch" (the
// backup TOVALDIR.old stays as ever); a fetch of the same bytes keeps none,
// and the user's file and the hosts files get none.
void TestConfiguration::fetchKeepsWhatItReplaces()
{
    World w;
    HostsFiles hosts(w);
    QDir().mkpath(w.maker());
    QVERIFY(w.start());
    w.useServer();
    hs_reg::StartKeepingVersions();
    hs_reg::SetUserOption(QStringLiteral("kari"));
    // Read after useServer() has written the file; both the version and the first backup are
    // compared with these bytes.
    const QByteArray before = Fixture::readFile(w.ini);
    const QByteArray fetched = "[STANDARD]\r\nfra=server\r\n[SERVER-SETTING-FTP]\r\n" + w.serverKeys();
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), fetched);
    w.writeFile(w.local(QStringLiteral("KARI.INI")), "[STANDARD]\r\nbruker=her\r\n");
    w.writeFile(w.onServer(QStringLiteral("KARI.INI")), "[STANDARD]\r\nbruker=server\r\n");
    w.writeFile(w.onServer(QStringLiteral("hosts")), "10.9.9.9 fetched\n");

    // Round 0 replaces different bytes: one version is kept, and version and backup both equal
    // "before". Round 1 fetches the same bytes: the version count stays at 1, while the backup
    // moves on to "fetched".
    for (int round = 0; round < 2; ++round) {
        ftpunit::FetchConfiguration(true, true);
        QCOMPARE(Fixture::readFile(w.ini), fetched);
        const QList<platform::Version> versions = hs_reg::VersionsOf(w.ini);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions.first().who, QStringLiteral("fetch"));
        QCOMPARE(hs_reg::ReadVersion(versions.first()), before);
        QCOMPARE(Fixture::readFile(w.local(QStringLiteral("TOVALDIR.old"))), round == 0 ? before : fetched);
    }
    // Hidden files are listed too, so a leftover temporary file or a version of another file would
    // show up here.
    QCOMPARE(QDir(hs_reg::VersionsFolderOf(w.ini)).entryList(QDir::Files | QDir::Hidden),
             QStringList{hs_reg::VersionsOf(w.ini).first().id});
    QCOMPARE(w.log().filter(QStringLiteral("FEIL")), QStringList{});
}

// clang-format off
void TestConfiguration::fetchIntoTheSystemsFolder_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("linked");
    QTest::newRow("answered Nei") << false << false;
    QTest::newRow("answered Ja") << true << false;
    // A hosts file that is a link to one kept elsewhere: that one is replaced
    // and backed up beside itself, and the link stays.
    QTest::newRow("answered Ja, hosts a link") << true << true;
}
// clang-format on

// Without WINDIR the hosts file is the system's own, in /etc: here the
// fixture's stand-in for it. Replacing it takes a yes; lmhosts never comes.
void TestConfiguration::fetchIntoTheSystemsFolder()
{
    QFETCH(bool, yes);
    QFETCH(bool, linked);
    World w;
    testsupport::ScopedEnv noWindir("WINDIR", std::nullopt);
    const QString etc = hs_reg::SystemHostsFolder();
    // Guards the machine the test runs on: unless the folder lies inside the fixture, the test
    // ends here, before it writes or replaces any hosts file.
    QVERIFY(etc.startsWith(w.root()));
    QCOMPARE(hs_reg::HostsFolder(), etc);
    const QString hostsFile = etc + QStringLiteral("/hosts");
    // Where the bytes really are: kept/hosts in the linked row, otherwise the hosts file itself.
    const QString realHosts = linked ? w.path("kept/hosts") : hostsFile;
    w.writeFile(realHosts, "127.0.0.1 localhost\n");
    // In the linked row nothing has created the hosts folder yet, so it is made before the link is
    // placed in it.
    if (linked)
        QVERIFY(QDir().mkpath(etc) && QFile::link(realHosts, hostsFile));
    QVERIFY(w.start());
    w.useServer();
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), "[STANDARD]\r\n[SERVER-SETTING-FTP]\r\n" + w.serverKeys());
    w.writeFile(w.onServer(QStringLiteral("hosts")), "10.9.9.9 fetched\r\n");
    // The server does have an lmhosts, so a missing RETR for it means it was passed over, not that
    // it was not found.
    w.writeFile(w.onServer(QStringLiteral("lmhosts")), "10.0.0.1 SERVER\r\n");

    QStringList questions;
    bool neiFocused = false;
    QTimer answer;
    answer.setInterval(20);
    // The question is modal and blocks the fetch, so it is answered from a timer that runs in the
    // dialog's event loop.
    connect(&answer, &QTimer::timeout, [&] {
        auto* q = qobject_cast<TJaNeiForm*>(QApplication::activeModalWidget());
        // Waits until the question is on the screen, since the focus is read next.
        if (!q || !q->isVisible())
            return;
        questions << q->Label1->text();
        // Read before the click, which ends the dialog. Nei must have the focus, so that a stray
        // Enter does not replace a system file.
        neiFocused = q->focusWidget() == q->NeiKnapp;
        (yes ? q->JaKnapp : q->NeiKnapp)->click();
    });
    answer.start();
    const ftpunit::TransferReport report = ftpunit::FetchConfiguration(false, true);
    answer.stop();

    // Asked once, and about the path in the hosts folder even when that is a link to a file
    // elsewhere.
    QCOMPARE(questions, QStringList{QStringLiteral("Erstatte systemfilen %1 med filen fra serveren ?").arg(hostsFile)});
    QVERIFY(neiFocused);
    QVERIFY(!QFile::exists(etc + QStringLiteral("/lmhosts")));
    QVERIFY(!QFile::exists(etc + QStringLiteral("/hosts.tmp")));
    const QStringList fetched = w.server.commands().filter(QStringLiteral("RETR "));
    // After a Nei there is no RETR for hosts: the question comes before the download.
    QCOMPARE(fetched, yes ? QStringList({"RETR TOVALDIR.INI", "RETR hosts"}) : QStringList{"RETR TOVALDIR.INI"});
    // Follows the real file: kept/hosts.old in the linked row, hosts.old in the hosts folder
    // otherwise.
    const QString backup = realHosts + QStringLiteral(".old");
    if (yes) {
        QCOMPARE(Fixture::readFile(realHosts), QByteArray("10.9.9.9 fetched\r\n"));
        QCOMPARE(Fixture::readFile(backup), QByteArray("127.0.0.1 localhost\n"));
        QCOMPARE(QFileInfo(hostsFile).isSymLink(), linked);
        if (linked)
            QVERIFY(!QFileInfo::exists(hostsFile + QStringLiteral(".old")));
    } else {
        QCOMPARE(Fixture::readFile(hostsFile), QByteArray("127.0.0.1 localhost\n"));
        QVERIFY(!QFile::exists(etc + QStringLiteral("/hosts.old")));
    }

    const QString text = ftpunit::TransferReportText(report);
    // The line names the link's path but the real file's backup, so in the linked row the two are
    // in different folders.
    const QString hostsLine = yes ? QStringLiteral("  %1 (den forrige er nå %2)").arg(hostsFile, backup)
                                  : QStringLiteral("  %1: du svarte Nei").arg(hostsFile);
    QVERIFY2(text.contains(hostsLine + u'\n'), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ikke tatt med:\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  %1/lmhosts: brukes ikke på denne maskinen, hentes ikke\n").arg(etc)),
             qPrintable(text));
    // Holds for both answers: a Nei is a choice, reported but not counted as a failure.
    QVERIFY(!report.anyFailed());
}

// A settings folder whose name only begins like the system's hosts folder
// ("etc-kopi" beside "etc") holds no file of the system's: nothing is asked.
void TestConfiguration::fetchBesideTheSystemsFolderAsksNothing()
{
    World w;
    testsupport::ScopedEnv noWindir("WINDIR", std::nullopt);
    const QString etc = hs_reg::SystemHostsFolder();
    // The next line depends on this: "etc" plus "-kopi" makes a sibling folder, while "etc/" would
    // make a folder inside it.
    QVERIFY(!etc.endsWith(u'/'));
    const QString ini = etc + QStringLiteral("-kopi/TOVALDIR.INI");
    QVERIFY(w.start());
    const QByteArray keys = "[STANDARD]\r\n[SERVER-SETTING-FTP]\r\n" + w.serverKeys();
    // Written by hand because useServer() writes to the World's own settings file, not to this
    // path.
    w.writeFile(ini, keys);
    hs_reg::SetSettingsPath(ini);
    hs_reg::LoadIniFile();
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), keys + "fra=server\r\n");
    int asked = 0;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        // Answers Nei should a question come after all; otherwise the fetch would wait in the
        // dialog and the test would hang instead of failing.
        if (auto* q = qobject_cast<TJaNeiForm*>(QApplication::activeModalWidget()); q && q->isVisible()) {
            ++asked;
            q->NeiKnapp->click();
        }
    });
    answer.start();
    const ftpunit::TransferReport report = ftpunit::FetchConfiguration(false, false);
    answer.stop();

    QCOMPARE(asked, 0);
    QVERIFY(!report.anyFailed());
    // Shows that the fetch did replace the file, so the absence of a question is not due to
    // nothing having happened.
    QVERIFY(Fixture::readFile(ini).endsWith("fra=server\r\n"));
}

// Without WINDIR the lmhosts file would be the system's own, which nothing
// reads there: a send leaves it out as a fetch does, and that is no failure.
void TestConfiguration::sendWithoutWindirLeavesLmhostsOut()
{
    World w;
    testsupport::ScopedEnv noWindir("WINDIR", std::nullopt);
    const QString etc = hs_reg::SystemHostsFolder();
    w.writeFile(etc + QStringLiteral("/hosts"), "127.0.0.1 localhost\n");
    QVERIFY(w.start());
    w.useServer();

    const ftpunit::TransferReport report = ftpunit::SendConfiguration(false, true);

    QCOMPARE(w.server.commands().filter(QStringLiteral("STOR ")), QStringList({"STOR TOVALDIR.INI", "STOR hosts"}));
    QVERIFY(!report.anyFailed());
    const QString text = ftpunit::TransferReportText(report);
    // The lmhosts line must come directly under its heading, which makes it the first file listed
    // there.
    QVERIFY2(text.contains(
                 QStringLiteral("Ikke tatt med:\n  %1/lmhosts: brukes ikke på denne maskinen, sendes ikke\n").arg(etc)),
             qPrintable(text));
    // The heading for files that failed must be missing altogether, since a file left out belongs
    // under the other one.
    QVERIFY2(!text.contains(QStringLiteral("Ikke sendt")), qPrintable(text));
}

// Creates the QApplication the dialogs need. The moc include after it is required because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"

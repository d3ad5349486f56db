// One transfer and its window, and the local side of a fetch, against a real
// FTP server on loopback.

#include "ftp/ftpworld.h"

#include "ftp/fetchedfile.h"
#include "ftp/ftpsettings.h"
#include "ftp/transfer.h"
#include "ftp/transferwindow.h"

#include "environment/hs_reg.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/gui/guard.h"
#include "platform/core/sharedfile.h"
#include "support/environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace ftptest;

// Runs whole uploads and fetches against a server on loopback and checks what they leave behind:
// the file, its temporary and backup names, the log, the result and the commands the server saw. A
// typical test starts a World with an optional fault, points the settings at it, writes a local or
// a remote file, and calls SendFilFTP or HentFilFTP, or the same through a form of its own when
// timeouts must be shortened. A fetch goes first into a .tmp file beside the target;
// PutDownloadInPlace then gives it the real name and keeps the previous file as .old. In the
// result, error tells about the transfer and done whether the file arrived in its place, so the
// two are checked apart.
class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void replaceExtension_data();
    void replaceExtension();
    void roundTrip_data();
    void roundTrip();
    void download_data();
    void download();
    void fileStaysWholeWhenANameCannotBeTaken_data();
    void fileStaysWholeWhenANameCannotBeTaken();
    void fetchThroughALinkOntoAnotherFileSystem_data();
    void fetchThroughALinkOntoAnotherFileSystem();
    void emptyRemoteFileChangesNothing();
    void onlyARegularFileIsReplaced_data();
    void onlyARegularFileIsReplaced();
    void fetchedSettingsFileTakesTheSaveLock_data();
    void fetchedSettingsFileTakesTheSaveLock();
    void fileReplacedDuringTheDownloadIsLeftAlone();
    void temporaryFileIsAlwaysNew_data();
    void temporaryFileIsAlwaysNew();
    void missingRemoteFile_data();
    void missingRemoteFile();
    void refusedConnection_data();
    void refusedConnection();
    void sizeRequestFailsAfterLogin();
    void downloadBrokenOff_data();
    void downloadBrokenOff();
    void emptyOrMissingLocalFile_data();
    void emptyOrMissingLocalFile();
    void failedUploadClosesAndRaises();
    void serverThatNeverGreets();
    void activeModeWhenPassiveIsRefused_data();
    void activeModeWhenPassiveIsRefused();
    void ftpsNeverTurnsToActiveMode();
    void tls_data();
    void tls();
    void realNamesReachTheServer_data();
    void realNamesReachTheServer();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void windowStaysCurrentDuringATransfer();
    void windowOpensAtItsDesignedPlace();

private:
    // Lives as long as the test object, so the certificate files are there for the TLS tests and
    // go with it at the end.
    QTemporaryDir certDir_;
    QString cert_;
    QString key_;
};

void TestTransfer::initTestCase()
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    previousHandler = qInstallMessageHandler(quietOffscreen);
    QString error;
    // When initTestCase fails, QTest runs none of the tests, so the TLS tests can rely on cert_
    // and key_ being set.
    QVERIFY2(FtpServer::makeCertificate(certDir_.path(), &cert_, &key_, &error), qPrintable(error));
}

// clang-format off
void TestTransfer::replaceExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("tmp");
    QTest::newRow("settings file") << "/a/etc/TOVALDIR.INI" << "/a/etc/TOVALDIR.tmp";
    QTest::newRow("no dot") << "/etc/hosts" << "/etc/hosts.tmp";
    QTest::newRow("dot in a folder name") << "/a.b/lmhosts" << "/a.b/lmhosts.tmp";
    // The extension begins at the first dot of the name, not the last: x.tar.gz becomes x.tmp.
    // Dots in the folder part do not count, as the row above shows.
    QTest::newRow("first dot of the name") << "/a/x.tar.gz" << "/a/x.tmp";
    QTest::newRow("bare name") << "BRUKER.INI" << "BRUKER.tmp";
}
// clang-format on

void TestTransfer::replaceExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, tmp);
    QCOMPARE(ftpunit::ReplaceExtension(path, QStringLiteral("tmp")), tmp);
}

// ---- Transfers ----

// clang-format off
void TestTransfer::roundTrip_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("remote");
    QTest::newRow("no folder") << "" << "Big.dat";
    QTest::newRow("folder") << "conf" << "conf/Big.dat";
    QTest::newRow("folder ending in /") << "conf/" << "conf/Big.dat";
    // A folder that begins with / must reach the file from the server's root and keep its slash in
    // the logged path, while a trailing slash, as in the row above, must not be doubled.
    QTest::newRow("folder from the server's root") << "/conf" << "/conf/Big.dat";
}
// clang-format on

void TestTransfer::roundTrip()
{
    QFETCH(QString, folder);
    QFETCH(QString, remote);
    World w;
    QVERIFY(w.start());
    QDir().mkpath(w.serverRoot() + QStringLiteral("/conf"));
    w.useServer("folder=" + folder.toLatin1() + "\r\n");

    const QString file = w.local(QStringLiteral("Big.dat"));
    // 1,572,871 bytes: the odd 7 make the size no multiple of a buffer, so a lost or padded tail
    // would show in the comparison.
    const QByteArray sent = randomBytes(1536 * 1024 + 7); // several buffers
    w.writeFile(file, sent);
    const ftpunit::TransferResult result = ftpunit::SendFilFTP(file);

    QCOMPARE(Fixture::readFile(w.onServer(remote)), sent);
    QCOMPARE(w.log(), uploadLines(file));
    QCOMPARE(result.error, 0);
    QVERIFY(ftpunit::FTPform);
    TFTPform* form = ftpunit::FTPform;
    QVERIFY(!form->isVisible());
    // The caption is the server name held when the window opens: before the
    // first transfer has loaded the settings, the build's default.
    QCOMPARE(form->windowTitle(), ftpunit::DefaultServer());
    QCOMPARE(form->ftpfil->text(), QStringLiteral("Big.dat"));
    QCOMPARE(form->Panels[1]->text(), QStringLiteral("Frakoblet"));
    QCOMPARE(form->Panels[0]->text(), QString::number(sent.size()));
    // The bar counts in bytes, with the file's size as its maximum, so at the end value, maximum
    // and the size in the first panel agree.
    QCOMPARE(form->ProgressBar1->maximum(), int(sent.size()));
    QCOMPARE(form->ProgressBar1->value(), int(sent.size()));

    // The copy on the server changes; fetching it keeps the local one as the backup.
    const QByteArray fetched = randomBytes(700 * 1024);
    w.writeFile(w.onServer(remote), fetched);
    ftpunit::HentFilFTP(file);
    QCOMPARE(Fixture::readFile(file), fetched);
    QCOMPARE(Fixture::readFile(w.local(QStringLiteral("Big.old"))), sent);
    QVERIFY(!QFile::exists(w.local(QStringLiteral("Big.tmp"))));
    // Read again through FTPform instead of form, so the check does not depend on the second
    // transfer using the same window object.
    QCOMPARE(ftpunit::FTPform->Panels[0]->text(), QString::number(fetched.size()));
    QCOMPARE(ftpunit::FTPform->windowTitle(), kHost);

    // The order matters: the previous file is logged as moved to .old before the fetched one is
    // logged as taking its name.
    QStringList expected = uploadLines(file) + downloadLines(file, remote, fetched.size());
    expected << renamed(file, w.local(QStringLiteral("Big.old"))) << renamed(w.local(QStringLiteral("Big.tmp")), file);
    QCOMPARE(w.log(), expected);
    // The scrambled form is looked for as well, since UnscramblePassword turns it straight back
    // into the password.
    for (const QString& line : w.log()) {
        QVERIFY2(!line.contains(FtpServer::kPassword), qPrintable(line));
        QVERIFY2(!line.contains(ftpunit::ScramblePassword(FtpServer::kPassword)), qPrintable(line));
    }

    // One login per transfer, passive data connections only.
    QCOMPARE(w.server.count(QStringLiteral("CONNECT")), 2);
    QCOMPARE(w.server.count(QStringLiteral("USER")), 2);
    QCOMPARE(w.server.count(QStringLiteral("QUIT")), 2);
    // PORT and EPRT are the commands a client sends for active mode, so a sum of 0 shows that
    // neither transfer fell back to it. TYPE I, binary mode, keeps line ends in the files
    // unchanged.
    QCOMPARE(w.server.count(QStringLiteral("PORT")) + w.server.count(QStringLiteral("EPRT")), 0);
    QCOMPARE(w.server.count(QStringLiteral("TYPE I")), 2);
}

// clang-format off
void TestTransfer::download_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tmpName");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<bool>("hasBackup");
    QTest::newRow("settings file") << "TOVALDIR.INI" << "TOVALDIR.tmp" << "TOVALDIR.old" << true << false;
    // The name .old can hold one file, so the earlier backup has to go before the current file can
    // take it. That gives one more log line than in the row above.
    QTest::newRow("existing backup") << "TOVALDIR.INI" << "TOVALDIR.tmp" << "TOVALDIR.old" << true << true;
    QTest::newRow("no local file yet") << "BRUKER.INI" << "BRUKER.tmp" << "BRUKER.old" << false << false;
    QTest::newRow("hosts, a name without a dot") << "hosts" << "hosts.tmp" << "hosts.old" << true << true;
}
// clang-format on

void TestTransfer::download()
{
    QFETCH(QString, name);
    QFETCH(QString, tmpName);
    QFETCH(QString, oldName);
    QFETCH(bool, hasLocal);
    QFETCH(bool, hasBackup);
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString file = w.local(name);
    const QString tmp = w.local(tmpName);
    const QString old = w.local(oldName);
    // In the TOVALDIR.INI rows this is the file the settings were just loaded from, so its text is
    // kept and a line added. The added line tells the local copy from the one World wrote.
    const QByteArray current = hasLocal ? Fixture::readFile(w.ini) + "local\r\n" : QByteArray();
    if (hasLocal)
        w.writeFile(file, current);
    if (hasBackup)
        w.writeFile(old, "older\r\n");
    const QByteArray remote("[STANDARD]\r\nfra=server\r\n");
    w.writeFile(w.onServer(name), remote);

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    QCOMPARE(Fixture::readFile(file), remote);
    QVERIFY(!QFile::exists(tmp));
    // A backup exists afterwards exactly when there was a local file to keep; a first fetch must
    // not leave an empty .old.
    QCOMPARE(QFile::exists(old), hasLocal);
    if (hasLocal)
        QCOMPARE(Fixture::readFile(old), current);
    QStringList expected = downloadLines(file, name, remote.size());
    // These lines follow the order of the work: remove the old backup, move the current file away,
    // give the fetched file its name. Steps that did not apply leave no line.
    if (hasBackup)
        expected << QStringLiteral("FTP: slettet midlertidig fil: ") + old;
    if (hasLocal)
        expected << renamed(file, old);
    expected << renamed(tmp, file);
    QCOMPARE(w.log(), expected);
    QCOMPARE(result.error, 0);
}

// The local file a link to a file on another, nearly full file system: the
// temporary file lies beside the file the link points to and takes its place
// by a change of names; where it does not fit, the file stays whole. Runs in a
// mount namespace of its own, where a small tmpfs is mounted in the test's folder.
// clang-format off
void TestTransfer::fetchThroughALinkOntoAnotherFileSystem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("room");
    QTest::newRow("settings file, room enough") << "TOVALDIR.INI" << true;
    QTest::newRow("settings file, nearly full") << "TOVALDIR.INI" << false;
    QTest::newRow("hosts, nearly full") << "hosts" << false;
}
// clang-format on

void TestTransfer::fetchThroughALinkOntoAnotherFileSystem()
{
    QFETCH(QString, name);
    QFETCH(bool, room);
    // The first pass runs in the normal process and does not test anything itself: it starts this
    // program again through the helper with the variable set. The child finds the variable and
    // goes on to the real test below, so without it the program would go on starting itself.
    if (!qEnvironmentVariableIsSet("OPPSETT_TEST_OWN_MOUNTS")) {
        if (!testsupport::RunningAsRoot())
            QSKIP("a mount namespace of its own needs root");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OPPSETT_TEST_OWN_MOUNTS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // QTest takes "function:row" as an argument, so the child runs just the row the parent is
        // at.
        child.start(
            QStringLiteral(PRIVATE_MOUNTS_EXE),
            {QCoreApplication::applicationFilePath(),
             QStringLiteral("fetchThroughALinkOntoAnotherFileSystem:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        // A QTest program exits with the number of failures, so 0 covers a skipped test as well.
        // The merged output is therefore searched for the skip mark, and the skip is passed on
        // here instead of being counted as a pass.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        if (out.contains("SKIP   :"))
            QSKIP(out.constData());
        return;
    }
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString disk = w.path("disk");
    // Declared after World, so it is destroyed first, while the folder it is mounted in still
    // exists.
    testsupport::MountedTmpfs small(disk, QStringLiteral("size=512k"));
    if (!small.mounted())
        QSKIP(qPrintable(small.error()));
    const QString real = disk + u'/' + name;
    const QString file = w.local(name);
    // The backup belongs beside the file the link points to. Beside the link it would be on
    // another file system, and no rename could put it there.
    const QString old = ftpunit::ReplaceExtension(real, QStringLiteral("old"));
    // The settings file (with the server's settings) or the hosts file lies
    // on the small file system; the local name is a link to it.
    const QByteArray before = (name == QLatin1String("hosts") ? QByteArray("127.0.0.1 localhost\n")
                                                              : Fixture::readFile(w.ini))
        + "; " + QByteArray(20 * 1024, 'b') + "\r\n";
    // The text was read into before above, and the settings are already loaded, so the file can
    // go. It has to, because QFile::link does not replace an existing name.
    if (name != QLatin1String("hosts"))
        QVERIFY(QFile::remove(w.ini));
    w.writeFile(real, before);
    w.writeFile(old, "older");
    QVERIFY(QFile::link(real, file));
    if (!room) {
        // Nearly full: a tenth of what is fetched still fits.
        QFile filler(disk + QStringLiteral("/filler"));
        // Unbuffered, so that a full disk shows as a short write in the loop below and not first
        // when the file is closed.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        filler.close();
        // Gives back 32 KiB. The fetched file has 24 bytes of text and 307,376 random ones, so the
        // download starts well and runs out of room on the way. When there is room, the same file
        // and the 20 KiB one fit together in the 512 KiB.
        QVERIFY(filler.resize(filler.size() - 32 * 1024));
    }
    const QByteArray remote = "[STANDARD]\r\nfra=server\r\n" + randomBytes(300 * 1024 + 176);
    w.writeFile(w.onServer(name), remote);

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(result.done, room);
    // Without room the current file and its older backup both stay as they were: the backup is not
    // given up before the download is whole.
    QCOMPARE(Fixture::readFile(real), room ? remote : before);
    QCOMPARE(Fixture::readFile(old), room ? before : QByteArray("older"));
    // Nothing is left beside the link.
    QStringList local{QStringLiteral("TOVALDIR.INI")};
    if (name != local.first())
        local << name;
    // QDir::System brings in broken links and special files, which the other filters leave out, so
    // a leftover of that kind would show as well.
    QStringList left = QDir(w.local()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    local.sort();
    QCOMPARE(left, local);
    QVERIFY(!QFileInfo::exists(ftpunit::ReplaceExtension(real, QStringLiteral("tmp"))));
    if (!room)
        QCOMPARE(result.error, 500);
}

void TestTransfer::emptyRemoteFileChangesNothing()
{
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    const QByteArray before = Fixture::readFile(file);
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), {});

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    const QString tmp = w.local(QStringLiteral("TOVALDIR.tmp"));
    QCOMPARE(w.log(),
             downloadLines(file, QStringLiteral("TOVALDIR.INI"), 0)
                 << QStringLiteral("FTP: slettet midlertidig fil: ") + tmp);
    // The transfer itself went well, hence error 0, but an empty file must not take the place of
    // the settings, hence done is false with a reason of its own.
    QCOMPARE(result.error, 0);
    QCOMPARE(Fixture::readFile(file), before);
    QVERIFY(!QFile::exists(w.local(QStringLiteral("TOVALDIR.old"))));
    // The empty temporary file does not stay behind.
    QVERIFY(!QFile::exists(tmp));
    QVERIFY(!result.done);
    QCOMPARE(result.reason, QStringLiteral("filen på serveren er tom"));
}

// The local file a download replaces is a regular file; through a link the
// file it points to is replaced and the link stays. Anything else is left as
// it was, and the download goes nowhere.
// clang-format off
void TestTransfer::onlyARegularFileIsReplaced_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("symbolic link to a file") << "symlink" << true;
    // The link's target does not exist. The fetch must not create it through the link, which the
    // check that real does not exist shows further down.
    QTest::newRow("symbolic link to nothing") << "dangling" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("folder") << "folder" << false;
}
// clang-format on

void TestTransfer::onlyARegularFileIsReplaced()
{
    QFETCH(QString, standing);
    QFETCH(bool, fetched);
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString file = w.local(QStringLiteral("KARI.INI"));
    QVERIFY(QDir().mkpath(w.path("shared")));
    const QString real = w.path("shared/KARI.INI");
    const QByteArray before("[STANDARD]\r\nmine=1\r\n");
    if (standing == QLatin1String("symlink")) {
        w.writeFile(real, before);
        QVERIFY(QFile::link(real, file));
    } else if (standing == QLatin1String("dangling")) {
        QVERIFY(QFile::link(real, file));
    } else if (standing == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    } else {
        QVERIFY(QDir().mkdir(file));
    }
    const QByteArray remote("[STANDARD]\r\nfra=server\r\n");
    w.writeFile(w.onServer(QStringLiteral("KARI.INI")), remote);

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    QCOMPARE(result.done, fetched);
    // For the links this looks beside the link itself. The backup of a fetch through a link is
    // expected in the shared folder instead, next to the file that was replaced.
    QVERIFY(!QFileInfo::exists(w.local(QStringLiteral("KARI.tmp"))));
    QVERIFY(!QFileInfo::exists(w.local(QStringLiteral("KARI.old"))));
    const QFileInfo left(file);
    if (standing == QLatin1String("symlink") || standing == QLatin1String("dangling")) {
        QVERIFY(left.isSymLink());
        QCOMPARE(left.symLinkTarget(), real);
    }
    if (fetched) {
        QCOMPARE(Fixture::readFile(real), remote);
        QCOMPARE(Fixture::readFile(w.path("shared/KARI.old")), before);
        return;
    }
    QCOMPARE(result.reason, QStringLiteral("den lokale filen er ikke en vanlig fil og blir ikke erstattet"));
    QVERIFY(!QFileInfo::exists(real));
    if (standing == QLatin1String("fifo")) {
        struct stat st {};
        // lstat looks at the name without opening it. Reading the file would wait, since opening a
        // FIFO for reading blocks until something opens it for writing.
        QCOMPARE(::lstat(QFile::encodeName(file).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    } else if (standing == QLatin1String("folder")) {
        QVERIFY(left.isDir() && !left.isSymLink());
    }
    QVERIFY(w.log().contains(QStringLiteral("FTP: ") + file
                             + QStringLiteral(" er ikke en vanlig fil og blir ikke erstattet")));
}

// The settings file is put in place under the lock its saves take: while
// another copy of the program holds it (longer than a save takes), the fetched
// file is not put in place, and the file stays whole as it was. Also where
// the settings file is a link to one kept elsewhere: its saves lock that one.
// clang-format off
void TestTransfer::fetchedSettingsFileTakesTheSaveLock_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("the settings file") << false;
    QTest::newRow("a link to the settings file") << true;
}
// clang-format on

void TestTransfer::fetchedSettingsFileTakesTheSaveLock()
{
    QFETCH(bool, linked);
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString file = w.ini;
    // real is the file the saves work on. The temporary file and the path in the log line are
    // expected there, also when the local name is a link.
    const QString real = linked ? w.path("shared/TOVALDIR.INI") : file;
    if (linked) {
        w.writeFile(real, Fixture::readFile(file));
        QVERIFY(QFile::remove(file) && QFile::link(real, file));
    }
    const QByteArray before = Fixture::readFile(file);
    const QByteArray remote("[STANDARD]\r\nfra=server\r\n");
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), remote);
    {
        // Taken through the local name, which in the linked row is the link, so the lock has to
        // follow it to real. It is held by this very process, so it must keep out a second holder
        // within one process too.
        const platform::SharedFileLock held(file);
        const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);
        QVERIFY(!result.done);
        QCOMPARE(Fixture::readFile(file), before);
        QVERIFY(!QFileInfo::exists(ftpunit::ReplaceExtension(real, QStringLiteral("tmp"))));
        QVERIFY2(w.log().contains(QStringLiteral("FTP: Kan ikke lagre filen ") + real
                                  + QStringLiteral(": et annet program lagrer den akkurat nå")),
                 qPrintable(w.log().join(u'\n')));
    }
    // The lock ended with the block above, so the same fetch now goes through. This shows that the
    // lock was what stopped it, and a link is still a link afterwards.
    QVERIFY(ftpunit::HentFilFTP(file).done);
    QCOMPARE(Fixture::readFile(file), remote);
    QCOMPARE(QFileInfo(file).isSymLink(), linked);
}

// What stands at the local name is looked at again once the download is in:
// a link put there meanwhile (by the server's go-ahead, while it waits in the
// middle of the file) is not replaced, nor what it points to.
void TestTransfer::fileReplacedDuringTheDownloadIsLeftAlone()
{
    World w;
    // The options are the fault the server is to show, then certificate and key. With those two
    // empty it runs without TLS.
    QVERIFY(w.start({QStringLiteral("retrwait"), {}, {}}));
    w.useServer();
    const QString file = w.local(QStringLiteral("KARI.INI"));
    const QString tmp = w.local(QStringLiteral("KARI.tmp"));
    const QString decoy = w.path("decoy.ini");
    w.writeFile(file, "[STANDARD]\r\nmine=1\r\n");
    w.writeFile(decoy, "decoy");
    w.writeFile(w.onServer(QStringLiteral("KARI.INI")), randomBytes(200 * 1024));
    bool swapped = false;
    QTimer swap;
    swap.setInterval(5);
    connect(&swap, &QTimer::timeout, [&] {
        // The temporary file's presence shows that the download has begun and that the first look
        // at the local name is past. The flag keeps later ticks from swapping again.
        if (swapped || !QFileInfo::exists(tmp))
            return;
        swapped = QFile::remove(file) && QFile::link(decoy, file);
        // Written after the swap, so the rest of the file cannot arrive before the link is in
        // place. The timer fires inside the blocking fetch because the transfer lets pending
        // events run; without that the server would wait on.
        w.writeFile(w.serverRoot() + QStringLiteral("/.fortsett"), "");
    });
    swap.start();

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);
    swap.stop();

    QVERIFY(swapped);
    // The bytes all came, so there is no transfer error. It is the second look at the local name
    // that refuses, and the temporary file is then removed.
    QCOMPARE(result.error, 0);
    QVERIFY(!result.done);
    QCOMPARE(result.reason, QStringLiteral("den lokale filen er ikke en vanlig fil og blir ikke erstattet"));
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(Fixture::readFile(decoy), QByteArray("decoy"));
    QVERIFY(!QFileInfo::exists(tmp));
    QVERIFY(!QFileInfo::exists(w.local(QStringLiteral("KARI.old"))));
}

// Where the fetched file cannot take the current file's place, the file is
// whole all the same, the old one or the new, and the backup kept from before
// stays until the new file is in place. A file system that cannot exchange two
// names: the current file becomes the backup, then the fetched file takes its
// name, or should that fail, the current file gets its name back. A backup's
// name taken by a folder: the previous file stays under the temporary name,
// and the log says so. "@F", "@T", "@O": the file, the temporary file, the backup.
// clang-format off
void TestTransfer::fileStaysWholeWhenANameCannotBeTaken_data()
{
    QTest::addColumn<QString>("setup");         // "", "no temporary", "immutable", "fetched goes", "backup a folder"
    QTest::addColumn<int>("exchange");          // errno of the exchange; 0: the system's own
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("temporary");  // null: none
    QTest::addColumn<QByteArray>("backup");     // null: none (or the folder)
    QTest::addColumn<QStringList>("log");
    const QString gone = QStringLiteral("FTP: slettet midlertidig fil: @O");
    const QString toBackup = QStringLiteral("FTP: endret navn på @F til @O");
    QTest::newRow("the temporary file gone") << "no temporary" << 0 << false << QByteArray("current") << QByteArray()
                                             << QByteArray("older") << QStringList();
    // An immutable file cannot be renamed or exchanged. The older backup must survive, which means
    // it may not be removed before the exchange has been tried.
    QTest::newRow("an immutable hosts file") << "immutable" << 0 << false << QByteArray("current")
                                             << QByteArray("fetched") << QByteArray("older") << QStringList();
    QTest::newRow("no exchange (EINVAL): backup, then the fetched file")
        << "" << EINVAL << true << QByteArray("fetched") << QByteArray() << QByteArray("current")
        << QStringList{gone, toBackup, QStringLiteral("FTP: endret navn på @T til @F")};
    // The fallback has already dropped the old backup and moved the current file to @O when the
    // fetched file turns out to be gone. Moving @O back restores the file but uses up the backup,
    // so none is left at the end.
    QTest::newRow("no exchange (EOPNOTSUPP), the fetched file gone: the current one back")
        << "fetched goes" << EOPNOTSUPP << false << QByteArray("current") << QByteArray() << QByteArray()
        << QStringList{gone, toBackup, QStringLiteral("FTP: endret navn på @O til @F")};
    // The exchange works, so the new file is in place and the previous one lies under the
    // temporary name. It cannot get the backup's name, and it is kept where it is instead of being
    // deleted.
    QTest::newRow("the backup's name a folder: the previous file under the temporary name")
        << "backup a folder" << 0 << true << QByteArray("fetched") << QByteArray("current") << QByteArray()
        << QStringList{QStringLiteral("FTP: endret navn på @T til @F"),
                       QStringLiteral("ADVARSEL: den forrige @F ligger som @T, fordi den ikke kunne få navnet @O: er en mappe")};
}
// clang-format on

void TestTransfer::fileStaysWholeWhenANameCannotBeTaken()
{
    QFETCH(QString, setup);
    QFETCH(int, exchange);
    QFETCH(bool, replaced);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, temporary);
    QFETCH(QByteArray, backup);
    QFETCH(QStringList, log);
    World w;
    // No server is started: PutDownloadInPlace works on names alone, so the three files are simply
    // laid out by hand.
    const QString path = w.local(QStringLiteral("hosts"));
    const QString tmp = w.local(QStringLiteral("hosts.tmp"));
    const QString old = w.local(QStringLiteral("hosts.old"));
    w.writeFile(path, "current");
    if (setup != u"no temporary")
        w.writeFile(tmp, "fetched");
    // The file inside shows afterwards that the folder was neither emptied nor replaced.
    if (setup == u"backup a folder")
        w.writeFile(old + QStringLiteral("/keep"), "keep");
    else
        w.writeFile(old, "older");
    if (setup == u"immutable" && !testsupport::SetImmutable(path, true))
        QSKIP("no immutable flag here");
    if (exchange != 0) {
        // The hook answers for the exchange of tmp and path: -1 with errno set makes it fail as a
        // file system without that operation would, and 0 for other names leaves the system's own
        // call to do the work.
        ftpunit::SetExchangeNamesHook([&](const QByteArray& from, const QByteArray& to) {
            if (from != QFile::encodeName(tmp) || to != QFile::encodeName(path))
                return 0;
            if (setup == u"fetched goes")
                QFile::remove(tmp);
            // Set last, since removing the file just before may change errno.
            errno = exchange;
            return -1;
        });
    }
    const bool done = ftpunit::PutDownloadInPlace(path, tmp, old);
    // The hook refers to local variables of this test, so it has to go before a failing check can
    // return. The immutable flag is cleared for the same reason just below: with it set, the
    // temporary folder could not be deleted.
    ftpunit::SetExchangeNamesHook({});
    if (setup == u"immutable")
        testsupport::SetImmutable(path, false);

    QCOMPARE(done, replaced);
    QCOMPARE(Fixture::readFile(path), file);
    // A null column means that no such file may exist, while an empty but not null one would ask
    // for an empty file. That is why the rows use QByteArray() for none.
    QCOMPARE(QFileInfo::exists(tmp), !temporary.isNull());
    if (!temporary.isNull())
        QCOMPARE(Fixture::readFile(tmp), temporary);
    if (setup == u"backup a folder") {
        QCOMPARE(Fixture::readFile(old + QStringLiteral("/keep")), QByteArray("keep"));
    } else {
        QCOMPARE(QFileInfo::exists(old), !backup.isNull());
        if (!backup.isNull())
            QCOMPARE(Fixture::readFile(old), backup);
    }
    // The rows are made before the World and its folder exist, so they carry marks that are filled
    // in here with the real paths.
    for (QString& line : log)
        line.replace(QStringLiteral("@F"), path).replace(QStringLiteral("@T"), tmp).replace(QStringLiteral("@O"), old);
    QCOMPARE(w.log(), log);
}

// Whatever stands at the temporary file's name, the download writes only into
// a new regular file of its own: a link there (as one planted beside a system
// file could be) is refused and left alone, and so is what it points to; a
// stale file is replaced by a new one, so a second name of another file
// never gets that file written.
// clang-format off
void TestTransfer::temporaryFileIsAlwaysNew_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("fetched");
    // Opening this name for writing would follow the link and overwrite passwd.
    QTest::newRow("symbolic link to a file") << "symlink" << false;
    QTest::newRow("symbolic link to nothing yet") << "dangling" << false;
    QTest::newRow("folder") << "folder" << false;
    // Both names lead to the same data, so emptying and reusing the file at hosts.tmp would change
    // passwd as well. Removing the name and creating a new file leaves passwd alone, and so this
    // row may go through.
    QTest::newRow("second name of a file") << "hardlink" << true;
    QTest::newRow("stale file of an earlier run") << "stale" << true;
}
// clang-format on

void TestTransfer::temporaryFileIsAlwaysNew()
{
    QFETCH(QString, planted);
    QFETCH(bool, fetched);
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString file = w.local(QStringLiteral("hosts"));
    const QString tmp = w.local(QStringLiteral("hosts.tmp"));
    const QString decoy = w.local(QStringLiteral("passwd"));
    const QByteArray before("127.0.0.1 localhost\n");
    const QByteArray secret("root:x:0:0:root:/root:/bin/bash\n");
    w.writeFile(file, before);
    if (planted != QLatin1String("dangling"))
        w.writeFile(decoy, secret);
    if (planted == QLatin1String("symlink") || planted == QLatin1String("dangling"))
        QVERIFY(QFile::link(decoy, tmp));
    else if (planted == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(decoy).constData(), QFile::encodeName(tmp).constData()), 0);
    else if (planted == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(tmp));
    else
        w.writeFile(tmp, "left from before");
    const QByteArray remote("10.0.0.1 server\r\n");
    w.writeFile(w.onServer(QStringLiteral("hosts")), remote);

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    // In this row nothing was written to decoy beforehand, so it must still be missing: creating a
    // file through a link to nothing would make it.
    if (planted == QLatin1String("dangling"))
        QVERIFY(!QFileInfo::exists(decoy));
    else
        QCOMPARE(Fixture::readFile(decoy), secret);
    QCOMPARE(result.done, fetched);
    if (fetched) {
        QCOMPARE(Fixture::readFile(file), remote);
        QVERIFY(!QFileInfo::exists(tmp));
        QCOMPARE(result.error, 0);
        return;
    }
    // The refusal comes before the local file is touched, so a name that is already taken costs
    // the user the fetch but not the file.
    QCOMPARE(Fixture::readFile(file), before);
    QCOMPARE(result.error, 500);
    QCOMPARE(result.reason,
             planted == QLatin1String("folder") ? QStringLiteral("feil nr. 500, er en mappe")
                                                : QStringLiteral("feil nr. 500, det er ikke en vanlig fil"));
    // What was planted stays as it was.
    const QFileInfo left(tmp);
    QCOMPARE(left.isSymLink(), planted != QLatin1String("folder"));
    if (left.isSymLink())
        QCOMPARE(left.symLinkTarget(), decoy);
    QStringList expected = downloadLines(file, QStringLiteral("hosts"), remote.size());
    // The error line comes at index 4, among the usual lines. No line about a deleted temporary
    // file follows, because what stands at that name is not the program's own.
    expected.insert(4,
                    QStringLiteral("FTP: Feil nr. 500, kan ikke laste ned filen ") + file
                        + QStringLiteral(". Sjekk at filen ikke er i bruk."));
    QCOMPARE(w.log(), expected);
}

// clang-format off
void TestTransfer::missingRemoteFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("onServer");
    QTest::newRow("no such file") << "" << false;
    // The file is there, but a SIZE reply of 550 is taken as not found. The reply alone decides,
    // and no RETR is sent to try it.
    QTest::newRow("SIZE answered 550") << "size550" << true;
}
// clang-format on

void TestTransfer::missingRemoteFile()
{
    QFETCH(QString, fault);
    QFETCH(bool, onServer);
    World w;
    QVERIFY(w.start({fault, {}, {}}));
    w.useServer("folder=conf\r\n");
    QDir().mkpath(w.serverRoot() + QStringLiteral("/conf"));
    if (onServer)
        w.writeFile(w.onServer(QStringLiteral("conf/TOVALDIR.INI")), "remote");
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    const QByteArray before = Fixture::readFile(file);

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    const QStringList lines = w.log();
    // Four lines in all, without the "Kobler fra." of a normal end: the session is broken off
    // after the answer to SIZE.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[2], QStringLiteral("FTP: finner ikke filen conf/TOVALDIR.INI, avbryter forbindelse"));
    QCOMPARE(lines[3], QStringLiteral("FTP: 127.0.0.1 frakoblet"));
    QVERIFY(!lines.contains(QStringLiteral("FTP: Kobler fra.")));
    // A file missing on the server is not counted as an error. The log line tells of it, and the
    // local file is left as it is.
    QCOMPARE(result.error, 0);
    QCOMPARE(Fixture::readFile(file), before);
    QVERIFY(!QFile::exists(w.local(QStringLiteral("TOVALDIR.tmp"))));
    QVERIFY(!QFile::exists(w.local(QStringLiteral("TOVALDIR.old"))));
    QCOMPARE(w.server.count(QStringLiteral("RETR")), 0);
    QVERIFY(!ftpunit::FTPform->isVisible());
}

// clang-format off
void TestTransfer::refusedConnection_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("download") << false;
}
// clang-format on

void TestTransfer::refusedConnection()
{
    QFETCH(bool, upload);
    World w;
    // No server is started here; the settings name a port on which nothing listens, so the
    // connection is refused at once and no timeout has to run out.
    w.settings(w.serverKeys(FtpServer::closedPort()));
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    const QByteArray before = Fixture::readFile(file);
    if (upload) {
        const ftpunit::TransferResult result = ftpunit::SendFilFTP(file);
        QCOMPARE(w.log(),
                 QStringList({QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + file,
                              QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker tester"),
                              QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til")}));
        // An upload that cannot connect gives 502 and a download 501, with different log texts. A
        // caller that tests the number has to know which way it was going.
        QCOMPARE(result.error, 502);
    } else {
        // A file of that name from before: no download began, so it is not this run's to remove.
        const QString tmp = w.local(QStringLiteral("TOVALDIR.tmp"));
        w.writeFile(tmp, "mine");
        const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);
        QCOMPARE(Fixture::readFile(tmp), QByteArray("mine"));
        QCOMPARE(w.log(),
                 QStringList(
                     {QStringLiteral("FTP: Starter ny sesjon for nedlasting av TOVALDIR.INI til ") + w.local() + u'/',
                      QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker tester"),
                      QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til 127.0.0.1 med "
                                     "brukernavn tester")}));
        QCOMPARE(result.error, 501);
        QCOMPARE(Fixture::readFile(file), before);
    }
    QVERIFY(!ftpunit::FTPform->isVisible());
}

// The server ends the session when asked for the size: 501, nothing fetched.
void TestTransfer::sizeRequestFailsAfterLogin()
{
    World w;
    QVERIFY(w.start({QStringLiteral("sizedrop"), {}, {}}));
    w.useServer();
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    const QByteArray before = Fixture::readFile(file);
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), "remote");

    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);

    QCOMPARE(
        w.log(),
        QStringList({QStringLiteral("FTP: Starter ny sesjon for nedlasting av TOVALDIR.INI til ") + w.local() + u'/',
                     QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker tester"),
                     QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til 127.0.0.1 med brukernavn "
                                    "tester")}));
    QCOMPARE(result.error, 501);
    // The login went through, yet the result is the same 501 as when no connection is made: the
    // number covers the whole stretch before the data. Single counts of USER and SIZE show that it
    // is not tried again.
    QCOMPARE(w.server.count(QStringLiteral("USER")), 1);
    QCOMPARE(w.server.count(QStringLiteral("SIZE")), 1);
    QCOMPARE(Fixture::readFile(file), before);
    QVERIFY(!QFile::exists(w.local(QStringLiteral("TOVALDIR.old"))));
    QCOMPARE(ftpunit::FTPform->Panels[1]->text(), QStringLiteral("Frakoblet"));
}

// clang-format off
void TestTransfer::downloadBrokenOff_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("server breaks off") << "retrbreak" << "feil nr. 500, overføringen ble avbrutt før hele filen kom";
    QTest::newRow("server stops sending") << "retrstall" << "feil nr. 500, tidsavbrudd: serveren svarer ikke";
    // 204800 is the 200 * 1024 bytes written below. The server ends the data as if it were
    // complete, so comparing the bytes received with the size asked for beforehand is what finds
    // the loss.
    QTest::newRow("server ends early, as if whole") << "retrshort" << "feil nr. 500, filen kom ikke hel fram (mottok 65536 av 204800 byte)";
}
// clang-format on

void TestTransfer::downloadBrokenOff()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    World w;
    QVERIFY(w.start({fault, {}, {}}));
    w.useServer();
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    const QByteArray before = Fixture::readFile(file);
    w.writeFile(w.onServer(QStringLiteral("TOVALDIR.INI")), randomBytes(200 * 1024));

    // A form of its own, so that its client can be given short timeouts. The stalling row would
    // otherwise wait for the normal limit, and the setting goes away with the form.
    TFTPform form;
    form.IdFTP1.setStallTimeoutS(2);
    const ftpunit::TransferResult result = form.HentFil(file);

    const QString tmp = w.local(QStringLiteral("TOVALDIR.tmp"));
    QStringList expected = downloadLines(file, QStringLiteral("TOVALDIR.INI"), 200 * 1024);
    expected.insert(4,
                    QStringLiteral("FTP: Feil nr. 500, kan ikke laste ned filen ") + file
                        + QStringLiteral(". Sjekk at filen ikke er i bruk."));
    // Unlike a refused temporary name, this file was made by the download, so it is removed and
    // the log says so.
    expected << QStringLiteral("FTP: slettet midlertidig fil: ") + tmp;
    QCOMPARE(w.log(), expected);
    QCOMPARE(result.error, 500);
    QCOMPARE(Fixture::readFile(file), before);
    QVERIFY(!QFile::exists(w.local(QStringLiteral("TOVALDIR.old"))));
    // The partial temporary file is gone: it never replaces anything, nor fills the disk.
    QVERIFY(!QFile::exists(tmp));
    QCOMPARE(result.reason, reason);
}

// Only a regular file is sent: anything else in its place (a FIFO would
// hold the program for ever, a device would be read without end) counts as a
// file that cannot be opened, and no session begins.
// clang-format off
void TestTransfer::emptyOrMissingLocalFile_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing local file") << "missing" << "filen eller mappen finnes ikke";
    QTest::newRow("empty local file") << "empty" << "";
    QTest::newRow("FIFO") << "fifo" << "det er ikke en vanlig fil";
    QTest::newRow("device") << "device" << "det er ikke en vanlig fil";
    QTest::newRow("link to a device") << "link to device" << "det er ikke en vanlig fil";
    QTest::newRow("socket") << "socket" << "det er ikke en vanlig fil";
    QTest::newRow("folder") << "folder" << "er en mappe";
}
// clang-format on

void TestTransfer::emptyOrMissingLocalFile()
{
    QFETCH(QString, standing);
    QFETCH(QString, reason);
    World w;
    QVERIFY(w.start());
    w.useServer();
    const QString file = w.local(QStringLiteral("BRUKER.INI"));
    // True in the empty row alone. The special files exist too but are refused like a missing
    // file, so they share the other branch below.
    const bool exists = standing == QLatin1String("empty");
    if (exists) {
        w.writeFile(file, {});
    } else if (standing != QLatin1String("missing")) {
        QString why;
        // Some kinds, such as a device, may not be possible to make with the rights the test has.
        // The row is then skipped with the reason instead of failing.
        if (!testsupport::MakeSpecialFile(file, standing, &why))
            QSKIP(qPrintable(why));
    }
    const ftpunit::TransferResult result = ftpunit::SendFilFTP(file);
    if (exists) {
        QCOMPARE(w.log(), uploadLines(file));
        // An empty file is still a file: it is sent and arrives with size 0, unlike a fetch, where
        // an empty file from the server is turned down.
        QVERIFY(QFile::exists(w.onServer(QStringLiteral("BRUKER.INI"))));
        QCOMPARE(QFileInfo(w.onServer(QStringLiteral("BRUKER.INI"))).size(), 0);
        QCOMPARE(ftpunit::FTPform->ProgressBar1->maximum(), 0);
    } else {
        QCOMPARE(w.log(),
                 QStringList({QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + file,
                              QStringLiteral("FTP: Kan ikke finne filstørrelse, avbryter.")}));
        // The local file is looked at before the network, so the server does not even see a
        // connection.
        QCOMPARE(w.server.count(QStringLiteral("CONNECT")), 0);
        QVERIFY(!QFileInfo::exists(w.onServer(QStringLiteral("BRUKER.INI"))));
        QVERIFY(!result.done);
        QCOMPARE(result.reason, reason);
    }
    QVERIFY(!ftpunit::FTPform->isVisible());
}

// An upload that fails itself still ends its session and closes its window;
// the error then reaches the caller's guard.
void TestTransfer::failedUploadClosesAndRaises()
{
    World w;
    QVERIFY(w.start());
    w.useServer("folder=no/such/folder\r\n");
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    bool raised = false;
    try {
        ftpunit::SendFilFTP(file);
    } catch (const platform::Error&) {
        raised = true;
    }
    QVERIFY(raised);
    // The log is the same as for an upload that works, disconnect lines included. The failure
    // shows in the exception and not in the log.
    QCOMPARE(w.log(), uploadLines(file));
    QVERIFY(!ftpunit::FTPform->isVisible());
    // The server notes commands in its own time, so the QUIT may arrive a little after the call
    // has returned. QTRY_COMPARE waits for it.
    QTRY_COMPARE(w.server.count(QStringLiteral("QUIT")), 1);

    // Guarded catches the error and turns it into a message box text, which World collects in
    // messages. This is the way the user gets to see it.
    platform::Guarded([&] { ftpunit::SendFilFTP(file); });
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages[0].startsWith(QStringLiteral("FEIL|")));
    QVERIFY(w.messages[0].contains(QStringLiteral("no/such/folder/TOVALDIR.INI")));
    // The reason in Norwegian, from the result and the server's reply, not libcurl's English text.
    QVERIFY2(w.messages[0].endsWith(QStringLiteral(": serveren tok ikke imot filen")), qPrintable(w.messages[0]));
}

// A server that takes only active data connections: each transfer is tried
// in passive mode, then made again in active mode, and the log says so once.
// clang-format off
void TestTransfer::activeModeWhenPassiveIsRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("passive refused (502)") << "nopassive";
    // A server that does not know the command answers 500 where others answer 502; both must lead
    // to the second try.
    QTest::newRow("passive unknown to the server (500)") << "nopassive500";
}
// clang-format on

void TestTransfer::activeModeWhenPassiveIsRefused()
{
    QFETCH(QString, fault);
    World w;
    QVERIFY(w.start({fault, {}, {}}));
    w.useServer();
    const QString file = w.local(QStringLiteral("Big.dat"));
    const QByteArray sent = randomBytes(300 * 1024 + 176);
    w.writeFile(file, sent);

    ftpunit::TransferResult result = ftpunit::SendFilFTP(file);
    QCOMPARE(result.error, 0);
    QVERIFY(result.done);
    QCOMPARE(Fixture::readFile(w.onServer(QStringLiteral("Big.dat"))), sent);

    const QByteArray fetched = randomBytes(200 * 1024);
    w.writeFile(w.onServer(QStringLiteral("Big.dat")), fetched);
    result = ftpunit::HentFilFTP(file);
    QCOMPARE(result.error, 0);
    QVERIFY(result.done);
    QCOMPARE(Fixture::readFile(file), fetched);
    QCOMPARE(Fixture::readFile(w.local(QStringLiteral("Big.old"))), sent);

    const QString active = QStringLiteral("FTP: serveren tar ikke imot passiv modus; prøver igjen i aktiv modus");
    // Two transfers, two lines: passive mode is tried anew for the second one, and what the first
    // found out is not remembered.
    QCOMPARE(w.log().count(active), 2);
    QCOMPARE(w.server.count(QStringLiteral("PORT")) + w.server.count(QStringLiteral("EPRT")), 2);
    // Passive mode is refused before STOR or RETR is sent, so the second try is the first to send
    // it and the file is not transferred twice.
    QCOMPARE(w.server.count(QStringLiteral("STOR")), 1);
    QCOMPARE(w.server.count(QStringLiteral("RETR")), 1);
}

// FTPS is passive only (active FTPS hangs in this libcurl): a TLS server
// that refuses passive mode fails the transfer, with no try in active mode.
void TestTransfer::ftpsNeverTurnsToActiveMode()
{
    World w;
    QVERIFY(w.start({QStringLiteral("nopassive"), cert_, key_}));
    w.useServer("ssl=1\r\ncafile=" + QFile::encodeName(cert_) + "\r\n");
    const QString file = w.local(QStringLiteral("Data.bin"));
    w.writeFile(file, randomBytes(1024));
    TFTPform form;
    // Limits of 5 seconds make a hanging session end the test with a failure instead of holding up
    // the whole run.
    form.IdFTP1.setStallTimeoutS(5);
    form.IdFTP1.setResponseTimeoutS(5);
    bool raised = false;
    bool done = false;
    try {
        // If SendFil raises, the assignment does not happen and done keeps its false.
        done = form.SendFil(file).done;
    } catch (const platform::Error&) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(!done);
    QCOMPARE(w.server.count(QStringLiteral("PORT")) + w.server.count(QStringLiteral("EPRT")), 0);
    QVERIFY(!w.log().contains(QStringLiteral("FTP: serveren tar ikke imot passiv modus; prøver igjen i aktiv modus")));
    QVERIFY(!QFile::exists(w.onServer(QStringLiteral("Data.bin"))));
}

void TestTransfer::serverThatNeverGreets()
{
    World w;
    QVERIFY(w.start({QStringLiteral("nogreet"), {}, {}}));
    w.useServer();
    const QString file = w.local(QStringLiteral("TOVALDIR.INI"));
    TFTPform form;
    // The connection itself succeeds, as the count of 1 below shows, and it is the greeting that
    // does not come. The limit for connecting therefore has to cover the wait for the greeting
    // too.
    form.IdFTP1.setConnectTimeoutMs(1500);
    form.SendFil(file);
    QCOMPARE(w.log().last(), QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til"));
    QCOMPARE(w.server.count(QStringLiteral("CONNECT")), 1);
    QVERIFY(!form.isVisible());
}

// clang-format off
void TestTransfer::tls_data()
{
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<bool>("withCa");
    QTest::addColumn<bool>("works");
    QTest::newRow("TLS server, its certificate trusted") << true << true << true;
    // No cafile key is written in this row, so a certificate made for the test has nothing to
    // vouch for it and the session must be given up.
    QTest::newRow("TLS server, certificate not trusted") << true << false << false;
    QTest::newRow("server without TLS") << false << true << false;
}
// clang-format on

void TestTransfer::tls()
{
    QFETCH(bool, tlsServer);
    QFETCH(bool, withCa);
    QFETCH(bool, works);
    World w;
    QVERIFY(w.start(tlsServer ? FtpServer::Options{{}, cert_, key_} : FtpServer::Options{}));
    // The server's own certificate doubles as the CA file, which works because nothing else is
    // needed to vouch for it.
    w.useServer("ssl=1\r\n" + (withCa ? "cafile=" + QFile::encodeName(cert_) + "\r\n" : QByteArray()));
    const QString file = w.local(QStringLiteral("Data.bin"));
    const QByteArray data = randomBytes(300 * 1024);
    w.writeFile(file, data);

    ftpunit::SendFilFTP(file);
    if (!works) {
        QCOMPARE(w.log().last(), QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til"));
        QVERIFY(!QFile::exists(w.onServer(QStringLiteral("Data.bin"))));
        // Nothing in the clear: the session ends before the login.
        QVERIFY(w.server.count(QStringLiteral("AUTH")) >= 1);
        // AUTH comes before the login, so a session that cannot get TLS ends with neither user
        // name nor password sent. Going on without TLS would show as a USER here.
        QCOMPARE(w.server.count(QStringLiteral("USER")), 0);
        QCOMPARE(w.server.count(QStringLiteral("PASS")), 0);
        return;
    }
    QCOMPARE(w.log(), uploadLines(file));
    QCOMPARE(Fixture::readFile(w.onServer(QStringLiteral("Data.bin"))), data);

    const QByteArray fetched = randomBytes(200 * 1024);
    w.writeFile(w.onServer(QStringLiteral("Data.bin")), fetched);
    const ftpunit::TransferResult result = ftpunit::HentFilFTP(file);
    QCOMPARE(Fixture::readFile(file), fetched);
    QCOMPARE(result.error, 0);

    const QStringList commands = w.server.commands();
    QCOMPARE(commands.first(), QStringLiteral("CONNECT"));
    QCOMPARE(commands.at(1), QStringLiteral("AUTH TLS"));
    // Once for the upload and once for the fetch. PROT P asks for encrypted data connections; with
    // PROT C the file itself would go in the clear.
    QCOMPARE(w.server.count(QStringLiteral("PROT P")), 2);
    QCOMPARE(w.server.count(QStringLiteral("PROT C")), 0);
}

// clang-format off
void TestTransfer::realNamesReachTheServer_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << "Mitt oppsett.ini";
    QTest::newRow("hash") << "nr#1.ini";
    // Names go into a URL, where these characters have a meaning. Without escaping, %25 would
    // arrive as a plain %, # would cut off the rest, and ;type=a would be read as the transfer
    // type.
    QTest::newRow("percent") << "100%25.ini";
    QTest::newRow("question mark and semicolon") << "a?b;type=a.ini";
    QTest::newRow("code page 1252") << "Bjørn Ærø €.INI";
}
// clang-format on

void TestTransfer::realNamesReachTheServer()
{
    QFETCH(QString, name);
    World w;
    QVERIFY(w.start());
    QDir().mkpath(w.serverRoot() + QStringLiteral("/mappe med blank"));
    w.useServer("folder=mappe med blank\r\n");
    const QString file = w.local(name);
    w.writeFile(file, "innhold");

    const ftpunit::TransferResult result = ftpunit::SendFilFTP(file);
    QCOMPARE(result.error, 0);
    // The name on the server's disk is the name in code page 1252, byte for byte.
    const QByteArray onDisk = QFile::encodeName(w.serverRoot()) + "/mappe med blank/" + platform::cp1252::encode(name);
    struct stat st;
    QVERIFY2(::stat(onDisk.constData(), &st) == 0, onDisk.constData());
    QCOMPARE(qint64(st.st_size), 7);

    // The local file goes first, so that the content read below can only have come from the
    // server.
    QFile::remove(file);
    ftpunit::HentFilFTP(file);
    QCOMPARE(Fixture::readFile(file), QByteArray("innhold"));
    QVERIFY(w.log().contains(QStringLiteral("FTP: Tilkoblet, henter filen mappe med blank/") + name));
    ::unlink(onDisk.constData()); // a name that is no UTF-8 would outlive the temporary folder
}

// clang-format off
void TestTransfer::controlCharactersAreRefused_data()
{
    QTest::addColumn<QByteArray>("keys");   // besides server and port
    QTest::addColumn<QString>("name");
    const QByteArray login = "username=tester\r\npassword=zigpqjrpo2\r\n";
    // A stored form whose first character is code 11 (14) unscrambles to LF (CR).
    QTest::newRow("password with LF") << QByteArray("username=tester\r\npassword=z\x0b" "DELE x2\r\n") << "TOVALDIR.INI";
    // Place 1 is lowered by 1, so 14 becomes 13 and 11 becomes 10. The literals are split after
    // the escape because the next character, D above and 2 here, is a hex digit and would be taken
    // into it.
    QTest::newRow("password with CR") << QByteArray("username=tester\r\npassword=z\x0e" "2\r\n") << "TOVALDIR.INI";
    QTest::newRow("user with a control character") << QByteArray("username=tester\x01x\r\npassword=zigpqjrpo2\r\n")
                                                     << "TOVALDIR.INI";
    // On the control connection a line feed ends a command, so the rest of this name would reach
    // the server as a DELE command of its own.
    QTest::newRow("file name with LF") << login << "a\nDELE TOVALDIR.INI";
    QTest::newRow("file name with CR") << login << "a\rb.ini";
}
// clang-format on

void TestTransfer::controlCharactersAreRefused()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, name);
    World w;
    QVERIFY(w.start());
    // The keys of the row bring their own login, so the section is written here in full instead of
    // through useServer.
    w.settings("server=127.0.0.1\r\nport=" + QByteArray::number(w.server.port()) + "\r\n" + keys);
    const QString file = w.local(name);
    w.writeFile(file, "x");
    ftpunit::SendFilFTP(file);
    QCOMPARE(w.log().last(), QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til"));
    ftpunit::HentFilFTP(file);
    QVERIFY(w.log().last().startsWith(QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til 127.0.0.1")));
    // The log reads as if the connection had failed, but the server is listening and saw no
    // connection: the text is refused before anything is sent.
    QCOMPARE(w.server.count(QStringLiteral("CONNECT")), 0);
}

// The window is repainted and pending events run while the transfer blocks.
void TestTransfer::windowStaysCurrentDuringATransfer()
{
    World w;
    QVERIFY(w.start({QStringLiteral("slow"), {}, {}}));
    w.useServer();
    const QString file = w.local(QStringLiteral("Data.bin"));
    const QByteArray data = randomBytes(640 * 1024);
    w.writeFile(w.onServer(QStringLiteral("Data.bin")), data);

    QStringList states;
    QList<int> positions;
    QTimer probe;
    probe.setInterval(100);
    connect(&probe, &QTimer::timeout, [&] {
        // The timer may fire before the window is made or shown. Just what is seen while it is
        // visible is counted.
        if (ftpunit::FTPform && ftpunit::FTPform->isVisible()) {
            states << ftpunit::FTPform->Panels[1]->text();
            positions << ftpunit::FTPform->ProgressBar1->value();
        }
    });
    probe.start();
    ftpunit::HentFilFTP(file);
    probe.stop();

    QCOMPARE(Fixture::readFile(file), data);
    // Ticks come 100 ms apart and only when events are run. Three or more in the data phase show
    // that the transfer lets them run repeatedly, not just at its start and end.
    QVERIFY2(states.count(QStringLiteral("Laster ned data")) >= 3, qPrintable(states.join(u',')));
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    // At least one reading has to lie strictly between 0 and the size; a bar that jumps from empty
    // to full would pass the sorted check alone.
    QVERIFY(std::any_of(positions.begin(), positions.end(), [&](int p) { return p > 0 && p < data.size(); }));
}

void TestTransfer::windowOpensAtItsDesignedPlace()
{
    World w;
    QVERIFY(w.start());
    w.useServer();
    TFTPform form;
    // Stays empty if the signal does not come or the window is not visible by then, so the check
    // further down tells that case from a wrong position.
    std::optional<QPoint> shownAt;
    // The window is open just while the transfer runs, so its place has to be read from inside
    // SendFil, and the connected signal is a moment when it should be showing.
    connect(&form.IdFTP1, &platform::FtpClient::connected, [&] {
        if (form.isVisible())
            shownAt = form.frameGeometry().topLeft();
    });
    const ftpunit::TransferResult result = form.SendFil(w.ini);
    QCOMPARE(result.error, 0);
    QVERIFY(shownAt);
    QCOMPARE(*shownAt, QPoint(408, 424));
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"

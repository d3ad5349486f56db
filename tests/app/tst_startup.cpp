// Start-up: the command line, the stages in their order, and the real program.

#include "setup/setupdialog.h"
#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/notice.h"
#include "platform/gui/printers.h"
#include "platform/core/program.h"
#include "platform/core/sharedfile.h"
#include "app/startup.h"
#include "support/environment.h"
#include "support/filewrites.h"
#include "support/fixture.h"
#include "support/users.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>

using testsupport::Fixture;
using testsupport::ScopedEnv;
using testsupport::ScopedRegistry;

namespace {
const QString kLogin = QStringLiteral("LOGIN: kari  node: KONTOR-3.firma.no IP:10.0.0.7");
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Every start-up here sees the same machine and the same logon user.
    void init()
    {
        platform::SetProgramFilePath(QStringLiteral("/opt/tovaldir/bin/oppsett"));
        registry_.emplace();
        (*registry_)
            ->SetString(QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName"),
                        QStringLiteral("ComputerName"), QStringLiteral("KONTOR-3"));
        const QString tcpip = QStringLiteral("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
        (*registry_)->SetString(tcpip, QStringLiteral("Domain"), QStringLiteral("firma.no"));
        (*registry_)
            ->SetString(tcpip + QStringLiteral("\\Interfaces\\{1}"), QStringLiteral("IPAddress"),
                        QStringLiteral("10.0.0.7"));
        username_.emplace("USERNAME", QStringLiteral("kari"));
    }
    void cleanup()
    {
        platform::SetProgramFilePath({});
        username_.reset();
        registry_.reset();
    }

    void commandLine_data();
    void commandLine();
    void settingsFileInTheWorkingDirectoryWins();
    void settingsFileInTheMakerFolder();
    void everyStartWritesTheSettingsFile();
    void theProgramsSavesKeepVersions();
    void oneWriteForTheStartAndEachLoad();
    void switches_data();
    void switches();
    void clearLogOnStartup_data();
    void clearLogOnStartup();
    void installationTreeStage_data();
    void installationTreeStage();
    void temporaryFileCleanupStage_data();
    void temporaryFileCleanupStage();
    void noticesReachTheWindows();
    void userLines_data();
    void userLines();
    void shutdownWritesAndLogs();
    void readOnlySettingsFile_data();
    void readOnlySettingsFile();
    void readOnlyLogFolder();
    void settingsRemovedDuringTheRun_data();
    void settingsRemovedDuringTheRun();
    void textFileThatCannotBeWrittenDuringTheRun_data();
    void textFileThatCannotBeWrittenDuringTheRun();
    void interruptedSaveAtStart_data();
    void interruptedSaveAtStart();
    void specialFiles_data();
    void specialFiles();
    void danglingLinkInTheWorkingDirectory();
    void cancelDoesNotWaitForALockHeldElsewhere_data();
    void cancelDoesNotWaitForALockHeldElsewhere();
    void realProgramAsAnotherUser_data();
    void realProgramAsAnotherUser();
    void realProgramStarts();
    void realProgramWithASpecialTextFile_data();
    void realProgramWithASpecialTextFile();
    void codePageFoldersFromStartToShutdown();
    void noFolderAtAllStopsTheStart_data();
    void noFolderAtAllStopsTheStart();
    void realProgramKeepsItsLinesAndFolders_data();
    void realProgramKeepsItsLinesAndFolders();

private:
    std::optional<ScopedRegistry> registry_;
    std::optional<ScopedEnv> username_;
};

// clang-format off
void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("install");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("user");
    QTest::newRow("nothing") << QStringList() << false << false << "" << "";
    QTest::newRow("debug") << QStringList{"--debug"} << true << false << "" << "";
    QTest::newRow("other letter case is ignored") << QStringList{"--DEBUG", "-Install", "-IP", "x"} << false << false << "" << "";
    QTest::newRow("install") << QStringList{"-install"} << false << true << "" << "";
    QTest::newRow("ip and user") << QStringList{"-ip", "10.1.2.3", "--user", "kari"} << false << false << "10.1.2.3" << "kari";
    QTest::newRow("ip last is empty") << QStringList{"--user", "ola", "-ip"} << false << false << "" << "ola";
    QTest::newRow("user last is empty") << QStringList{"--user"} << false << false << "" << "";
    QTest::newRow("ip cut to 15") << QStringList{"-ip", "123.123.123.123.9"} << false << false << "123.123.123.123" << "";
    QTest::newRow("user cut to 63") << QStringList{"--user", QString(70, u'u')} << false << false << "" << QString(63, u'u');
    QTest::newRow("a value that spells an option acts as it")
        << QStringList{"--user", "--debug"} << true << false << "" << "--debug";
    QTest::newRow("value of ip is compared too") << QStringList{"-ip", "--user", "per"} << false << false << "--user" << "per";
    QTest::newRow("last occurrence wins") << QStringList{"--user", "a", "--user", "b"} << false << false << "" << "b";
    QTest::newRow("others ignored") << QStringList{"foo", "-debug", "debug"} << false << false << "" << "";
}
// clang-format on

void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, debug);
    QFETCH(bool, install);
    QFETCH(QString, ip);
    QFETCH(QString, user);
    Fixture fx;
    const app::CommandLine cl = app::RunStartup(args);
    QCOMPARE(cl.debug, debug);
    QCOMPARE(cl.install, install);
    QCOMPARE(hs_reg::IpOption(), ip);
    QCOMPARE(hs_reg::UserOption(), user);
    // --debug and -install leave the verbose switch on after stage 7.
    QCOMPARE(textfil::VerboseSwitch(), debug || install);
    QVERIFY(!textfil::LogSwitch());
}

void TestStartup::settingsFileInTheWorkingDirectoryWins()
{
    Fixture fx;
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"), "[STANDARD]\r\nhere=work\r\n");
    fx.writeFile(fx.maker() + QStringLiteral("etc/TOVALDIR.INI"), "[STANDARD]\r\nhere=maker\r\n");
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree, which would reset "etc"
    app::RunStartup({});
    QCOMPARE(hs_reg::SettingsPath(), fx.work() + QStringLiteral("/TOVALDIR.INI"));
    QCOMPARE(hs_reg::SettingsFolder(), fx.work() + u'/');
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("here")), QStringLiteral("work"));
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("etc_folder")), fx.work() + u'/');
}

void TestStartup::settingsFileInTheMakerFolder()
{
    Fixture fx;
    app::RunStartup({});
    QCOMPARE(hs_reg::SettingsPath(), fx.maker() + QStringLiteral("etc/TOVALDIR.INI"));
    QCOMPARE(hs_reg::SettingsFolder(), fx.maker() + QStringLiteral("etc/"));
    QVERIFY(QFileInfo(fx.maker() + QStringLiteral("etc")).isDir());
}

void TestStartup::everyStartWritesTheSettingsFile()
{
    Fixture fx;
    const QString ini = fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    const QByteArray before("; mine\r\n[STANDARD]\r\nFirma_Navn=Dravelund AS\r\n");
    fx.writeFile(ini, before);
    app::RunStartup({});
    const QByteArray after = Fixture::readFile(ini);
    QVERIFY(after.startsWith(before));
    QVERIFY(after.contains("\r\n[FOLDERS]\r\netc_folder=" + QFile::encodeName(fx.maker()) + "etc/\r\n"));
    QVERIFY(after.contains("log_folder=" + QFile::encodeName(fx.maker()) + "log/\r\n"));
    QVERIFY(QFileInfo(fx.maker() + QStringLiteral("log")).isDir());
}

// From the start on, every save of the program that changes the settings
// file keeps what it replaces, tagged "dialog": the start's own write of the
// folder keys, and shutdown.
void TestStartup::theProgramsSavesKeepVersions()
{
    Fixture fx;
    const QString ini = fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    const QByteArray before("; mine\r\n[STANDARD]\r\nFirma_Navn=Dravelund AS\r\n");
    fx.writeFile(ini, before);
    app::RunStartup({});
    const QByteArray started = Fixture::readFile(ini);
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Dravelund og sønn AS"));
    app::Shutdown();
    QStringList kept;
    for (const platform::Version& v : hs_reg::VersionsOf(ini)) {
        kept << v.who;
        QCOMPARE(hs_reg::ReadVersion(v), kept.size() == 1 ? started : before);
    }
    QCOMPARE(kept, (QStringList{QStringLiteral("dialog"), QStringLiteral("dialog")}));
    QVERIFY(QFileInfo(fx.maker() + QStringLiteral("backup/oppsett")).isDir());
}

// However many folders the stages and the dialog's load resolve, the start
// writes the settings file once and each load at most once, and what they
// leave is what a write per resolution would leave.
void TestStartup::oneWriteForTheStartAndEachLoad()
{
    platform::SetPrinterListHook([] { return QStringList{QStringLiteral("Lister")}; });
    const auto noPrinters = qScopeGuard([] { platform::SetPrinterListHook({}); });
    Fixture fx;
    const QString etc = fx.maker() + QStringLiteral("etc");
    const QString ini = etc + QStringLiteral("/TOVALDIR.INI");
    QByteArray content(
        "; mine\r\n[STANDARD]\r\nLogToFile=1\r\nDeleteTemporaryFiles=1\r\nArbeid_ArbeidstidStart=07:30\r\n");
    for (int i = 0; i < 200; ++i)
        content += "Varer_databaseTekst_" + QByteArray::number(i) + "=tekst " + QByteArray::number(i) + "\r\n";
    fx.writeFile(ini, content);
    testsupport::FileWrites writes(etc, QStringLiteral("TOVALDIR.INI"));
    QVERIFY(writes.watching());
    writes.take();

    // A first start: the installation tree runs, the cleanup too.
    for (const bool first : {true, false}) {
        app::RunStartup({});
        QCOMPARE(writes.take(), 1);
        const QByteArray started = Fixture::readFile(ini);
        QVERIFY(started.startsWith(content));
        for (const char* name : {"etc", "bin", "data", "tmp", "log"})
            QVERIFY2(started.contains(QByteArray("\r\n") + name + "_folder="), name);
        {
            TOppsettDialog dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The first load stores the dialog's folders (one of them is not
            // in the tree); a later one finds them stored.
            QCOMPARE(writes.take(), first ? 1 : 0);
            QVERIFY(Fixture::readFile(ini).contains("\r\nintranett_folder=" + QFile::encodeName(fx.maker())
                                                    + "intranett/\r\n"));
            dialog.BitBtn3Click(); // "Hent": the load again
            QCOMPARE(writes.take(), 0);
            dialog.done(0);
        }
        app::Shutdown();
        QCOMPARE(writes.take(), 1);
        testsupport::ResetProgramState();
    }
    QCOMPARE(fx.messages, QStringList());
}

// clang-format off
void TestStartup::switches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("verbose");
    QTest::newRow("nothing") << QStringList() << QByteArray() << false << false;
    QTest::newRow("small letters switch the log on")
        << QStringList() << QByteArray("[standard]\r\nlogtofile=1\r\n") << true << false;
    QTest::newRow("debug without LogToFile logs nothing") << QStringList{"--debug"} << QByteArray() << false << true;
    QTest::newRow("verbose needs the log")
        << QStringList() << QByteArray("[STANDARD]\r\nVerboseLogging=1\r\nLogToFile=0\r\n") << false << false;
    QTest::newRow("verbose with the log")
        << QStringList() << QByteArray("[STANDARD]\r\nVerboseLogging=1\r\nLogToFile=1\r\n") << true << true;
    QTest::newRow("debug keeps verbose on")
        << QStringList{"--debug"} << QByteArray("[STANDARD]\r\nLogToFile=1\r\n") << true << true;
}
// clang-format on

void TestStartup::switches()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    QFETCH(bool, log);
    QFETCH(bool, verbose);
    Fixture fx;
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"), settings);
    app::RunStartup(args);
    QCOMPARE(textfil::LogSwitch(), log);
    QCOMPARE(textfil::VerboseSwitch(), verbose);
    const QString logFile = fx.maker() + QStringLiteral("log/oppsett.log");
    QCOMPARE(textfil::LogFile(), logFile);
    if (log) {
        QStringList expected{QStringLiteral("START: /opt/tovaldir/bin/oppsett"),
                             QStringLiteral("INIFIL: ") + fx.work() + QStringLiteral("/TOVALDIR.INI"),
                             QStringLiteral("BRUKER: KARI")};
        if (verbose)
            expected << kLogin;
        QCOMPARE(Fixture::logMessages(logFile), expected);
    } else {
        QVERIFY(!QFile::exists(logFile));
    }
    QVERIFY(fx.messages.isEmpty());
}

// clang-format off
void TestStartup::clearLogOnStartup_data()
{
    QTest::addColumn<bool>("logOn");
    QTest::newRow("log on") << true;
    QTest::newRow("log off") << false;
}
// clang-format on

void TestStartup::clearLogOnStartup()
{
    QFETCH(bool, logOn);
    Fixture fx;
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"),
                 QByteArray("[STANDARD]\r\nClearLogFileOnStartup=1\r\nLogToFile=") + (logOn ? "1" : "0") + "\r\n");
    const QString logFile = fx.maker() + QStringLiteral("log/oppsett.log");
    fx.writeFile(logFile, "old\r\nlines\r\n");
    app::RunStartup({});
    QStringList expected{QStringLiteral("LOGGFIL TØMT (TextFile.ClearLog).")};
    if (logOn)
        expected << QStringLiteral("START: /opt/tovaldir/bin/oppsett")
                 << QStringLiteral("INIFIL: ") + fx.work() + QStringLiteral("/TOVALDIR.INI")
                 << QStringLiteral("BRUKER: KARI");
    QCOMPARE(Fixture::logMessages(logFile), expected);
}

// clang-format off
void TestStartup::installationTreeStage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("dataFolder");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("errors");   // one per folder that was there already
    QTest::newRow("no data folder") << QStringList() << false << true << 0;
    QTest::newRow("data folder") << QStringList() << true << false << 0;
    QTest::newRow("-install with a data folder") << QStringList{"-install"} << true << true << 1;
    QTest::newRow("-install without a data folder runs once") << QStringList{"-install"} << false << true << 0;
}
// clang-format on

void TestStartup::installationTreeStage()
{
    QFETCH(QStringList, args);
    QFETCH(bool, dataFolder);
    QFETCH(bool, runs);
    QFETCH(int, errors);
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\n");
    if (dataFolder)
        QDir().mkpath(fx.maker() + QStringLiteral("data"));
    app::RunStartup(args);
    QCOMPARE(QFileInfo(fx.maker() + QStringLiteral("maler/mb4")).isDir(), runs);
    // -install keeps the log on until stage 7, so a second run would count
    // 24 more errors for the folders made by the first.
    QCOMPARE(textfil::ErrorCount(), errors);
    const QByteArray disk = Fixture::readFile(ini);
    QCOMPARE(disk.contains("bin_folder=/opt/tovaldir/bin/\r\n"), runs);
    QCOMPARE(disk.contains("doc_folder=/opt/tovaldir/doc/\r\n"), runs);
    QCOMPARE(disk.contains("maler\\mb4_folder=" + QFile::encodeName(fx.maker()) + "maler/mb4/\r\n"), runs);
}

// clang-format off
void TestStartup::temporaryFileCleanupStage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("before");   // lines before "START: "; @M maker, @T TEMP
    QTest::addColumn<bool>("suiteCleared");
    QTest::addColumn<bool>("tempCleared");
    const QString suite = QStringLiteral("Sletter midlertidige filer opprettet av Tovaldir programmer");
    const QString windows = QStringLiteral("Sletter midlertidige filer i Windows");
    QTest::newRow("not asked for") << QStringList() << QByteArray("DeleteSystemTemporaryFiles=1\r\n") << QStringList()
                                   << false << false;
    QTest::newRow("the suite's files") << QStringList() << QByteArray("DeleteTemporaryFiles=1\r\n")
                                       << QStringList{suite} << true << false;
    QTest::newRow("and the system's")
        << QStringList() << QByteArray("DeleteTemporaryFiles=1\r\nDeleteSystemTemporaryFiles=1\r\n")
        << QStringList{suite, windows} << true << true;
    QTest::newRow("the log is emptied before the cleanup")
        << QStringList() << QByteArray("ClearLogFileOnStartup=1\r\nDeleteTemporaryFiles=1\r\n")
        << QStringList{"LOGGFIL TØMT (TextFile.ClearLog).", suite} << true << false;
    QTest::newRow("VerboseLogging comes too late for the cleanup")
        << QStringList() << QByteArray("DeleteTemporaryFiles=1\r\nVerboseLogging=1\r\n") << QStringList{suite} << true
        << false;
    QTest::newRow("--debug shows every deletion")
        << QStringList{"--debug"} << QByteArray("DeleteTemporaryFiles=1\r\n")
        << QStringList{suite, "Sletter mappen @Mtmp/", "Sletter @Mtmp/f"} << true << false;
}
// clang-format on

void TestStartup::temporaryFileCleanupStage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, before);
    QFETCH(bool, suiteCleared);
    QFETCH(bool, tempCleared);
    Fixture fx;
    const QString temp = fx.path("UserTemp");
    ScopedEnv env("TEMP", temp);
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"), "[STANDARD]\r\nLogToFile=1\r\n" + settings);
    QDir().mkpath(fx.maker() + QStringLiteral("data"));
    fx.writeFile(fx.maker() + QStringLiteral("tmp/f"), "x");
    fx.writeFile(temp + QStringLiteral("/f"), "x");

    app::RunStartup(args);

    QCOMPARE(!QFileInfo::exists(fx.maker() + QStringLiteral("tmp/f")), suiteCleared);
    QCOMPARE(!QFileInfo::exists(temp + QStringLiteral("/f")), tempCleared);
    QVERIFY(QFileInfo(fx.maker() + QStringLiteral("tmp")).isDir());
    QVERIFY(QFileInfo(temp).isDir());
    QVERIFY(!QApplication::overrideCursor()); // the hourglass is gone again
    for (QString& line : before)
        line.replace(QStringLiteral("@M"), fx.maker()).replace(QStringLiteral("@T"), temp + u'/');
    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    const qsizetype start = lines.indexOf(QStringLiteral("START: /opt/tovaldir/bin/oppsett"));
    QCOMPARE(lines.mid(0, start), before);
}

// clang-format off
void TestStartup::userLines_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("lines");   // after START and INIFIL
    QTest::newRow("user") << QStringList() << QByteArray() << QStringList{"BRUKER: KARI"};
    QTest::newRow("--user") << QStringList{"--user", "Åse"} << QByteArray() << QStringList{"BRUKER: ÅSE"};
    QTest::newRow("verbose: the login line with the logon user")
        << QStringList{"--user", "Åse"} << QByteArray("VerboseLogging=1\r\n") << QStringList{"BRUKER: ÅSE", kLogin};
    QTest::newRow("-ip") << QStringList{"--debug", "-ip", "192.168.77.1"} << QByteArray()
                         << QStringList{"BRUKER: KARI", "LOGIN: kari  node: KONTOR-3.firma.no IP:192.168.77.1"};
}
// clang-format on

void TestStartup::userLines()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, lines);
    Fixture fx;
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"), "[STANDARD]\r\nLogToFile=1\r\n" + settings);
    QDir().mkpath(fx.maker() + QStringLiteral("data"));
    app::RunStartup(args);
    QCOMPARE(Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log")).mid(2), lines);
}

void TestStartup::shutdownWritesAndLogs()
{
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\n");
    app::RunStartup({QStringLiteral("--debug")});
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Dravelund"));
    app::Shutdown();
    QVERIFY(Fixture::readFile(ini).contains("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Dravelund\r\n"));
    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    QCOMPARE(lines.mid(2),
             QStringList({QStringLiteral("BRUKER: KARI"), kLogin, QStringLiteral("Oppdaterer ") + ini,
                          QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 0 advarsler")}));
}

// ---- Faults: each run goes from start-up to the end of shutdown ----

// clang-format off
void TestStartup::readOnlySettingsFile_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("verbose") << true;
    QTest::newRow("quiet") << false;
}
// clang-format on

void TestStartup::readOnlySettingsFile()
{
    QFETCH(bool, verbose);
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    const QByteArray before("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Dravelund\r\n");
    fx.writeFile(ini, before);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(ini, readOnly);
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree

    app::RunStartup(verbose ? QStringList{QStringLiteral("--debug")} : QStringList());
    // The start's folder resolution skipped the file; the run's changes stay in memory.
    QCOMPARE(Fixture::readFile(ini), before);
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Endret"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("Firma_Navn")), QStringLiteral("Endret"));
    app::Shutdown();

    QVERIFY(!hs_reg::IniFileLoaded());
    QCOMPARE(Fixture::readFile(ini), before);
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    QCOMPARE(QFile::permissions(ini) & ownerGroupOther, QFileDevice::Permissions(readOnly));
    QStringList expected{QStringLiteral("START: /opt/tovaldir/bin/oppsett"), QStringLiteral("INIFIL: ") + ini,
                         QStringLiteral("BRUKER: KARI")};
    if (verbose)
        expected << kLogin
                 << QStringLiteral("ADVARSEL: ") + ini + QStringLiteral(" er skrivebeskyttet og vil ikke bli lagret.")
                 << QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 1 advarsler");
    QCOMPARE(Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log")), expected);
    QCOMPARE(fx.messages, QStringList());
}

void TestStartup::readOnlyLogFolder()
{
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\nClearLogFileOnStartup=1\r\n");
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    const QString logFolder = fx.maker() + QStringLiteral("log");
    // Root writes into any folder whatever its mode: a read-only mount stops
    // root too; anyone else is stopped by the mode.
    std::unique_ptr<testsupport::MountedTmpfs> mount;
    int code = EACCES;
    if (testsupport::RunningAsRoot()) {
        mount = std::make_unique<testsupport::MountedTmpfs>(logFolder, QStringLiteral("ro,size=16k"));
        if (!mount->mounted())
            QSKIP(qPrintable(QStringLiteral("no read-only tmpfs here (%1)").arg(mount->error())));
        code = EROFS;
    } else {
        QDir().mkpath(logFolder);
        QFile::setPermissions(logFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    app::RunStartup({QStringLiteral("--debug")});
    app::Shutdown();

    // Emptying the log shows its box; the six lines after it (START, INIFIL,
    // BRUKER, LOGIN, Oppdaterer, AVSLUTTER) fail the same way and add none,
    // and the run goes on to the end.
    const QString logFile = logFolder + QStringLiteral("/oppsett.log");
    QCOMPARE(fx.messages,
             QStringList{QStringLiteral("FEIL|Feil under oppretting av ny fil: %1  (%2)").arg(logFile).arg(code)});
    QVERIFY(!QFile::exists(logFile));
    QVERIFY(!hs_reg::IniFileLoaded());
    // The settings file was written as usual.
    QVERIFY(Fixture::readFile(ini).contains("\r\n[FOLDERS]\r\netc_folder="));
    if (!mount)
        QFile::setPermissions(logFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// clang-format off
void TestStartup::settingsRemovedDuringTheRun_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("settings folder removed") << true;
    QTest::newRow("settings file removed") << false;
}
// clang-format on

void TestStartup::settingsRemovedDuringTheRun()
{
    QFETCH(bool, wholeFolder);
    Fixture fx;
    const QString etc = fx.maker() + QStringLiteral("etc");
    const QString ini = etc + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\n");
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    app::RunStartup({QStringLiteral("--debug")});
    QCOMPARE(hs_reg::SettingsPath(), ini);
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Endret"));

    if (wholeFolder)
        QVERIFY(QDir(etc).removeRecursively());
    else
        QVERIFY(QFile::remove(ini));
    // A folder resolution during the run (the dialog's load does them) writes
    // the file on the side, and never ends the program.
    QCOMPARE(hs_reg::tovaldirpath(QStringLiteral("data")), fx.maker() + QStringLiteral("data/"));
    app::Shutdown();
    QVERIFY(!hs_reg::IniFileLoaded());

    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    if (wholeFolder) {
        // The run's changes are lost; the log says so, and the program ends.
        QVERIFY(!QFileInfo::exists(etc));
        QCOMPARE(lines.size(), 8);
        QVERIFY2(lines[4].startsWith(QStringLiteral("FEIL: Kan ikke lagre filen ") + ini + QStringLiteral(": ")),
                 qPrintable(lines[4]));
        QCOMPARE(lines.mid(5),
                 QStringList({QStringLiteral("INI-CRASH i HS_REG"), QStringLiteral("Oppdaterer ") + ini,
                              QStringLiteral("AVSLUTTER PROGRAM. 1 feilmeldinger og 0 advarsler")}));
    } else {
        // A file removed from its folder is written anew, with the run's changes.
        QVERIFY(Fixture::readFile(ini).startsWith("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Endret\r\n"));
        QCOMPARE(lines.mid(4),
                 QStringList({QStringLiteral("Oppdaterer ") + ini,
                              QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 0 advarsler")}));
    }
    QCOMPARE(fx.messages, QStringList());
}

// clang-format off
void TestStartup::textFileThatCannotBeWrittenDuringTheRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("folder");   // a folder in its place; else made read-only
    QTest::newRow("FIRMA.TXP made read-only") << "FIRMA.TXP" << false;
    QTest::newRow("a folder in place of FIRMA.TXL") << "FIRMA.TXL" << true;
}
// clang-format on

// A standard text file that stops being writable while the program runs: the
// save stops at it (the dialog's own tests show what it leaves in memory), and
// the program still ends as it should, with every file whole.
void TestStartup::textFileThatCannotBeWrittenDuringTheRun()
{
    QFETCH(QString, file);
    QFETCH(bool, folder);
    platform::SetPrinterListHook([] { return QStringList{QStringLiteral("Lister")}; });
    Fixture fx;
    const QString work = fx.work() + u'/';
    const QString ini = work + QStringLiteral("TOVALDIR.INI");
    fx.writeFile(ini,
                 "[STANDARD]\r\nLogToFile=1\r\nArbeid_ArbeidstidStart=07:30\r\nFirma_Navn=Gammel\r\n"
                 "Net_Alias=gammel\r\nDatabase_SistBrukt=gammel\r\n");
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    // The text files in the order the save writes them.
    const QStringList order{QStringLiteral("oppsett.TXT"), QStringLiteral("FIRMA.TXP"), QStringLiteral("FIRMA.TXV"),
                            QStringLiteral("FIRMA.TXB"), QStringLiteral("FIRMA.TXL")};
    for (const QString& name : order)
        fx.writeFile(work + name, "gammel " + name.toLatin1() + "\r\nlinje 2");

    app::RunStartup({QStringLiteral("--debug")});
    int result = -1;
    {
        TOppsettDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            // A check that fails here still ends the run (and the test fails on the result).
            const auto ended = qScopeGuard([&] {
                if (dialog.isVisible())
                    dialog.done(-1);
            });
            QCOMPARE(dialog.tekster()->ui->SdtTekst->toPlainText(), QStringLiteral("gammel FIRMA.TXV\nlinje 2"));
            dialog.firma()->ui->bNavn->setText(QStringLiteral("Ny"));
            dialog.databaser()->ui->Standard->setText(QStringLiteral("ny"));
            for (QPlainTextEdit* memo :
                 {dialog.tekster()->ui->Memo, dialog.tekster()->ui->StdTekst2, dialog.tekster()->ui->SdtTekst,
                  dialog.tekster()->ui->Bransjetekst, dialog.tekster()->ui->Leveringstekst})
                memo->setPlainText(QStringLiteral("ny tekst"));
            if (folder) {
                QVERIFY(QFile::remove(work + file));
                QVERIFY(QDir().mkdir(work + file));
            } else {
                QVERIFY(QFile::setPermissions(work + file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            }
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
            QVERIFY(dialog.isVisible()); // the save stopped: "O&k" does not close
            QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        });
        result = dialog.exec(); // as the main program runs it
    }
    app::Shutdown();

    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(fx.messages.size(), 1);
    QVERIFY2(
        fx.messages[0].startsWith(QStringLiteral("FEIL|Kan ikke lagre filen ") + work + file + QStringLiteral(": ")),
        qPrintable(fx.messages[0]));
    QVERIFY(!hs_reg::IniFileLoaded());
    // Shutdown wrote the settings file whole: the keys stored before the text
    // files, and not the database fields after them.
    platform::MemIniFile disk;
    QCOMPARE(disk.load(ini), platform::MemIniFile::LoadResult::Loaded);
    QCOMPARE(disk.readString(u"STANDARD", u"Firma_Navn"), QStringLiteral("Ny"));
    QCOMPARE(disk.readString(u"STANDARD", u"Database_SistBrukt"), QStringLiteral("gammel"));
    QVERIFY(disk.keyNames(u"STANDARD").contains(QStringLiteral("Varer_databaseTekst_24")));
    QVERIFY(!disk.keyNames(u"STANDARD").contains(QStringLiteral("MailAtFax")));
    // The text files before the failing one are new, the rest are as they were.
    const qsizetype failed = order.indexOf(file);
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString path = work + order[i];
        if (i < failed)
            QCOMPARE(Fixture::readFile(path), QByteArray("ny tekst"));
        else if (i == failed && folder)
            QVERIFY(QFileInfo(path).isDir());
        else
            QCOMPARE(Fixture::readFile(path), "gammel " + order[i].toLatin1() + "\r\nlinje 2");
    }
    // Nothing half-written is left beside them.
    QStringList expected = order;
    expected << QStringLiteral("TOVALDIR.INI");
    expected.sort();
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    QCOMPARE(lines.mid(lines.size() - 2),
             QStringList({QStringLiteral("Oppdaterer ") + ini,
                          QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 0 advarsler")}));
    platform::SetPrinterListHook({});
}

// clang-format off
void TestStartup::interruptedSaveAtStart_data()
{
    QTest::addColumn<QString>("since");   // what happened to the file after the cut
    QTest::addColumn<bool>("finished");   // the start puts the copy in
    QTest::addColumn<QString>("file");    // in the settings folder
    const QString ini = QStringLiteral("TOVALDIR.INI");
    QTest::newRow("cut halfway through the write") << "cut" << true << ini;
    QTest::newRow("cut before the write began") << "untouched" << true << ini;
    QTest::newRow("cut after the write, before the end was cut off") << "not cut off" << true << ini;
    QTest::newRow("another program wrote in place since") << "written in place" << false << ini;
    QTest::newRow("another program wrote as much in place since") << "same size in place" << false << ini;
    QTest::newRow("another program replaced the file since") << "replaced" << false << ini;
    QTest::newRow("the file was removed since") << "removed" << false << ini;
    // The standard text files are saved in place too where need be.
    QTest::newRow("a standard text file, cut halfway") << "cut" << true << "FIRMA.TXV";
}
// clang-format on

// A save in place that a kill cut short left its recovery copy and its note
// (what the file was when the save began, and its old content), as the save
// writes them. The next start puts the copy into the file only when the file
// is still as the cut save left it; else it keeps the copy where no save
// touches it and tells the user, also with the log off. Stray pieces of
// copies and notes that kills cut short are removed.
void TestStartup::interruptedSaveAtStart()
{
    QFETCH(QString, since);
    QFETCH(bool, finished);
    QFETCH(QString, file);
    Fixture fx;
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    const QString settings = fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    const QString ini = fx.maker() + QStringLiteral("etc/") + file; // the file cut
    const QByteArray old("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Gammelt navn\r\nGammel=gammel gammel\r\n");
    const QByteArray fresh("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Nytt navn\r\n");
    if (ini != settings)
        fx.writeFile(settings, "[STANDARD]\r\nLogToFile=1\r\n");
    fx.writeFile(ini, old);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &st) == 0);
    const QString copy = platform::RecoveryCopyPath(ini);
    QVERIFY(copy.startsWith(fx.path("xdg_state_home/Tovaldir/")));
    fx.writeFile(copy, fresh);
    fx.writeFile(copy + QStringLiteral(".sti"),
                 QFile::encodeName(ini) + '\n' + QByteArray::number(qulonglong(st.st_dev)) + '\n'
                     + QByteArray::number(qulonglong(st.st_ino)) + '\n' + QByteArray::number(qlonglong(st.st_size))
                     + '\n' + QByteArray::number(qlonglong(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) + '\n'
                     + old);
    // Pieces of a copy and of a note that kills cut short while they were written.
    fx.writeFile(copy + QStringLiteral(".a1B2c3"), fresh.left(10));
    fx.writeFile(copy + QStringLiteral(".sti.x9Y8z7"), "halv");
    QByteArray other; // what another program left in the file
    QThread::msleep(10);
    if (since == u"cut") {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(fresh.left(30)), 30);
    } else if (since == u"not cut off") {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(fresh), fresh.size());
    } else if (since == u"written in place") {
        other = "[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Gammelt navn\r\nGammel=endret i mellomtiden\r\n";
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(other), other.size());
    } else if (since == u"same size in place") {
        other = QByteArray(old).replace("gammel gammel", "endret endret");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(other), other.size());
    } else if (since == u"replaced") {
        other = "[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Et annet program\r\n";
        fx.writeFile(ini + QStringLiteral(".ny"), other);
        QVERIFY(QFile::remove(ini) && QFile::rename(ini + QStringLiteral(".ny"), ini));
    } else if (since == u"removed") {
        QVERIFY(QFile::remove(ini));
    }
    // The folder takes new files: a second name makes this run's saves go in place.
    if (!finished && since != u"removed")
        QVERIFY(QFile::link(ini, fx.path("andre-navn.ini")));

    app::RunStartup({QStringLiteral("--debug")});
    const QStringList left = QDir(fx.path("xdg_state_home/Tovaldir")).entryList(QDir::Files | QDir::Hidden);
    if (finished) {
        if (ini == settings)
            QCOMPARE(hs_reg::ReadIniString(QStringLiteral("Firma_Navn")), QStringLiteral("Nytt navn"));
        QCOMPARE(left, QStringList());
        QVERIFY(Fixture::readFile(ini).startsWith(fresh));
        QCOMPARE(fx.messages, QStringList());
        app::Shutdown();
        const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
        QCOMPARE(lines.filter(QStringLiteral("sikkerhetskopien")),
                 QStringList{QStringLiteral("Filen %1 er satt sammen igjen fra sikkerhetskopien %2: den forrige "
                                            "lagringen ble avbrutt.")
                                 .arg(ini, copy)});
        return;
    }
    // The other program's content is kept; the new text lies aside, and the
    // user is told where.
    QCOMPARE(left.size(), 1);
    const QString kept = fx.path("xdg_state_home/Tovaldir/") + left.first();
    QVERIFY2(left.first().startsWith(file + QStringLiteral(".ikke-lagret-")), qPrintable(left.first()));
    QCOMPARE(Fixture::readFile(kept), fresh);
    QCOMPARE(fx.messages.size(), 1);
    QVERIFY2(fx.messages[0].startsWith(QStringLiteral("ADVARSEL|En avbrutt lagring av ") + ini
                                       + QStringLiteral(" ble ikke fullført, fordi "))
                 && fx.messages[0].endsWith(QStringLiteral(". Den nye teksten ligger i ") + kept + u'.'),
             qPrintable(fx.messages[0]));
    if (since != u"removed")
        QVERIFY(Fixture::readFile(ini).startsWith(other));
    // This run's saves in place leave the kept copy alone.
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Denne kjøringen"));
    hs_reg::FlushIniFile();
    app::Shutdown();
    QCOMPARE(Fixture::readFile(kept), fresh);
    QCOMPARE(QDir(fx.path("xdg_state_home/Tovaldir")).entryList(QDir::Files | QDir::Hidden), left);
    // With the file gone, LogToFile went with it: the message is all.
    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    QCOMPARE(lines.filter(QStringLiteral("ADVARSEL: En avbrutt lagring")),
             since == u"removed" ? QStringList()
                                 : QStringList{QStringLiteral("ADVARSEL: ") + fx.messages[0].section(u'|', 1)});
}

// clang-format off
void TestStartup::specialFiles_data()
{
    QTest::addColumn<QString>("file");   // below the maker folder
    QTest::addColumn<QString>("kind");   // as testsupport::MakeSpecialFile makes it
    for (const char* file : {"etc/TOVALDIR.INI", "etc/FIRMA.TXV", "log/oppsett.log"}) {
        for (const char* kind : {"fifo", "device", "link to device", "socket", "folder", "loop", "sparse"}) {
            // A large log is a log all the same: lines go on to its end.
            if (QByteArray(file).endsWith(".log") && QByteArray(kind) == "sparse")
                continue;
            QTest::addRow("%s: %s", file, kind) << QString::fromLatin1(file) << QString::fromLatin1(kind);
        }
    }
}
// clang-format on

// Something other than a regular file in place of the settings file, a text
// file or the log: start-up, the dialog's load and "Bruk", and shutdown all
// end, and what is there stays as it was.
void TestStartup::specialFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    platform::SetPrinterListHook([] { return QStringList{QStringLiteral("Lister")}; });
    const auto noPrinters = qScopeGuard([] { platform::SetPrinterListHook({}); });
    Fixture fx;
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    const QString ini = fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    const QString special = fx.maker() + file;
    if (special != ini)
        fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\nArbeid_ArbeidstidStart=07:30\r\n");
    QString why;
    if (!testsupport::MakeSpecialFile(special, kind, &why))
        QSKIP(qPrintable(why));
    const testsupport::FileIdentity before = testsupport::IdentityOf(special);

    app::RunStartup({QStringLiteral("--debug")});
    {
        TOppsettDialog dialog;
        dialog.Les();
        dialog.BitBtn1Click(); // "Bruk"
    }
    app::Shutdown();

    QVERIFY(!hs_reg::IniFileLoaded());
    QVERIFY(testsupport::IdentityOf(special) == before);
    if (special == ini) {
        // One clear message names the file and why, and the file is never written.
        QVERIFY(!fx.messages.isEmpty());
        QVERIFY2(fx.messages[0].startsWith(QStringLiteral("FEIL|Kan ikke lese innstillingsfilen ") + ini + u':'),
                 qPrintable(fx.messages[0]));
    } else {
        // The settings file was written as usual.
        QVERIFY(Fixture::readFile(ini).contains("Arbeid_ArbeidstidStart=07:30\r\n"));
        if (file.endsWith(QLatin1String(".TXV"))) {
            // "Bruk" stops at it with a message that names it.
            const QString refused = QStringLiteral("FEIL|Kan ikke lagre filen ") + special + QStringLiteral(": ");
            QVERIFY2(std::any_of(fx.messages.cbegin(), fx.messages.cend(),
                                 [&](const QString& m) { return m.startsWith(refused); }),
                     qPrintable(fx.messages.join(u'\n')));
        }
    }
    // Nothing half-made is left beside the files.
    const QStringList left = QDir(fx.maker() + QStringLiteral("etc"))
                                 .entryList({QStringLiteral("*.tmp"), QStringLiteral("*.lock")},
                                            QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(left, QStringList());
}

// A link named TOVALDIR.INI in the working directory that leads nowhere (a
// share that is not mounted): the maker folder's file is used, as for no file
// at all, and the user is told of the link and where it points.
void TestStartup::danglingLinkInTheWorkingDirectory()
{
    Fixture fx;
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    const QString link = fx.work() + QStringLiteral("/TOVALDIR.INI");
    const QString to = fx.path("server/delt/TOVALDIR.INI");
    QVERIFY(QFile::link(to, link));
    const QString used = fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    fx.writeFile(used, "[STANDARD]\r\nLogToFile=1\r\n");

    app::RunStartup({});
    QCOMPARE(hs_reg::SettingsPath(), used);
    app::Shutdown();
    const QString text = link + QStringLiteral(" er en symbolsk lenke til ") + to
        + QStringLiteral(", som ikke kan åpnes (filen eller mappen finnes ikke). Innstillingsfilen ") + used
        + QStringLiteral(" brukes i stedet.");
    QCOMPARE(fx.messages, QStringList{QStringLiteral("ADVARSEL|") + text});
    QVERIFY(Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"))
                .contains(QStringLiteral("ADVARSEL: ") + text));
    // The link stays as it was, and nothing is made where it points.
    QCOMPARE(QFileInfo(link).symLinkTarget(), to);
    QVERIFY(!QFileInfo::exists(fx.path("server")));
}

// clang-format off
void TestStartup::cancelDoesNotWaitForALockHeldElsewhere_data()
{
    QTest::addColumn<bool>("change");   // a change of this run's left to write
    QTest::addColumn<int>("holdMs");    // how long the other program holds the lock
    QTest::newRow("nothing left to write, the lock held long") << false << 60000;
    QTest::newRow("a change left to write, another copy's save of a moment") << true << 300;
}
// clang-format on

// Another program holds the settings file's lock as the user leaves with
// "Avbryt": the shutdown's write does not wait for it (the busy cursor never
// shows). With nothing of this run's left to write, it is left out and nothing
// fails; with a change left, it waits as long as a save takes, no longer.
void TestStartup::cancelDoesNotWaitForALockHeldElsewhere()
{
    QFETCH(bool, change);
    QFETCH(int, holdMs);
    Fixture fx;
    QDir().mkpath(fx.maker() + QStringLiteral("data")); // no installation tree
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\nArbeid_ArbeidstidStart=07:30\r\n");
    app::RunStartup({QStringLiteral("--debug")});
    {
        // A first load writes the folder keys it adds.
        TOppsettDialog dialog;
        dialog.show();
    }
    const QByteArray started = Fixture::readFile(ini);
    // Whether anything waits for the lock (and shows the busy cursor).
    QList<bool> waits;
    platform::SetSharedFileHooks(
        {[](const QString& line) { textfil::WriteLog(line); }, [&](bool waiting) { waits.append(waiting); }});
    const auto unhook = qScopeGuard([] { platform::SetSharedFileHooks({}); });
    {
        TOppsettDialog dialog;
        QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
    if (change)
        hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Endret"));
    QProcess holder;
    holder.start(QStringLiteral(SAVE_LOOP_EXE), {QStringLiteral("hold"), ini, QString::number(holdMs)});
    QVERIFY(holder.waitForStarted(-1));
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    app::Shutdown();
    QCOMPARE(waits, QList<bool>());
    if (!change)
        QCOMPARE(holder.state(), QProcess::Running); // still holding the lock
    holder.kill();
    holder.waitForFinished();
    if (change)
        QVERIFY(Fixture::readFile(ini).contains("\r\nFirma_Navn=Endret\r\n"));
    else
        QCOMPARE(Fixture::readFile(ini), started);
    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    QCOMPARE(lines.filter(QStringLiteral("INI-CRASH")), QStringList());
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^(FEIL|ADVARSEL)"))), QStringList());
    QCOMPARE(lines.last(), QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 0 advarsler"));
    QCOMPARE(fx.messages, QStringList());
}

// clang-format off
void TestStartup::realProgramAsAnotherUser_data()
{
    QTest::addColumn<uint>("folderMode");   // root's folder of the settings file
    QTest::addColumn<uint>("fileMode");     // root's settings file
    QTest::addColumn<bool>("written");      // the start writes it, in place
    QTest::newRow("root's file in a sticky folder open to all") << uint(01777) << uint(0666) << true;
    QTest::newRow("root's 0644 file in a folder the user may write") << uint(0777) << uint(0644) << false;
}
// clang-format on

// The real program, run by another user of the office in the shared folder:
// the start's write of the settings file goes in place where the file is open
// to this user (a sticky folder refuses a rename over root's file), and is
// left out where it is not; root's file stays root's either way.
void TestStartup::realProgramAsAnotherUser()
{
    QFETCH(uint, folderMode);
    QFETCH(uint, fileMode);
    QFETCH(bool, written);
    if (const QString why = testsupport::WhyNoOtherUsers(); !why.isEmpty())
        QSKIP(qPrintable(why + QStringLiteral(": the program as another user is not tried")));
    Fixture fx;
    QVERIFY(::chmod(QFile::encodeName(fx.root()).constData(), 0755) == 0);
    const QString folder = fx.path("delt");
    QVERIFY(testsupport::MakeFolderAs(folder, 0, 0, folderMode));
    const QString ini = folder + QStringLiteral("/TOVALDIR.INI");
    const QByteArray before("[STANDARD]\r\nLogToFile=1\r\nArbeid_ArbeidstidStart=07:30\r\n");
    QVERIFY(testsupport::MakeFileAs(ini, before, 0, 0, fileMode));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &st) == 0);
    const ino_t inode = st.st_ino;

    QProcess program;
    QProcessEnvironment env = testsupport::EnvironmentOf(fx.root(), &testsupport::kUserA);
    const QString appdata = env.value(QStringLiteral("HOME")) + QStringLiteral("/appdata");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("APPDATA"), appdata);
    env.insert(QStringLiteral("USERNAME"), QStringLiteral("ola"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    testsupport::StartAs(program, &testsupport::kUserA, QStringLiteral(OPPSETT_EXE), {});
    QVERIFY(program.waitForStarted());
    const QString logFile = appdata + QStringLiteral("/Tovaldir/log/oppsett.log");
    // The program opens the transfer library a second after its window is up:
    // by then the start, and its write of the settings file, are done.
    const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::readFile(maps).contains("/libcurl.so.4"), 20000);
    program.kill();
    program.waitForFinished();
    const QByteArray now = Fixture::readFile(ini);
    if (written) {
        QVERIFY2(now.startsWith(before) && now.contains("\r\nbin_folder="), now.constData());
    } else {
        QCOMPARE(now, before);
    }
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &st) == 0);
    QCOMPARE(st.st_ino, inode);
    QCOMPARE(st.st_uid, uid_t(0));
    QCOMPARE(uint(st.st_mode & 07777), fileMode);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("TOVALDIR.INI")});
    QCOMPARE(Fixture::logMessages(logFile).filter(QRegularExpression(QStringLiteral("^FEIL"))), QStringList());
}

// The real program on the real machine: the installation tree, and the start
// lines with this machine's identification.
void TestStartup::realProgramStarts()
{
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("APPDATA"), fx.appdata());
    env.insert(QStringLiteral("USERNAME"), QStringLiteral("ola"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(fx.work());
    program.start(QStringLiteral(OPPSETT_EXE), {QStringLiteral("--debug")});
    QVERIFY(program.waitForStarted());
    const QString logFile = fx.maker() + QStringLiteral("log/oppsett.log");
    // The start lines; the dialog's load may follow with lines of its own
    // (a folder field whose folder it creates).
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::logMessages(logFile).size() >= 4, 20000);
    // With its window up, the program opens the transfer library by itself,
    // so that a first transfer finds it ready; it transfers nothing.
    const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::readFile(maps).contains("/libcurl.so.4"), 20000);
    QVERIFY(Fixture::logMessages(logFile).filter(QRegularExpression(QStringLiteral("^FTP"))).isEmpty());
    program.kill();
    program.waitForFinished();

    registry_.reset(); // this machine's own answers
    qputenv("USERNAME", "ola");
    const QString exe = QFileInfo(QStringLiteral(OPPSETT_EXE)).canonicalFilePath();
    QCOMPARE(
        Fixture::logMessages(logFile).mid(0, 4),
        QStringList({QStringLiteral("START: ") + exe, QStringLiteral("INIFIL: ") + ini, QStringLiteral("BRUKER: OLA"),
                     QStringLiteral("LOGIN: ola  node: ") + hs_reg::ReadComputerName() + u'.' + hs_reg::ReadDomainName()
                         + QStringLiteral(" IP:") + hs_reg::ReadIPAddress()}));
    QVERIFY(QFileInfo(fx.maker() + QStringLiteral("export/html/varer")).isDir());
    QVERIFY(Fixture::readFile(ini).contains("bin_folder=" + QFile::encodeName(QFileInfo(exe).path()) + "/\r\n"));
}

// clang-format off
void TestStartup::realProgramWithASpecialTextFile_data()
{
    QTest::addColumn<QString>("kind");   // as testsupport::MakeSpecialFile makes it
    for (const char* kind : {"fifo", "device", "socket", "folder", "loop"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}
// clang-format on

// The real program's start, which loads the pages after its first paint, with
// something other than a regular file in place of a standard text: the load
// passes it by (a FIFO would hold an open that waits for a writer for ever),
// the program goes on to wait for the user, and the thing stays as it was.
void TestStartup::realProgramWithASpecialTextFile()
{
    QFETCH(QString, kind);
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\nArbeid_ArbeidstidStart=07:30\r\n");
    const QString special = fx.work() + QStringLiteral("/FIRMA.TXV");
    QString why;
    if (!testsupport::MakeSpecialFile(special, kind, &why))
        QSKIP(qPrintable(why));
    const testsupport::FileIdentity before = testsupport::IdentityOf(special);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("APPDATA"), fx.appdata());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(fx.work());
    program.start(QStringLiteral(OPPSETT_EXE), {});
    QVERIFY(program.waitForStarted());
    // The program opens the transfer library from its event loop a second
    // after its window is up: once it has, the pages were built and loaded
    // (right after the first paint) and the loop runs on.
    const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::readFile(maps).contains("/libcurl.so.4"), 20000);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QVERIFY(testsupport::IdentityOf(special) == before);
    // The settings file keeps what it held.
    QVERIFY(Fixture::readFile(ini).contains("Arbeid_ArbeidstidStart=07:30\r\n"));
}

// A maker folder whose name code page 1252 cannot hold: the user is told once,
// the program works in the real folders, and no key holds a path with "?".
void TestStartup::codePageFoldersFromStartToShutdown()
{
    Fixture fx;
    const QString appdata = fx.path("Łukasz");
    ScopedEnv env("APPDATA", appdata);
    const QString maker = appdata + QStringLiteral("/Tovaldir/");
    fx.writeFile(maker + QStringLiteral("etc/TOVALDIR.INI"),
                 "[STANDARD]\r\nLogToFile=1\r\nDeleteTemporaryFiles=1\r\n[FOLDERS]\r\n");
    fx.writeFile(maker + QStringLiteral("tmp/keep"), "x");

    app::RunStartup({QStringLiteral("-install")});
    QCOMPARE(hs_reg::SettingsPath(), maker + QStringLiteral("etc/TOVALDIR.INI"));
    app::Shutdown();

    QCOMPARE(fx.messages.size(), 1);
    QVERIFY2(fx.messages[0].startsWith(QStringLiteral("FEIL|Stien ") + maker), qPrintable(fx.messages[0]));
    const QByteArray ini = Fixture::readFile(maker + QStringLiteral("etc/TOVALDIR.INI"));
    QVERIFY2(!ini.contains('?'), ini.constData());
    QVERIFY(ini.contains("\r\ntmp_folder=\r\n"));
    QVERIFY(ini.contains("\r\nlog_folder=\r\n"));
    QVERIFY(QFileInfo(maker + QStringLiteral("export/html/varer")).isDir());
    QCOMPARE(QDir(fx.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter(QStringLiteral("?")),
             QStringList());
    QVERIFY(QFileInfo::exists(maker + QStringLiteral("tmp/keep")));
    const QStringList lines = Fixture::logMessages(maker + QStringLiteral("log/oppsett.log"));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^FEIL: Stien "))).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("FEIL: tømmer ikke mappen ")).size(), 1);
    // The log is a code page 1252 file too: there, and only there, the "Ł" is a "?".
    const QString inLog = platform::cp1252::decode(platform::cp1252::encode(maker));
    QVERIFY(lines.contains(QStringLiteral("INIFIL: ") + inLog + QStringLiteral("etc/TOVALDIR.INI")));
}

// With no folder to find the settings file in (a relative APPDATA, or no home
// folder at all, and the working directory removed), start-up stops before it
// reads or writes anything: it never makes the tree at the root instead. Tried
// in a child whose root is the test's folder.
// clang-format off
void TestStartup::noFolderAtAllStopsTheStart_data()
{
    QTest::addColumn<QString>("appdata");
    QTest::newRow("APPDATA relative") << "rel";
    QTest::newRow("no home folder anywhere") << "";
}
// clang-format on

void TestStartup::noFolderAtAllStopsTheStart()
{
    if (!testsupport::RunningAsRoot())
        QSKIP("tried inside a changed root, which needs root");
    QFETCH(QString, appdata);
    Fixture fx;
    QDir().mkpath(fx.path("w"));
    const int rc = testsupport::RunInChangedRoot(fx.root(), [&] {
        if (appdata.isEmpty())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", appdata.toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("HOME");
        const auto listRoot = [] {
            return QDir(QStringLiteral("/"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        const QStringList before = listRoot();
        if (::chdir("/w") != 0 || ::rmdir("/w") != 0)
            return 98;
        QString message;
        try {
            app::RunStartup({QStringLiteral("-install")});
        } catch (const platform::Error& e) {
            message = e.message();
        }
        QStringList after = listRoot();
        after.removeAll(QStringLiteral("w"));
        QStringList expected = before;
        expected.removeAll(QStringLiteral("w"));
        if (after != expected)
            return 1;
        if (!message.startsWith(QStringLiteral("Fant ingen mappe for innstillingsfilen TOVALDIR.INI: "))
            || !message.contains(QStringLiteral("arbeidsmappen finnes ikke lenger")))
            return 2;
        return 0;
    });
    if (rc == 99)
        QSKIP("no mount namespace of its own for the changed root");
    QCOMPARE(rc, 0);
    QVERIFY(!QFileInfo::exists(fx.path("rel")));
    QVERIFY(!QFileInfo::exists(fx.path(".local")));
    QVERIFY(!QFileInfo::exists(fx.path("Tovaldir")));
}

// clang-format off
void TestStartup::realProgramKeepsItsLinesAndFolders_data()
{
    // "@R" stands for the test's folder. A line of "lines" is expected in the
    // log; none of "never" may be there; "kept" files must survive.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("mountedAt");   // where the test's folder "mounted" is mounted ("": nowhere)
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("a user name with CR LF")
        << QStringList{"--debug", "--user", "evil\r\n01.01.2027 00:00:00 FEIL: forged"} << QByteArray() << ""
        << QStringList{"BRUKER: EVIL  01.01.2027 00:00:00 FEIL: FORGED"} << QStringList();
    QTest::newRow("an address with CR LF")
        << QStringList{"--debug", "-ip", "1.2\r\nFEIL: x"} << QByteArray() << ""
        << QStringList{"LOGIN: ola  node: @N IP:1.2  FEIL: x"} << QStringList();
    QTest::newRow("Qt's options are ordinary arguments")
        << QStringList{"--debug", "--user", "-style", "fusion", "-reverse"} << QByteArray() << ""
        << QStringList{"BRUKER: -STYLE"} << QStringList();
    QTest::newRow("the home folder through ..")
        << QStringList{"--debug"} << QByteArray("DeleteTemporaryFiles=1\r\n[FOLDERS]\r\ntmp_folder=@R/home/tmpuser/TMP/..\r\n")
        << "" << QStringList{"FEIL: tømmer ikke mappen @R/home/tmpuser/: den er hjemmemappen (@R/home/tmpuser)"}
        << QStringList{"@R/home/tmpuser/f", "@R/home/tmpuser/TMP/f"};
    QTest::newRow("/var/tmp/./")
        << QStringList{"--debug"} << QByteArray("DeleteTemporaryFiles=1\r\n[FOLDERS]\r\ntmp_folder=/var/tmp/./\r\n")
        << "/var/tmp" << QStringList{"FEIL: tømmer ikke mappen /var/tmp/: den er systemets mappe for midlertidige filer (/var/tmp)"}
        << QStringList{"@R/mounted/f"};
    QTest::newRow("a system folder")
        << QStringList{"--debug"} << QByteArray("DeleteTemporaryFiles=1\r\n[FOLDERS]\r\ntmp_folder=/usr/lib/tmpfiles.d/\r\n")
        << "/usr/lib/tmpfiles.d"
        << QStringList{"FEIL: tømmer ikke mappen /usr/lib/tmpfiles.d/: den ligger i systemets egen mappe /usr"}
        << QStringList{"@R/mounted/f"};
    QTest::newRow("the log folder inside the tmp folder")
        << QStringList{"--debug"} << QByteArray("DeleteTemporaryFiles=1\r\n[FOLDERS]\r\nlog_folder=@R/appdata/Tovaldir/tmp/log/\r\n")
        << "" << QStringList{"FEIL: tømmer ikke mappen @R/appdata/Tovaldir/tmp/: den ligger over loggmappen (@R/appdata/Tovaldir/tmp/log)"}
        << QStringList{"@R/appdata/Tovaldir/tmp/log/oppsett.log"};
    QTest::newRow("a temporary file named with a line break")
        << QStringList{"--debug"} << QByteArray("DeleteTemporaryFiles=1\r\n") << ""
        << QStringList{"Sletter @R/appdata/Tovaldir/tmp/a FEIL: b"} << QStringList();
}
// clang-format on

void TestStartup::realProgramKeepsItsLinesAndFolders()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    QFETCH(QString, mountedAt);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    Fixture fx;
    registry_.reset(); // this machine's own answers
    auto expand = [&](QString text) {
        return text.replace(QStringLiteral("@R"), fx.root())
            .replace(QStringLiteral("@N"), hs_reg::ReadComputerName() + u'.' + hs_reg::ReadDomainName());
    };
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\n" + settings.replace("@R", QFile::encodeName(fx.root())));
    QDir().mkpath(fx.maker() + QStringLiteral("data"));
    for (const char* f : {"home/tmpuser/f", "home/tmpuser/TMP/f", "mounted/f"})
        fx.writeFile(fx.path(QLatin1String(f)), "x");
    fx.writeFile(fx.maker() + QStringLiteral("tmp/a\nFEIL: b"), "x");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("APPDATA"), fx.appdata());
    env.insert(QStringLiteral("USERNAME"), QStringLiteral("ola"));
    env.insert(QStringLiteral("HOME"), fx.path("home/tmpuser"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(fx.work());
    if (!mountedAt.isEmpty()) {
        // In a mount namespace of its own, the system's folder is the test's.
        program.start(QStringLiteral(PRIVATE_MOUNTS_EXE),
                      QStringList{"sh", "-c", "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", fx.path("mounted"),
                                  mountedAt, OPPSETT_EXE}
                          + args);
    } else {
        program.start(QStringLiteral(OPPSETT_EXE), args);
    }
    QVERIFY(program.waitForStarted());
    const QString logFile = settings.contains("log_folder=") ? fx.maker() + QStringLiteral("tmp/log/oppsett.log")
                                                             : fx.maker() + QStringLiteral("log/oppsett.log");
    const bool started = QTest::qWaitFor(
        [&] {
            return !Fixture::logMessages(logFile).filter(QRegularExpression(QStringLiteral("^LOGIN: "))).isEmpty()
                || program.state() == QProcess::NotRunning;
        },
        20000);
    const bool ended = program.state() == QProcess::NotRunning;
    program.kill();
    program.waitForFinished();
    if (!mountedAt.isEmpty() && ended)
        QSKIP(qPrintable(QStringLiteral("no mount namespace of its own here: ")
                         + QString::fromLocal8Bit(program.readAllStandardError()).trimmed()));
    QVERIFY(started && !ended);

    const QStringList logged = Fixture::logMessages(logFile);
    for (const QString& line : lines)
        QVERIFY2(logged.contains(expand(line)), qPrintable(expand(line) + "\nin\n" + logged.join(u'\n')));
    // No value made a line of its own.
    for (const QString& line : logged)
        QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("^(FEIL: (forged|x|b)|01\\.01\\.2027)"))),
                 qPrintable(line));
    for (const QString& file : kept)
        QVERIFY2(QFileInfo::exists(expand(file)), qPrintable(expand(file)));
}

// What the settings, the log and the clean-up tell the user reaches the
// windows once the program has started: the hourglass, and a message box.
void TestStartup::noticesReachTheWindows()
{
    Fixture fx;
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"), "[STANDARD]\r\n");
    QDir().mkpath(fx.maker() + QStringLiteral("data"));
    app::RunStartup({});

    platform::SetBusy(true);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform::SetBusy(false);
    QVERIFY(!QApplication::overrideCursor());

    // No test takes the message: the box shows it.
    platform::SetMessageHook({});
    QStringList shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->windowTitle() << box->text();
            box->accept();
        }
    });
    platform::Notify(QStringLiteral("FEIL"), QStringLiteral("Feil under lukking av fil"));
    QCOMPARE(shown, (QStringList{QStringLiteral("FEIL"), QStringLiteral("Feil under lukking av fil")}));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

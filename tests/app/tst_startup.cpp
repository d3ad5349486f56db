// Start-up: the command line, the stages in their order, and the real program.

#include "environment/hs_reg.h"
#include "log/textfil.h"
#include "platform/program.h"
#include "startup.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <memory>

using testsupport::Fixture;

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { platform::SetProgramFilePath(QStringLiteral("/opt/tovaldir/bin/oppsett")); }
    void cleanup() { platform::SetProgramFilePath({}); }

    void commandLine_data();
    void commandLine();
    void settingsFileInTheWorkingDirectoryWins();
    void settingsFileInTheMakerFolder();
    void everyStartWritesTheSettingsFile();
    void switches_data();
    void switches();
    void clearLogOnStartup_data();
    void clearLogOnStartup();
    void shutdownWritesAndLogs();
    void readOnlySettingsFile_data();
    void readOnlySettingsFile();
    void readOnlyLogFolder();
    void settingsRemovedDuringTheRun_data();
    void settingsRemovedDuringTheRun();
    void realProgramStarts();
};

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
        QCOMPARE(Fixture::logMessages(logFile),
                 QStringList({QStringLiteral("START: /opt/tovaldir/bin/oppsett"),
                              QStringLiteral("INIFIL: ") + fx.work() + QStringLiteral("/TOVALDIR.INI")}));
    } else {
        QVERIFY(!QFile::exists(logFile));
    }
    QVERIFY(fx.messages.isEmpty());
}

void TestStartup::clearLogOnStartup_data()
{
    QTest::addColumn<bool>("logOn");
    QTest::newRow("log on") << true;
    QTest::newRow("log off") << false;
}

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
                 << QStringLiteral("INIFIL: ") + fx.work() + QStringLiteral("/TOVALDIR.INI");
    QCOMPARE(Fixture::logMessages(logFile), expected);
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
    QCOMPARE(lines.mid(2), QStringList({QStringLiteral("Oppdaterer ") + ini,
                                         QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 0 advarsler")}));
}

// ---- Faults: each run goes from start-up to the end of shutdown ----

void TestStartup::readOnlySettingsFile_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("verbose") << true;
    QTest::newRow("quiet") << false;
}

void TestStartup::readOnlySettingsFile()
{
    QFETCH(bool, verbose);
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    const QByteArray before("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Dravelund\r\n");
    fx.writeFile(ini, before);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(ini, readOnly);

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
    QStringList expected{QStringLiteral("START: /opt/tovaldir/bin/oppsett"), QStringLiteral("INIFIL: ") + ini};
    if (verbose)
        expected << QStringLiteral("ADVARSEL: ") + ini + QStringLiteral(" er skrivebeskyttet og vil ikke bli lagret.")
                 << QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 1 advarsler");
    QCOMPARE(Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log")), expected);
    QCOMPARE(fx.messages, QStringList());
}

void TestStartup::readOnlyLogFolder()
{
    Fixture fx;
    const QString ini = fx.work() + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\nClearLogFileOnStartup=1\r\n");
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

    // Emptying the log shows its box; every line after it costs two boxes, and
    // the run goes on to the end.
    const QString logFile = logFolder + QStringLiteral("/oppsett.log");
    const QString cannotCreate = QStringLiteral("FEIL|Feil under oppretting av ny fil: %1  (%2)").arg(logFile).arg(code);
    const QString cannotClose = QStringLiteral("FEIL|Feil under lukking av fil");
    QStringList expected{cannotCreate};
    for (int line = 0; line < 4; ++line)   // START, INIFIL, Oppdaterer, AVSLUTTER
        expected << cannotCreate << cannotClose;
    QCOMPARE(fx.messages, expected);
    QVERIFY(!QFile::exists(logFile));
    QVERIFY(!hs_reg::IniFileLoaded());
    // The settings file was written as usual.
    QVERIFY(Fixture::readFile(ini).contains("\r\n[FOLDERS]\r\netc_folder="));
    if (!mount)
        QFile::setPermissions(logFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestStartup::settingsRemovedDuringTheRun_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("settings folder removed") << true;
    QTest::newRow("settings file removed") << false;
}

void TestStartup::settingsRemovedDuringTheRun()
{
    QFETCH(bool, wholeFolder);
    Fixture fx;
    const QString etc = fx.maker() + QStringLiteral("etc");
    const QString ini = etc + QStringLiteral("/TOVALDIR.INI");
    fx.writeFile(ini, "[STANDARD]\r\nLogToFile=1\r\n");
    app::RunStartup({QStringLiteral("--debug")});
    QCOMPARE(hs_reg::SettingsPath(), ini);
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Endret"));

    if (wholeFolder)
        QVERIFY(QDir(etc).removeRecursively());
    else
        QVERIFY(QFile::remove(ini));
    // A folder resolution during the run (the dialog's load does them) writes
    // the file on the side, and never ends the program.
    QDir().mkpath(fx.maker() + QStringLiteral("data"));
    QCOMPARE(hs_reg::tovaldirpath(QStringLiteral("data")), fx.maker() + QStringLiteral("data/"));
    app::Shutdown();
    QVERIFY(!hs_reg::IniFileLoaded());

    const QStringList lines = Fixture::logMessages(fx.maker() + QStringLiteral("log/oppsett.log"));
    if (wholeFolder) {
        // The run's changes are lost; the log says so, and the program ends.
        QVERIFY(!QFileInfo::exists(etc));
        QCOMPARE(lines.size(), 6);
        QVERIFY2(lines[2].startsWith(QStringLiteral("FEIL: Kan ikke lagre filen ") + ini + QStringLiteral(": ")),
                 qPrintable(lines[2]));
        QCOMPARE(lines.mid(3), QStringList({QStringLiteral("INI-CRASH i HS_REG"), QStringLiteral("Oppdaterer ") + ini,
                                            QStringLiteral("AVSLUTTER PROGRAM. 1 feilmeldinger og 0 advarsler")}));
    } else {
        // A file removed from its folder is written anew, with the run's changes.
        QVERIFY(Fixture::readFile(ini).startsWith("[STANDARD]\r\nLogToFile=1\r\nFirma_Navn=Endret\r\n"));
        QCOMPARE(lines.mid(2), QStringList({QStringLiteral("Oppdaterer ") + ini,
                                            QStringLiteral("AVSLUTTER PROGRAM. 0 feilmeldinger og 0 advarsler")}));
    }
    QCOMPARE(fx.messages, QStringList());
}

void TestStartup::realProgramStarts()
{
    Fixture fx;
    fx.writeFile(fx.work() + QStringLiteral("/TOVALDIR.INI"), "[STANDARD]\r\nLogToFile=1\r\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("APPDATA"), fx.appdata());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(fx.work());
    program.start(QStringLiteral(OPPSETT_EXE), {});
    QVERIFY(program.waitForStarted());
    const QString logFile = fx.maker() + QStringLiteral("log/oppsett.log");
    QTRY_COMPARE_WITH_TIMEOUT(Fixture::logMessages(logFile).size(), 2, 20000);
    program.kill();
    program.waitForFinished();
    QCOMPARE(Fixture::logMessages(logFile),
             QStringList({QStringLiteral("START: ") + QFileInfo(QStringLiteral(OPPSETT_EXE)).canonicalFilePath(),
                          QStringLiteral("INIFIL: ") + fx.work() + QStringLiteral("/TOVALDIR.INI")}));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

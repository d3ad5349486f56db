// The settings store and the folder keys.

#include "environment/hs_reg.h"
#include "log/textfil.h"
#include "platform/error.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using testsupport::Fixture;

namespace {

// A fixture with a settings file at <root>/etc/TOVALDIR.INI, loaded.
struct Store : Fixture {
    explicit Store(const QByteArray& content = {}, bool create = true)
    {
        ini = path("etc/TOVALDIR.INI");
        QDir().mkpath(path("etc"));
        if (create)
            writeFile(ini, content);
        hs_reg::SetSettingsPath(ini);
        hs_reg::LoadIniFile();
    }
    QString ini;
};

} // namespace

class TestHsReg : public QObject {
    Q_OBJECT
private slots:
    void booleans_data();
    void booleans();
    void integers_data();
    void integers();
    void textCuts();
    void sections();
    void accessorsWithoutAStoreFail();
    void flushRewritesAndReloads();
    void failedFlushKeepsTheStore();
    void unreadableFileIsNeverWritten();
    void shutdown_data();
    void shutdown();

    void emptyFolderNameTouchesNothing();
    void resolveCreatesInsideTheMakerFolderOnly_data();
    void resolveCreatesInsideTheMakerFolderOnly();
    void resolveWritesTheFileAndKeepsTheSection();
    void folderWritesNeverEndTheProgram();
    void writeFolderKey();
    void logFolderFallsBackToTheMakerFolder();
    void makerFolderWithoutAppdata();
};

void TestHsReg::booleans_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("value");
    QTest::newRow("1") << QByteArray("k=1") << true;
    QTest::newRow("2") << QByteArray("k=2") << true;
    QTest::newRow("-1") << QByteArray("k=-1") << true;
    QTest::newRow("0") << QByteArray("k=0") << false;
    QTest::newRow("Ja") << QByteArray("k=Ja") << false;
    QTest::newRow("true") << QByteArray("k=true") << false;
    QTest::newRow("empty") << QByteArray("k=") << false;
    QTest::newRow("missing") << QByteArray("other=1") << false;
}

void TestHsReg::booleans()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, value);
    Store s("[STANDARD]\r\n" + line + "\r\n");
    QCOMPARE(hs_reg::ReadIniBool(QStringLiteral("k")), value);
}

void TestHsReg::integers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("value");
    QTest::newRow("positive") << QByteArray("k=42") << 42;
    QTest::newRow("negative") << QByteArray("k=-4") << -4;
    QTest::newRow("digits then letters") << QByteArray("k=12abc") << 0;
    QTest::newRow("letters") << QByteArray("k=abc") << 0;
    QTest::newRow("too big for 32 bits") << QByteArray("k=2147483648") << 0;
    QTest::newRow("smallest") << QByteArray("k=-2147483648") << INT32_MIN;
    QTest::newRow("decimal point") << QByteArray("k=1.5") << 0;
    QTest::newRow("missing") << QByteArray("j=1") << 0;
}

void TestHsReg::integers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, value);
    Store s("[standard]\r\n" + line + "\r\n");
    QCOMPARE(hs_reg::ReadIniInteger(QStringLiteral("K")), value);
}

void TestHsReg::textCuts()
{
    Store s("[STANDARD]\r\nlong=" + QByteArray(300, 'x') + "\r\n");
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("long")), QString(255, u'x'));
    hs_reg::WriteIniString(QStringLiteral("k"), QString(300, u'y'));
    hs_reg::WriteIniInteger(QStringLiteral("i"), -17);
    hs_reg::WriteIniBool(QStringLiteral("b"), true);
    hs_reg::SaveIniFile();
    const QByteArray disk = Fixture::readFile(s.ini);
    QVERIFY(disk.contains("\r\nk=" + QByteArray(255, 'y') + "\r\n"));
    QVERIFY(disk.contains("\r\ni=-17\r\nb=1\r\n"));
    // A key name over 255 characters is cut the same way.
    hs_reg::WriteIniString(QString(256, u'n'), QStringLiteral("v"));
    QCOMPARE(hs_reg::ReadIniString(QString(255, u'n')), QStringLiteral("v"));
}

void TestHsReg::sections()
{
    Store s;
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));
    hs_reg::SetIniSection(QString(70, u's'));
    QCOMPARE(hs_reg::CurrentIniSection(), QString(63, u's'));
    hs_reg::WriteIniString(QStringLiteral("k"), QStringLiteral("v"));
    hs_reg::SetIniSection(QStringLiteral("OTHER"));
    hs_reg::SetIniSection(QStringLiteral("THIRD"));
    hs_reg::ResetIniSection();
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QString());
    hs_reg::SetIniSection(QString(63, u'S'));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("v"));
}

void TestHsReg::accessorsWithoutAStoreFail()
{
    Fixture fx;
    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::ReadIniString(QStringLiteral("k")));
    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::WriteIniInteger(QStringLiteral("k"), 1));
    QVERIFY(!hs_reg::IniFileLoaded());
}

void TestHsReg::flushRewritesAndReloads()
{
    Store s("[STANDARD]\r\nk=v\r\n");
    // Another program changes the file; a flush without changes still writes
    // the store, and then reads the file again.
    s.writeFile(s.ini, "[STANDARD]\r\nk=changed\r\n");
    hs_reg::SetIniSection(QStringLiteral("X"));
    hs_reg::FlushIniFile();
    QCOMPARE(Fixture::readFile(s.ini), QByteArray("[STANDARD]\r\nk=v\r\n"));
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("X"));
    hs_reg::ResetIniSection();
    s.writeFile(s.ini, "[STANDARD]\r\nk=later\r\n");
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("later"));
}

void TestHsReg::failedFlushKeepsTheStore()
{
    Store s("[STANDARD]\r\nk=v\r\n");
    hs_reg::WriteIniString(QStringLiteral("k"), QStringLiteral("edited"));
    QDir(s.path("etc")).removeRecursively();
    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::FlushIniFile());
    QVERIFY(hs_reg::IniFileLoaded());
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("edited"));
}

void TestHsReg::unreadableFileIsNeverWritten()
{
    Fixture fx;
    const QString ini = fx.path("etc/TOVALDIR.INI");
    QDir().mkpath(ini);   // a folder where the file should be: it cannot be read
    hs_reg::SetSettingsPath(ini);
    hs_reg::LoadIniFile();
    QCOMPARE(fx.messages.size(), 1);
    QVERIFY(fx.messages[0].startsWith(QStringLiteral("FEIL|")));
    QVERIFY(fx.messages[0].contains(ini));
    QVERIFY(hs_reg::SettingsFileProtected());
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QString());

    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::FlushIniFile());
    textfil::SetLogSwitch(true);
    textfil::LogFileName(fx.root() + u'/');
    hs_reg::tovaldirpath(QStringLiteral("data"));
    hs_reg::ShutdownIniFile();
    QVERIFY(QFileInfo(ini).isDir());
    QCOMPARE(Fixture::logMessages(textfil::LogFile()).filter(QStringLiteral("FEIL")), QStringList());
}

void TestHsReg::shutdown_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("written") << "normal" << QByteArray("[STANDARD]\r\nk=new\r\n") << QStringList();
    QTest::newRow("read-only") << "readonly" << QByteArray("[STANDARD]\r\nk=old\r\n") << QStringList();
    QTest::newRow("folder removed") << "gone" << QByteArray() << QStringList{"INI-CRASH i HS_REG"};
    QTest::newRow("disk full") << "full" << QByteArray("[STANDARD]\r\nk=old\r\n") << QStringList{"INI-CRASH i HS_REG"};
}

void TestHsReg::shutdown()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, log);
    Store s("[STANDARD]\r\nk=old\r\n");
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');
    hs_reg::WriteIniString(QStringLiteral("k"), QStringLiteral("new"));
    if (situation == QLatin1String("readonly"))
        QFile::setPermissions(s.ini, QFileDevice::ReadOwner);
    if (situation == QLatin1String("gone"))
        QDir(s.path("etc")).removeRecursively();
    // The settings folder on a file system of four pages, filled up but for
    // the settings file.
    std::unique_ptr<testsupport::MountedTmpfs> full;
    if (situation == QLatin1String("full")) {
        full = std::make_unique<testsupport::MountedTmpfs>(s.path("etc"), QStringLiteral("size=16k"));
        if (!full->mounted())
            QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1): the full disk is not tried").arg(full->error())));
        s.writeFile(s.ini, "[STANDARD]\r\nk=old\r\n");
        QFile filler(s.path("etc/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
        }
    }
    hs_reg::ShutdownIniFile();
    QVERIFY(!hs_reg::IniFileLoaded());
    QCOMPARE(Fixture::readFile(s.ini), onDisk);
    QCOMPARE(Fixture::logMessages(logFile), log);
}

void TestHsReg::emptyFolderNameTouchesNothing()
{
    Store s({}, false);
    QCOMPARE(hs_reg::tovaldirpath(QString()), s.maker());
    QVERIFY(!QFile::exists(s.ini));
}

void TestHsReg::resolveCreatesInsideTheMakerFolderOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");   // "" = no key; "@" stands for the test's root
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("created");
    QTest::newRow("default") << "data" << "" << "@/appdata/Tovaldir/data/" << true;
    QTest::newRow("name with backslashes") << "export\\html\\varer" << "" << "@/appdata/Tovaldir/export/html/varer/" << true;
    QTest::newRow("bin is never created") << "bin" << "" << "@/appdata/Tovaldir/bin/" << false;
    QTest::newRow("BIN is, the test is exact") << "BIN" << "" << "@/appdata/Tovaldir/BIN/" << true;
    QTest::newRow("outside the maker folder") << "backup" << "@/elsewhere/backup" << "@/elsewhere/backup/" << false;
    QTest::newRow("stored without separator") << "sync" << "@/appdata/Tovaldir/mysync" << "@/appdata/Tovaldir/mysync/" << true;
}

void TestHsReg::resolveCreatesInsideTheMakerFolderOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(bool, created);
    Store s;
    stored.replace(u'@', s.root());
    expected.replace(u'@', s.root());
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');
    if (!stored.isEmpty())
        hs_reg::WriteFolderKey(name, stored);

    QCOMPARE(hs_reg::tovaldirpath(name), expected);
    QCOMPARE(QFileInfo(expected).isDir(), created);
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    QCOMPARE(hs_reg::ReadIniString(name + QStringLiteral("_folder")), expected);
    hs_reg::ResetIniSection();
    const QStringList lines = Fixture::logMessages(logFile);
    if (created)
        QCOMPARE(lines, QStringList{QStringLiteral("hs_reg.tovaldirpath(%1): Lager mappen %2").arg(name, expected)});
    else
        QCOMPARE(lines, QStringList());
}

void TestHsReg::resolveWritesTheFileAndKeepsTheSection()
{
    Store s({}, false);
    hs_reg::SetIniSection(QStringLiteral("MINE"));
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("MINE"));
    const QByteArray first = Fixture::readFile(s.ini);
    QVERIFY(first.contains("[FOLDERS]\r\ndata_folder=" + QFile::encodeName(s.maker()) + "data/\r\n"));
    // Every resolution writes the file, also when nothing changed.
    s.writeFile(s.ini, "");
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(Fixture::readFile(s.ini), first);
}

void TestHsReg::folderWritesNeverEndTheProgram()
{
    Store s("[STANDARD]\r\n");
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    QFile::setPermissions(s.ini, QFileDevice::ReadOwner);
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(Fixture::readFile(s.ini), QByteArray("[STANDARD]\r\n"));
    QCOMPARE(Fixture::logMessages(logFile).filter(QStringLiteral("FEIL")), QStringList());

    QFile::setPermissions(s.ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(s.path("etc")).removeRecursively();
    const QString path = hs_reg::tovaldirpath(QStringLiteral("backup"));
    QCOMPARE(path, s.maker() + QStringLiteral("backup/"));
    const QStringList errors = Fixture::logMessages(logFile).filter(QStringLiteral("FEIL: "));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].startsWith(QStringLiteral("FEIL: ")));
    QVERIFY(errors[0].contains(s.ini));
}

void TestHsReg::writeFolderKey()
{
    Store s;
    hs_reg::SetIniSection(QStringLiteral("MINE"));
    hs_reg::WriteFolderKey(QStringLiteral("a"), QStringLiteral("/x/y"));
    hs_reg::WriteFolderKey(QStringLiteral("b"), QString());
    hs_reg::WriteFolderKey(QStringLiteral("export\\html"), QStringLiteral("/h/"));
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("MINE"));
    QVERIFY(!QFile::exists(s.ini) || Fixture::readFile(s.ini).isEmpty());
    hs_reg::SetIniSection(QStringLiteral("folders"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("a_folder")), QStringLiteral("/x/y/"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("b_folder")), QString());
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("export\\html_folder")), QStringLiteral("/h/"));
}

void TestHsReg::logFolderFallsBackToTheMakerFolder()
{
    Store s;
    hs_reg::WriteFolderKey(QStringLiteral("log"), s.path("nowhere/log"));
    QCOMPARE(hs_reg::LogFolder(), s.maker() + QStringLiteral("log/"));
    QVERIFY(QFileInfo(s.maker() + QStringLiteral("log")).isDir());
    QVERIFY(!QFileInfo::exists(s.path("nowhere")));
    QVERIFY(Fixture::readFile(s.ini).contains("log_folder=" + QFile::encodeName(s.maker()) + "log/\r\n"));
}

void TestHsReg::makerFolderWithoutAppdata()
{
    Fixture fx;
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qunsetenv("APPDATA");
    qputenv("XDG_DATA_HOME", "/xdg/data");
    QCOMPARE(hs_reg::MakerFolder(), QStringLiteral("/xdg/data/Tovaldir/"));
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "/home/kari");
    QCOMPARE(hs_reg::MakerFolder(), QStringLiteral("/home/kari/.local/share/Tovaldir/"));
    qputenv("HOME", home);
    if (!xdg.isEmpty())
        qputenv("XDG_DATA_HOME", xdg);
}

QTEST_GUILESS_MAIN(TestHsReg)
#include "tst_hs_reg.moc"

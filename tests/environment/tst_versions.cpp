// Versions of the settings file and the standard text files: one kept by each
// kind of save that changes a file (and none by one that changes nothing),
// the limits of the settings file, a restore and its undo, and a version that
// cannot be kept, which never stops the save.

#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "log/logfile.h"
#include "platform/core/error.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <unistd.h>

using testsupport::Fixture;

namespace {

// A settings file in the maker folder's etc folder, the store loaded from
// it, versions kept, the log on.
struct World : Fixture {
    explicit World(const QByteArray& settings = "[STANDARD]\r\nFirma_Navn=Ola\r\n; kommentar\r\n")
    {
        QDir().mkpath(maker() + QStringLiteral("etc"));
        QDir().mkpath(path("log"));
        ini = maker() + QStringLiteral("etc/TOVALDIR.INI");
        writeFile(ini, settings);
        hs_reg::SetSettingsPath(ini);
        textfil::SetLogSwitch(true);
        textfil::LogFileName(path("log/"));
        hs_reg::StartKeepingVersions();
        hs_reg::LoadIniFile();
    }
    QString versions() const { return maker() + QStringLiteral("backup/oppsett/"); }
    QString text(const char* name) const { return maker() + QStringLiteral("etc/") + QLatin1String(name); }
    QStringList log() const { return logMessages(textfil::LogFile()); }
    // "<who>:<content>" of each version of the file, newest first.
    QStringList kept(const QString& file) const
    {
        QStringList out;
        for (const platform::Version& v : hs_reg::VersionsOf(file))
            out << v.who + u':' + QString::fromLatin1(hs_reg::ReadVersion(v));
        return out;
    }
    QString ini;
};

// Runs this test's function and row again in a mount namespace of its own
// (as root), where it may mount what it likes, and gives its output; nothing
// when the caller is that run already.
std::optional<QByteArray> runInOwnMounts(const char* function, int* exitCode)
{
    if (qEnvironmentVariableIsSet("OPPSETT_TEST_OWN_MOUNTS"))
        return std::nullopt;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPPSETT_TEST_OWN_MOUNTS"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(PRIVATE_MOUNTS_EXE),
                {QCoreApplication::applicationFilePath(),
                 QString::fromLatin1(function) + u':' + QString::fromLatin1(QTest::currentDataTag())});
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    *exitCode = ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return child.readAll();
}

} // namespace

class TestVersions : public QObject {
    Q_OBJECT
private slots:
    void eachSaveKeepsWhatItReplaces_data();
    void eachSaveKeepsWhatItReplaces();
    void limitsFromTheSettingsFile_data();
    void limitsFromTheSettingsFile();
    void restoreAndItsUndoAreByteForByte_data();
    void restoreAndItsUndoAreByteForByte();
    void restoreWritesWaitingFolderKeysFirst();
    void restoreRefused_data();
    void restoreRefused();
    void versionThatCannotBeKeptLeavesTheSaveDone_data();
    void versionThatCannotBeKeptLeavesTheSaveDone();
    void eachSettingsFolderKeepsItsOwn_data();
    void eachSettingsFolderKeepsItsOwn();
    void nameOfAFoldersVersions_data();
    void nameOfAFoldersVersions();
};

// clang-format off
void TestVersions::eachSaveKeepsWhatItReplaces_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("file");       // the file whose versions are looked at
    QTest::addColumn<QStringList>("kept");   // "<who>:<content>", newest first
    const QString before = "dialog:[STANDARD]\r\nFirma_Navn=Ola\r\n; kommentar\r\n";
    QTest::newRow("the dialog's save") << "save" << "TOVALDIR.INI" << QStringList{before};
    QTest::newRow("the dialog's save, nothing changed") << "save unchanged" << "TOVALDIR.INI" << QStringList{};
    QTest::newRow("two saves") << "save twice" << "TOVALDIR.INI"
        << QStringList{"dialog:[STANDARD]\r\nFirma_Navn=Kari\r\n; kommentar\r\n", before};
    // A file with a second name is written in place: the same version first.
    QTest::newRow("the dialog's save in place") << "save in place" << "TOVALDIR.INI" << QStringList{before};
    QTest::newRow("shutdown") << "shutdown" << "TOVALDIR.INI" << QStringList{before};
    QTest::newRow("shutdown, nothing changed") << "shutdown unchanged" << "TOVALDIR.INI" << QStringList{};
    QTest::newRow("a folder key (the quiet save)") << "quiet" << "TOVALDIR.INI" << QStringList{before};
    QTest::newRow("a tag of its own") << "restore maker" << "TOVALDIR.INI"
        << QStringList{"restore:[STANDARD]\r\nFirma_Navn=Ola\r\n; kommentar\r\n"};
    QTest::newRow("a text file") << "text" << "FIRMA.TXV" << QStringList{"dialog:Linje 1\r\nLinje 2"};
    QTest::newRow("a text file, the same text") << "text unchanged" << "FIRMA.TXV" << QStringList{};
    QTest::newRow("a new text file") << "text new" << "FIRMA.TXP" << QStringList{};
    QTest::newRow("a file of another name") << "other" << "TOVALDIR.INI" << QStringList{};
    QTest::newRow("a file of the same name in another folder") << "same name" << "TOVALDIR.INI" << QStringList{};
    QTest::newRow("through a link to the file") << "link" << "TOVALDIR.INI"
        << QStringList{"dialog:[STANDARD]\r\nFirma_Navn=Ola\r\n; kommentar\r\n"};
    QTest::newRow("a file without the shared writer") << "keep of" << "TOVALDIR.INI" << QStringList{"fetch:" + before.mid(7)};
    QTest::newRow("a file without the shared writer, the same bytes") << "keep of same" << "TOVALDIR.INI" << QStringList{};
    // A fetch replaces the file a link leads to: the version bears the link's name.
    QTest::newRow("a file without the shared writer, named by where a link leads") << "keep of linked" << "TOVALDIR.INI"
        << QStringList{"fetch:" + before.mid(7)};
}
// clang-format on

// Every save that replaces the settings file or a standard text file with
// other bytes keeps the content it replaces, tagged with who saved; a save
// of the same bytes keeps none, and no other file is kept.
void TestVersions::eachSaveKeepsWhatItReplaces()
{
    QFETCH(QString, save);
    QFETCH(QString, file);
    QFETCH(QStringList, kept);
    World w;
    w.writeFile(w.text("FIRMA.TXV"), "Linje 1\r\nLinje 2");
    if (save.startsWith(u"save")) {
        if (save == u"save in place")
            QCOMPARE(::link(QFile::encodeName(w.ini).constData(), QFile::encodeName(w.path("andre")).constData()), 0);
        if (save != u"save unchanged")
            hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
        hs_reg::SaveIniFile();
        if (save == u"save twice") {
            hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Per"));
            hs_reg::FlushIniFile();
        }
    } else if (save.startsWith(u"shutdown")) {
        if (save == u"shutdown")
            hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
        hs_reg::ShutdownIniFile();
    } else if (save == u"quiet") {
        hs_reg::WriteFolderKey(QStringLiteral("data"), w.path("data"));
        hs_reg::SaveIniFileQuietly();
    } else if (save == u"restore maker") {
        const hs_reg::VersionMaker maker(QStringLiteral("restore"));
        hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
        hs_reg::SaveIniFile();
    } else if (save == u"text") {
        platform::WriteTextFile(w.text("FIRMA.TXV"), QStringLiteral("Linje 1\nLinje 3"));
    } else if (save == u"text unchanged") {
        platform::WriteTextFile(w.text("FIRMA.TXV"), QStringLiteral("Linje 1\nLinje 2"));
    } else if (save == u"text new") {
        platform::WriteTextFile(w.text("FIRMA.TXP"), QStringLiteral("Ny"));
    } else if (save == u"other") {
        w.writeFile(w.text("ANNEN.TXT"), "gammel");
        platform::WriteTextFile(w.text("ANNEN.TXT"), QStringLiteral("ny"));
        QVERIFY(hs_reg::VersionsOf(w.text("ANNEN.TXT")).isEmpty());
    } else if (save == u"same name") {
        // Not this program's settings file, though it bears its name.
        const QString other = w.path("annet/TOVALDIR.INI");
        w.writeFile(other, "[STANDARD]\r\nFirma_Navn=Annet AS\r\n");
        platform::WriteTextFile(other, QStringLiteral("[STANDARD]\nFirma_Navn=Endret AS"));
        QVERIFY(hs_reg::VersionsOf(other).isEmpty());
    } else if (save == u"link") {
        // The settings path is a link to the file: its versions bear the link's name.
        const QString real = w.path("real.ini");
        QVERIFY(QFile::rename(w.ini, real));
        QVERIFY(QFile::link(real, w.ini));
        hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
        hs_reg::SaveIniFile();
        QVERIFY(QFileInfo(w.ini).isSymLink());
    } else if (save.startsWith(u"keep of")) {
        QString file = w.ini;
        if (save == u"keep of linked") {
            file = w.path("real.ini");
            QVERIFY(QFile::rename(w.ini, file));
            QVERIFY(QFile::link(file, w.ini));
        }
        const hs_reg::VersionMaker maker(QStringLiteral("fetch"));
        w.writeFile(w.path("fetched.tmp"),
                    save == u"keep of same" ? Fixture::readFile(w.ini) : QByteArray("[STANDARD]\r\n"));
        hs_reg::KeepVersionOf(file, w.path("fetched.tmp"));
    }
    QCOMPARE(w.kept(w.text(qPrintable(file))), kept);
    // Nothing but versions in the folder, and nothing said in the log.
    for (const QString& name : QDir(w.versions()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QVERIFY2(platform::VersionFolder::parseName(name), qPrintable(name));
    QCOMPARE(w.log(), QStringList{});
}

// clang-format off
void TestVersions::limitsFromTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("limits");   // section OPPSETT
    QTest::addColumn<int>("left");            // versions after five saves
    QTest::addColumn<int>("logLines");        // lines of versions removed
    QTest::newRow("the defaults") << QByteArray() << 5 << 0;
    QTest::newRow("two of each file") << QByteArray("Versjoner=2\r\n") << 2 << 3;
    QTest::newRow("none") << QByteArray("Versjoner=0\r\n") << 0 << 0;
    QTest::newRow("no MiB") << QByteArray("versjonermib = 0\r\n") << 0 << 0;
    QTest::newRow("unusable values") << QByteArray("Versjoner=-3\r\nVersjonerMiB=mange\r\n") << 5 << 0;
}
// clang-format on

// The limits are read from the settings file itself, and nothing is written
// to it for them; each save that removes old versions says so in one line.
void TestVersions::limitsFromTheSettingsFile()
{
    QFETCH(QByteArray, limits);
    QFETCH(int, left);
    QFETCH(int, logLines);
    World w("[STANDARD]\r\nFirma_Navn=0\r\n[OPPSETT]\r\n" + limits);
    for (int i = 1; i <= 5; ++i) {
        hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QString::number(i));
        hs_reg::SaveIniFile();
    }
    QCOMPARE(hs_reg::VersionsOf(w.ini).size(), left);
    QCOMPARE(Fixture::readFile(w.ini), "[STANDARD]\r\nFirma_Navn=5\r\n[OPPSETT]\r\n" + limits);
    const QStringList log = w.log();
    QCOMPARE(log.size(), logLines);
    for (const QString& line : log)
        QVERIFY2(line.startsWith(QStringLiteral("Versjoner: fjernet 1 eldre versjon i ") + w.versions()),
                 qPrintable(line));
}

// Folder keys the start-up or a load of the dialog has collected to write go
// into the file before a restore replaces it (kept in its "restore" version),
// never over the restored content afterwards.
void TestVersions::restoreWritesWaitingFolderKeysFirst()
{
    World w;
    const QByteArray first = Fixture::readFile(w.ini);
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
    hs_reg::SaveIniFile();
    const platform::Version original = hs_reg::VersionsOf(w.ini).first();
    {
        const hs_reg::WriteCollector collector;
        hs_reg::WriteFolderKey(QStringLiteral("data"), w.path("data"));
        hs_reg::SaveIniFileQuietly();
        QVERIFY(hs_reg::RestoreVersion(original, w.ini));
        QCOMPARE(Fixture::readFile(w.ini), first);
    }
    QCOMPARE(Fixture::readFile(w.ini), first);
    const QByteArray undo = hs_reg::ReadVersion(hs_reg::VersionsOf(w.ini).first());
    QVERIFY2(undo.contains("Firma_Navn=Kari") && undo.contains(QFile::encodeName(w.path("data"))), undo.constData());
}

void TestVersions::restoreAndItsUndoAreByteForByte_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("the settings file") << "TOVALDIR.INI";
    QTest::newRow("a text file") << "FIRMA.TXL";
}

// A restore gives back the version's bytes exactly, keeps what it replaces
// as a version "restore", and restoring that one gives back what was there;
// the store is loaded anew after a restore of the settings file.
void TestVersions::restoreAndItsUndoAreByteForByte()
{
    QFETCH(QString, file);
    // Line ends of every kind, a byte order mark, bytes of code page 1252.
    const QByteArray first("\xEF\xBB\xBF; topp\n[STANDARD]\r\nFirma_Navn = Bj\xF8rn \x80\rk=1\n\n[X]\r\ny");
    World w(first);
    const QString path = w.text(qPrintable(file));
    w.writeFile(path, first);
    if (file == u"TOVALDIR.INI") {
        hs_reg::LoadIniFile();
        hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
        hs_reg::SaveIniFile();
    } else {
        platform::WriteTextFile(path, QStringLiteral("Noe annet"));
    }
    const QByteArray second = Fixture::readFile(path);
    QVERIFY(second != first);
    const QList<platform::Version> before = hs_reg::VersionsOf(path);
    QCOMPARE(before.size(), 1);

    const int generation = hs_reg::SettingsGeneration();
    QVERIFY(hs_reg::RestoreVersion(before.first(), path));
    QCOMPARE(Fixture::readFile(path), first);
    if (file == u"TOVALDIR.INI") {
        QVERIFY(hs_reg::SettingsGeneration() > generation);
        QCOMPARE(hs_reg::ReadIniString(QStringLiteral("Firma_Navn")), QStringLiteral("Bj\u00F8rn \u20AC"));
    }
    const QList<platform::Version> after = hs_reg::VersionsOf(path);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.first().who, QStringLiteral("restore"));
    QCOMPARE(hs_reg::ReadVersion(after.first()), second);

    // The undo, then the same again: the file holds it already, nothing is written.
    QVERIFY(hs_reg::RestoreVersion(after.first(), path));
    QCOMPARE(Fixture::readFile(path), second);
    QVERIFY(!hs_reg::RestoreVersion(after.first(), path));
    QCOMPARE(hs_reg::VersionsOf(path).size(), 3);
    QCOMPARE(w.log(), QStringList{});
}

// clang-format off
void TestVersions::restoreRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");   // a part of the error's text
    QTest::newRow("a read-only settings file") << "read-only" << "programmet skriver ikke denne filen";
    QTest::newRow("a read-only text file") << "read-only text" << "filen er skrivebeskyttet";
    QTest::newRow("the lock held elsewhere") << "locked" << "et annet program lagrer filen";
    QTest::newRow("a version of another file") << "other file" << "er en versjon av FIRMA.TXV";
    QTest::newRow("a version of another folder's file") << "other folder" << "i en annen mappe for innstillinger";
}
// clang-format on

// A restore that cannot be made says why, in Norwegian, and leaves the file
// and the versions as they were.
void TestVersions::restoreRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    World w;
    w.writeFile(w.text("FIRMA.TXV"), "Tekst");
    platform::WriteTextFile(w.text("FIRMA.TXV"), QStringLiteral("Ny tekst"));
    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
    hs_reg::SaveIniFile();
    QString path = situation == u"read-only text" ? w.text("FIRMA.TXV") : w.ini;
    platform::Version version = hs_reg::VersionsOf(path).first();
    if (situation == u"other file")
        version = hs_reg::VersionsOf(w.text("FIRMA.TXV")).first();
    if (situation == u"other folder") {
        // The same file name in another settings folder, a version of it kept there.
        const QString other = w.path("kontor/TOVALDIR.INI");
        w.writeFile(other, "[STANDARD]\r\nFirma_Navn=Kontoret\r\n");
        hs_reg::SetVersionedFiles({w.ini, other});
        platform::WriteTextFile(other, QStringLiteral("[STANDARD]\nFirma_Navn=Ny\n"));
        const QList<platform::Version> theirs = hs_reg::VersionsOf(other);
        QCOMPARE(theirs.size(), 1);
        version = theirs.first();
    }
    if (situation.startsWith(u"read-only"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    std::optional<platform::SharedFileLock> held;
    if (situation == u"locked")
        held.emplace(w.ini, platform::LockWait::None);
    const QByteArray bytes = Fixture::readFile(path);
    try {
        hs_reg::RestoreVersion(version, path, platform::LockWait::None);
        QFAIL("the restore was made");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Kan ikke gjenopprette ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(Fixture::readFile(path), bytes);
    QCOMPARE(hs_reg::VersionsOf(path).size(), 1);
}

// clang-format off
void TestVersions::versionThatCannotBeKeptLeavesTheSaveDone_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << "full" << "det er ikke mer plass på disken";
    QTest::newRow("a read-only backup folder") << "read-only" << "skrivebeskyttet";
    QTest::newRow("a link in place of the versions folder") << "link" << "symbolsk lenke";
    QTest::newRow("a link in place of the folders' versions") << "link mapper" << "symbolsk lenke";
    QTest::newRow("a link in place of one folder's versions") << "link name" << "symbolsk lenke";
}
// clang-format on

// The save is done whatever happens to its version: one "FEIL:" line in the
// log names the file and the reason, and nothing half-written is left.
void TestVersions::versionThatCannotBeKeptLeavesTheSaveDone()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    if (!situation.startsWith(u"link") && !qEnvironmentVariableIsSet("OPPSETT_TEST_OWN_MOUNTS")) {
        if (!testsupport::RunningAsRoot())
            QSKIP("a small or read-only tmpfs needs root (a mount namespace of its own)");
        int code = -1;
        const QByteArray out = *runInOwnMounts("versionThatCannotBeKeptLeavesTheSaveDone", &code);
        QVERIFY2(code == 0, out.constData());
        if (out.contains("SKIP   :"))
            QSKIP(out.constData());
        QVERIFY2(out.contains("PASS   : TestVersions::versionThatCannotBeKeptLeavesTheSaveDone("), out.constData());
        return;
    }
    World w;
    QDir().mkpath(w.maker() + QStringLiteral("backup"));
    std::optional<testsupport::MountedTmpfs> mount;
    if (situation == u"full") {
        // The versions folder on a file system nearly full: the old content does not fit.
        QDir().mkpath(w.versions());
        mount.emplace(w.versions(), QStringLiteral("size=64k,mode=0700"));
        QFile filler(w.versions() + QStringLiteral("fyll"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'x')) == 4096) {}
        filler.close();
        w.writeFile(w.ini, "[STANDARD]\r\nFirma_Navn=Ola\r\n; " + QByteArray(16 * 1024, 'x') + "\r\n");
        hs_reg::LoadIniFile();
    } else if (situation == u"read-only") {
        mount.emplace(w.maker() + QStringLiteral("backup"), QStringLiteral("ro,size=16k"));
    } else if (situation == u"link") {
        QDir().mkpath(w.path("annet"));
        QVERIFY(QFile::link(w.path("annet"), w.maker() + QStringLiteral("backup/oppsett")));
    } else {
        // A settings file of another folder: its versions lie below "mapper".
        w.ini = w.path("kontor/TOVALDIR.INI");
        w.writeFile(w.ini, "[STANDARD]\r\nFirma_Navn=Ola\r\n");
        hs_reg::SetSettingsPath(w.ini);
        hs_reg::LoadIniFile();
        QDir().mkpath(w.path("annet"));
        QDir().mkpath(w.versions());
        QString planted = w.versions() + QStringLiteral("mapper");
        if (situation == u"link name") {
            QDir().mkpath(planted);
            planted = hs_reg::VersionsFolderOf(w.ini);
            planted.chop(1);
            QVERIFY2(planted.startsWith(w.versions() + QStringLiteral("mapper/")), qPrintable(planted));
        }
        QVERIFY(QFile::link(w.path("annet"), planted));
    }
    if (mount && !mount->mounted())
        QSKIP(qPrintable(mount->error()));
    const QByteArray before = Fixture::readFile(w.ini);

    hs_reg::WriteIniString(QStringLiteral("Firma_Navn"), QStringLiteral("Kari"));
    hs_reg::SaveIniFile();

    QCOMPARE(Fixture::readFile(w.ini), QByteArray(before).replace("Firma_Navn=Ola", "Firma_Navn=Kari"));
    const QStringList log = w.log();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith(QStringLiteral("FEIL: Kan ikke ta vare på den forrige versjonen av TOVALDIR.INI i ")),
             qPrintable(log[0]));
    QVERIFY2(log[0].contains(reason), qPrintable(log[0]));
    if (situation == u"full")
        QCOMPARE(QDir(w.versions()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("fyll")});
    if (situation.startsWith(u"link"))
        QCOMPARE(QDir(w.path("annet")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
}

// clang-format off
void TestVersions::eachSettingsFolderKeepsItsOwn_data()
{
    QTest::addColumn<QString>("folder");   // the other settings file's folder, below the test's own
    QTest::addColumn<QString>("real");     // where it really is
    QTest::newRow("another folder") << "kontor 100%/etc" << "kontor 100%/etc";
    QTest::newRow("through a link to the folder") << "lenke/etc" << "kontor/etc";
    QTest::newRow("a long path") << QString(70, u'k') + "/" + QString(70, u'l') + "/" + QString(70, u'm') + "/etc"
                                 << QString(70, u'k') + "/" + QString(70, u'l') + "/" + QString(70, u'm') + "/etc";
}
// clang-format on

// Two settings files of the same name, one in the maker folder's etc folder
// and one elsewhere: a save of each keeps what it replaces in a versions
// folder of its own folder's (the same content in both is kept in both),
// each lists only its own, and neither is restored into the other.
void TestVersions::eachSettingsFolderKeepsItsOwn()
{
    QFETCH(QString, folder);
    QFETCH(QString, real);
    const QByteArray before("[STANDARD]\r\nFirma_Navn=Ola\r\n; kommentar\r\n");
    World w(before);
    QDir().mkpath(w.path(qPrintable(real)));
    if (folder != real)
        QVERIFY(QFile::link(w.path("kontor"), w.path("lenke")));
    const QString other = w.path(qPrintable(folder + "/TOVALDIR.INI"));
    w.writeFile(other, before);
    hs_reg::SetVersionedFiles({w.ini, other});

    platform::WriteTextFile(w.ini, QStringLiteral("[STANDARD]\nFirma_Navn=Her\n"));
    platform::WriteTextFile(other, QStringLiteral("[STANDARD]\nFirma_Navn=Der\n"));

    // The maker folder's own settings keep their versions where they always were.
    QCOMPARE(hs_reg::VersionsFolderOf(w.ini), w.versions());
    const QString realFolder = QFileInfo(w.path(qPrintable(real))).canonicalFilePath();
    const QString theirs = w.versions() + "mapper/" + hs_reg::VersionsFolderName(realFolder) + u'/';
    QCOMPARE(hs_reg::VersionsFolderName(realFolder).contains(u'~'),
             QTest::currentDataTag() == QByteArray("a long path"));
    QCOMPARE(hs_reg::VersionsFolderOf(other), theirs);
    const QString dialog = QStringLiteral("dialog:") + QString::fromLatin1(before);
    QCOMPARE(w.kept(w.ini), QStringList{dialog});
    QCOMPARE(w.kept(other), QStringList{dialog});
    const QStringList ours = QDir(w.versions()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(ours, QStringList{hs_reg::VersionsOf(w.ini).first().id});
    QCOMPARE(QDir(theirs).entryList(QDir::Files | QDir::Hidden), QStringList{hs_reg::VersionsOf(other).first().id});
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFileInfo(w.versions() + "mapper").permissions(), own);
    QCOMPARE(QFileInfo(theirs).permissions(), own);

    // A version of the other folder's file is not restored into this one.
    const QByteArray here = Fixture::readFile(w.ini);
    try {
        hs_reg::RestoreVersion(hs_reg::VersionsOf(other).first(), w.ini, platform::LockWait::None);
        QFAIL("another folder's version was restored");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("i en annen mappe for innstillinger")), qPrintable(e.message()));
    }
    QCOMPARE(Fixture::readFile(w.ini), here);
    QCOMPARE(w.log(), QStringList{});
}

// clang-format off
void TestVersions::nameOfAFoldersVersions_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("a folder") << "/srv/tovaldir/etc" << "%2Fsrv%2Ftovaldir%2Fetc";
    QTest::newRow("a percent sign") << "/kontor 100%/etc" << "%2Fkontor 100%25%2Fetc";
    QTest::newRow("an escape-like name") << "/a%2Fb" << "%2Fa%252Fb";
    QTest::newRow("letters of our own") << "/srv/Troms\u00F8/\u00C6rlig" << "%2Fsrv%2FTroms\u00F8%2F\u00C6rlig";
    QTest::newRow("the root") << "/" << "%2F";
    QTest::newRow("200 bytes") << "/" + QString(197, u'a') << "%2F" + QString(197, u'a');
    // Longer: 16 hex digits of the SHA-256 of the path, "~", its last 120 bytes.
    QTest::newRow("201 bytes") << "/" + QString(198, u'a') << "5666198e9b3c73a5~" + QString(120, u'a');
    QTest::newRow("a long path") << "/" + QString(250, u'a') << "46d5fa800bd560df~" + QString(120, u'a');
    QTest::newRow("an escape not cut") << "/" + QString(200, u'a') + "/" + QString(118, u'b')
                                       << "bab3457fe5f38256~" + QString(118, u'b');
    QTest::newRow("a letter not cut") << "/" + QString(150, u'\u00F8') + "x"
                                      << "886c302304e89205~" + QString(59, u'\u00F8') + "x";
}
// clang-format on

// The name of a settings folder's versions folder reads as its path, and is
// never too long for a file name.
void TestVersions::nameOfAFoldersVersions()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(hs_reg::VersionsFolderName(folder), name);
}

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"

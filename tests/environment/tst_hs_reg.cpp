// The settings store, the folder keys, machine and user identification, the
// installation tree and the temporary-file cleanup.

#include "environment/hs_reg.h"
#include "log/logfile.h"
#include "platform/core/error.h"
#include "platform/core/folderwalk.h"
#include "platform/core/program.h"
#include "platform/core/registry.h"
#include "platform/core/sharedfile.h"
#include "support/environment.h"
#include "support/filewrites.h"
#include "support/mountns.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

using testsupport::Fixture;
using testsupport::ScopedEnv;
using testsupport::ScopedRegistry;

namespace {

// A fixture with a settings file at <root>/etc/TOVALDIR.INI, loaded.
struct Store : Fixture {
    // Sets up the settings folder and, unless create is false, a file with the given content, then
    // points the module at that path and loads it. The order matters: loading reads whatever path
    // is set at that moment. With no arguments the file exists but is empty; with create false
    // there is no file, yet the store is still loaded, so a test can watch the first save bring
    // the file into being.
    explicit Store(const QByteArray& content = {}, bool create = true)
    {
        ini = path("etc/TOVALDIR.INI");
        // The folder is made even when the file is not, because a save builds its temporary file
        // beside the settings file and needs somewhere to put it.
        QDir().mkpath(path("etc"));
        if (create)
            writeFile(ini, content);
        hs_reg::SetSettingsPath(ini);
        hs_reg::LoadIniFile();
    }
    // Tests read and rewrite the file through this path directly, past the loaded store. That is
    // how they play another program, or tell what is on disk from what is only in memory.
    QString ini;
};

// Every save makes a new file (a temporary file renamed over the old one), so
// the file's inode tells whether a resolution wrote it.
ino_t inodeOf(const QString& path)
{
    // Gives 0 when the file cannot be looked up. Comparing two results tells one save from none:
    // the new temporary file exists while the old file still does, so the two cannot share a
    // number. Across several saves a freed number may come back, so compare with the inode taken
    // just before the step under test.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

const QString kTcpip = QStringLiteral("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
const QString kInterfaces = kTcpip + QStringLiteral("\\Interfaces");
const QString kComputer = QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName");
const QString kPrinters = QStringLiteral("System\\CurrentControlSet\\Control\\Print\\Printers");
const QString kLogon = QStringLiteral("Network\\Logon");
// Marks a table cell whose environment variable is to be absent. An empty cell means something
// else, a variable that is set to an empty text, and several rows depend on that difference.
const QString kUnset = QStringLiteral("<unset>");

std::optional<QString> envValue(const QString& v) { return v == kUnset ? std::nullopt : std::optional<QString>(v); }

// One registry value from a table cell: "-" none, "*" a value of another type
// (such as a list of strings), anything else a single string.
void setCell(platform::MemRegistry& reg, const QString& key, const QString& name, const QString& cell)
{
    // The key is added before the cell is looked at, so "-" still leaves a key that exists without
    // the value. The user name test needs exactly that state, which differs from having no key.
    reg.AddKey(key);
    if (cell == u'*')
        reg.SetOther(key, name);
    else if (cell != u'-')
        reg.SetString(key, name, cell);
}

// Makes one file impossible to delete for the length of a test, as root too:
// the immutable flag where the file system has it, else a read-only tmpfs
// mounted on the file's folder. Undone when it goes.
class Undeletable {
public:
    // folder is created (or mounted) here and holds the one file name.
    Undeletable(const QString& folder, const QString& name) : file_(folder + u'/' + name)
    {
        // Tries the immutable flag first and falls back to a mount, as the flag touches one file
        // and needs no mounting. After either way has worked ok() is true; when neither has, the
        // object holds nothing that makes the file undeletable and the caller is expected to skip
        // its test.
        QDir().mkpath(folder);
        QFile f(file_);
        // The byte is written and the file closed before the flag is set, since an immutable file
        // can no longer be opened for writing.
        if (f.open(QIODevice::WriteOnly) && f.write("x") == 1) {
            f.close();
            if (setImmutable(true)) {
                how_ = QStringLiteral("immutable");
                return;
            }
            // Without this the file would lie hidden under the tmpfs mounted below and show up
            // again, deletable, once that is unmounted.
            QFile::remove(file_);
        }
        // Mounting needs root. Returning here leaves how_ empty, so ok() reports that no way was
        // found.
        if (::geteuid() != 0)
            return;
        // Recorded before the mount is tried and cleared when it fails, so the destructor unmounts
        // exactly what was mounted. If a later step fails, the member stays set and the mount is
        // still undone.
        mount_ = folder;
        const QString m = QStringLiteral("mount -t tmpfs -o size=64k tmpfs '%1' 2>/dev/null").arg(folder);
        if (std::system(qPrintable(m)) != 0) {
            mount_.clear();
            return;
        }
        // The mount covers what the folder held, so the file has to be made again inside the
        // tmpfs, and before the remount below turns it read-only.
        QFile g(file_);
        if (g.open(QIODevice::WriteOnly) && g.write("x") == 1) {
            g.close();
            if (std::system(qPrintable(QStringLiteral("mount -o remount,ro '%1' 2>/dev/null").arg(folder))) == 0)
                how_ = QStringLiteral("read-only mount");
        }
    }
    ~Undeletable()
    {
        // The flag has to come off before the test's folder can be removed. A test therefore
        // declares this object after its Store: locals go in reverse order, so the file is
        // deletable again by the time the fixture cleans up.
        if (how_ == QLatin1String("immutable"))
            setImmutable(false);
        if (!mount_.isEmpty())
            if (std::system(qPrintable(QStringLiteral("umount '%1'").arg(mount_))) != 0)
                qWarning("%s stays mounted", qPrintable(mount_));
    }
    // A copy would undo the flag or the mount a second time, and the first of the two to go would
    // end the protection while the other still counts on it.
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool ok() const { return !how_.isEmpty(); }

private:
    bool setImmutable(bool on) { return testsupport::SetImmutable(file_, on); }
    QString file_;
    // Empty unless a tmpfs is mounted on the folder. It is kept apart from how_ because the mount
    // can succeed while the remount to read-only fails: then ok() is false but there is still
    // something to unmount.
    QString mount_;
    QString how_;
};

// Lists names without order guarantees beyond QDir's default sorting. A folder that does not exist
// gives an empty list just as an empty one does, so a test that cares checks the folder itself as
// well.
QStringList everythingIn(const QString& folder)
{
    // Hidden brings in names that start with a dot, and System brings in dangling links, which
    // QDir otherwise leaves out. Without them a cleanup that left such entries behind would look
    // complete.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What the cleanup's walk tells, and a hook where it is about to open a folder
// it has looked at: there a test changes the tree under it.
struct WalkLog : platform::FolderWalkReport {
    // Runs synchronously inside the walk, between its look at a folder and its opening of it. Left
    // empty, the walk goes on undisturbed.
    std::function<void(const QString&)> entering;
    // Folders in the order the walk reported them: those it could not remove, those on another
    // file system, and those no longer where it left them. Tests compare whole lists, so an extra
    // report fails them too.
    QStringList notRemoved, otherMounts, moved;
    void enteringFolder(const QString& folder) override
    {
        if (entering)
            entering(folder);
    }
    void leftFolder() override {}
    void removingFile(const QString&) override {}
    void fileNotRemoved(const QString&) override {}
    void folderNotRemoved(const QString& folder) override { notRemoved << folder; }
    void otherFileSystem(const QString& folder) override { otherMounts << folder; }
    void folderMoved(const QString& folder) override { moved << folder; }
};

} // namespace

// The functions under test work on state shared by the whole process: the loaded store, the
// current section, the options and the log. Each test function therefore builds its own Store or
// Fixture before it calls them. A slot whose name ends in _data fills the table for the slot of
// the same name, which QtTest then runs once per row.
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
    void resolveLeavesOutAWriteThatChangesNothing();
    void collectedResolutionsWriteOnce_data();
    void collectedResolutionsWriteOnce();
    void collectedWritesComeBeforeTheFileIsReadAgain_data();
    void collectedWritesComeBeforeTheFileIsReadAgain();
    void folderWritesNeverEndTheProgram();
    void writeFolderKey();
    void logFolderFallsBackToTheMakerFolder();
    void makerFolderWithoutAppdata();
    void makerFolderIsCleanAndNeverAtTheRoot_data();
    void makerFolderIsCleanAndNeverAtTheRoot();
    void programFolderTheFileCannotHold_data();
    void programFolderTheFileCannotHold();
    void folderKeysTheFileCannotHold_data();
    void folderKeysTheFileCannotHold();
    void makerFolderTheFileCannotHold();
    void makerFolderAtTheLengthLimit_data();
    void makerFolderAtTheLengthLimit();
    void keyCutAtTheLimitIsNotUsed();
    void programTextPath_data();
    void programTextPath();

    void userName_data();
    void userName();
    void userNameIsSettledOnce();
    void noNameAtAllIsBruker();
    void ipAddress_data();
    void ipAddress();
    void loginLine_data();
    void loginLine();
    void registryTextsAreCut();
    void hostsFolder_data();
    void hostsFolder();

    void mkdirsafe_data();
    void mkdirsafe();
    void installFolderTree_data();
    void installFolderTree();

    void clearFolderTree_data();
    void clearFolderTree();
    void symbolicLinksAreRemovedNotFollowed();
    void undeletableFileIsReported();
    void temporaryFiles_data();
    void temporaryFiles();
    void cleanupNeverLeavesItsFolder_data();
    void cleanupNeverLeavesItsFolder();
    void deepTreeWithFewResources();
    void cleanupEmptiesTheFolderItChecked_data();
    void cleanupEmptiesTheFolderItChecked();
    void walkStopsWhereItsTreeWasMovedAway();
    void walkEntersNoFolderMountedOnTheWay();
};

// clang-format off
void TestHsReg::booleans_data()
{
    // A boolean is read as an integer and compared with zero. "-1" and "2" are therefore true,
    // while "Ja" and "true" are not numbers, read as 0 and come out false, just like an empty or
    // missing value.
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
// clang-format on

void TestHsReg::booleans()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, value);
    // No section is chosen before the read, so this also relies on STANDARD being the current
    // section after a load.
    Store s("[STANDARD]\r\n" + line + "\r\n");
    QCOMPARE(hs_reg::ReadIniBool(QStringLiteral("k")), value);
}

// clang-format off
void TestHsReg::integers_data()
{
    // A value counts only when the whole of it is a decimal number that fits 32 bits; everything
    // else reads as 0. So "12abc" gives 0 and not 12, and a caller cannot tell a faulty value from
    // a stored 0.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("value");
    QTest::newRow("positive") << QByteArray("k=42") << 42;
    QTest::newRow("negative") << QByteArray("k=-4") << -4;
    QTest::newRow("digits then letters") << QByteArray("k=12abc") << 0;
    QTest::newRow("letters") << QByteArray("k=abc") << 0;
    // One more than the largest 32-bit value, 2147483647. It gives 0 instead of wrapping round to
    // a negative number, while the two limits themselves are read exactly.
    QTest::newRow("too big for 32 bits") << QByteArray("k=2147483648") << 0;
    QTest::newRow("smallest") << QByteArray("k=-2147483648") << INT32_MIN;
    QTest::newRow("largest") << QByteArray("k=2147483647") << INT32_MAX;
    QTest::newRow("decimal point") << QByteArray("k=1.5") << 0;
    QTest::newRow("missing") << QByteArray("j=1") << 0;
    // Decimal only: a leading zero means nothing, and C's other notations are text.
    QTest::newRow("leading zero") << QByteArray("k=010") << 10;
    // Read as octal, "08" would be no number at all; read as decimal it is 8.
    QTest::newRow("leading zero, 8") << QByteArray("k=08") << 8;
    QTest::newRow("hexadecimal") << QByteArray("k=0x10") << 0;
}
// clang-format on

void TestHsReg::integers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, value);
    Store s("[standard]\r\n" + line + "\r\n");
    // The file has "[standard]" and "k" in small letters while the read asks for "K" in STANDARD:
    // neither section names nor key names depend on the case of their letters.
    QCOMPARE(hs_reg::ReadIniInteger(QStringLiteral("K")), value);
}

void TestHsReg::textCuts()
{
    // Reading cuts at 255 characters even though the file holds 300, so the limit holds for
    // content written by other programs as well. The writes further down show that values are also
    // cut before they reach the disk.
    Store s("[STANDARD]\r\nlong=" + QByteArray(300, 'x') + "\r\n");
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("long")), QString(255, u'x'));
    hs_reg::WriteIniString(QStringLiteral("k"), QString(300, u'y'));
    hs_reg::WriteIniInteger(QStringLiteral("i"), -17);
    hs_reg::WriteIniBool(QStringLiteral("b"), true);
    hs_reg::SaveIniFile();
    // Reading the file itself, not the store, is what proves the cut value was saved. It also
    // fixes the stored forms: an integer as plain decimal, true as 1, and new keys in the order
    // they were written.
    const QByteArray disk = Fixture::readFile(s.ini);
    QVERIFY(disk.contains("\r\nk=" + QByteArray(255, 'y') + "\r\n"));
    QVERIFY(disk.contains("\r\ni=-17\r\nb=1\r\n"));
    // A key name over 255 characters is cut the same way.
    hs_reg::WriteIniString(QString(256, u'n'), QStringLiteral("v"));
    // The 256-character name was stored under its first 255 characters, so two long names that
    // differ only after that point share one key.
    QCOMPARE(hs_reg::ReadIniString(QString(255, u'n')), QStringLiteral("v"));
}

void TestHsReg::sections()
{
    Store s;
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));
    // Section names have their own, shorter limit: 70 characters are cut to 63, whereas keys and
    // values keep 255.
    hs_reg::SetIniSection(QString(70, u's'));
    QCOMPARE(hs_reg::CurrentIniSection(), QString(63, u's'));
    hs_reg::WriteIniString(QStringLiteral("k"), QStringLiteral("v"));
    hs_reg::SetIniSection(QStringLiteral("OTHER"));
    hs_reg::SetIniSection(QStringLiteral("THIRD"));
    // Going back means going to STANDARD. There is no stack: after OTHER and THIRD the reset does
    // not return to OTHER, so code that must keep its caller's section has to remember the name
    // itself.
    hs_reg::ResetIniSection();
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("STANDARD"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QString());
    // Sixty-three capital letters reach the section written above through 70 small ones. The name
    // was cut when it was set, and the lookup ignores case.
    hs_reg::SetIniSection(QString(63, u'S'));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("v"));

    // A section handle reads and writes its own section, cut as the current
    // one is, and leaves the current section where it is.
    hs_reg::SetIniSection(QStringLiteral("OTHER"));
    // The name is fixed when the handle is made. Unlike a SetIniSection and ResetIniSection pair,
    // the handle needs nothing restored afterwards, which is why its writes below leave OTHER as
    // the current section.
    const hs_reg::Section folders(u"FOLDERS");
    folders.writeString(QString(300, u'k'), QString(300, u'v'));
    folders.writeInteger(QStringLiteral("n"), -7);
    folders.writeBool(QStringLiteral("b"), true);
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("OTHER"));
    // "n" is absent from OTHER, so the handle's write went to FOLDERS and not to whichever section
    // was current.
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("n")), QString());
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    QCOMPARE(hs_reg::ReadIniString(QString(255, u'k')), QString(255, u'v'));
    QCOMPARE(hs_reg::ReadIniInteger(QStringLiteral("n")), -7);
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("b")), QStringLiteral("1"));
    // Written through the current section and read back through the handle on the next line: both
    // work on the same store, and the handle keeps no copy of its own.
    hs_reg::WriteIniString(QStringLiteral("w"), QStringLiteral("x"));
    QCOMPARE(folders.readString(QStringLiteral("w")), QStringLiteral("x"));
    QCOMPARE(folders.readInteger(QStringLiteral("n")), -7);
    QVERIFY(folders.readBool(QStringLiteral("b")));
    QCOMPARE(hs_reg::Section(QString(70, u's')).readString(QStringLiteral("k")), QStringLiteral("v"));
    QCOMPARE(hs_reg::Section(QString(70, u's')).name(), QString(63, u's'));
    // Cut takes 255 as its limit when none is given. Both calls keep the beginning of the text and
    // drop the rest.
    QCOMPARE(hs_reg::Cut(QString(256, u'x')), QString(255, u'x'));
    QCOMPARE(hs_reg::Cut(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    hs_reg::ResetIniSection();
}

void TestHsReg::accessorsWithoutAStoreFail()
{
    // A plain Fixture, as Store would load a file. Without a loaded store reads and writes throw
    // instead of returning an empty text or dropping the value, so forgetting to load shows at
    // once.
    Fixture fx;
    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::ReadIniString(QStringLiteral("k")));
    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::WriteIniInteger(QStringLiteral("k"), 1));
    QVERIFY(!hs_reg::IniFileLoaded());
}

void TestHsReg::flushRewritesAndReloads()
{
    Store s("[STANDARD]\r\nk=v\r\n");
    // Another program changes the file; a flush without changes of this run
    // still writes the file, keeps the other program's value, and then reads
    // the file again.
    s.writeFile(s.ini, "[STANDARD]\r\nk=changed\r\n");
    // Taken after the other program's write, so a difference below can only come from the flush.
    const ino_t before = inodeOf(s.ini);
    hs_reg::SetIniSection(QStringLiteral("X"));
    hs_reg::FlushIniFile();
    QVERIFY(inodeOf(s.ini) != before);
    // The store still held "v" from the load, yet the file keeps "changed". Only keys this run has
    // changed are carried into the file, so an old value in memory does not overwrite a newer one
    // on disk.
    QCOMPARE(Fixture::readFile(s.ini), QByteArray("[STANDARD]\r\nk=changed\r\n"));
    // The reload replaces the content but not the current section, which need not even exist in
    // the file: X has no keys here.
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("X"));
    hs_reg::ResetIniSection();
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("changed"));
    s.writeFile(s.ini, "[STANDARD]\r\nk=later\r\n");
    // Freeing first means the load starts from nothing. The value on disk was changed in between,
    // so reading "later" shows that no earlier content survives.
    hs_reg::FreeIniFile();
    hs_reg::LoadIniFile();
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("later"));
}

void TestHsReg::failedFlushKeepsTheStore()
{
    Store s("[STANDARD]\r\nk=v\r\n");
    hs_reg::WriteIniString(QStringLiteral("k"), QStringLiteral("edited"));
    // With the folder gone a save cannot make its temporary file. Unlike removing write
    // permission, this fails for root too, so the test behaves the same whoever runs it.
    QDir(s.path("etc")).removeRecursively();
    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::FlushIniFile());
    // A flush saves first and reads again afterwards. As the save threw, the reload must not have
    // happened: the edit is still in memory, and a later save can try again.
    QVERIFY(hs_reg::IniFileLoaded());
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QStringLiteral("edited"));
}

void TestHsReg::unreadableFileIsNeverWritten()
{
    Fixture fx;
    const QString ini = fx.path("etc/TOVALDIR.INI");
    QDir().mkpath(ini); // a folder where the file should be: it cannot be read
    hs_reg::SetSettingsPath(ini);
    hs_reg::LoadIniFile();
    // The user is told once, at loading, with a text that names the file. The steps further down
    // must not repeat the complaint in the log.
    QCOMPARE(fx.messages.size(), 1);
    QVERIFY(fx.messages[0].startsWith(QStringLiteral("FEIL|")));
    QVERIFY(fx.messages[0].contains(ini));
    // The file counts as protected from here on while the store itself is loaded and empty, so the
    // program can run on default values. An explicit flush throws, but the writes made by
    // resolving a folder or shutting down are left out quietly.
    QVERIFY(hs_reg::SettingsFileProtected());
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("k")), QString());

    QVERIFY_THROWS_EXCEPTION(platform::Error, hs_reg::FlushIniFile());
    textfil::SetLogSwitch(true);
    textfil::LogFileName(fx.root() + u'/');
    hs_reg::tovaldirpath(QStringLiteral("data"));
    hs_reg::ShutdownIniFile();
    // Still a folder, so neither the flush, the resolution nor the shutdown replaced it with a
    // file.
    QVERIFY(QFileInfo(ini).isDir());
    QCOMPARE(Fixture::logMessages(textfil::LogFile()).filter(QStringLiteral("FEIL")), QStringList());
}

// clang-format off
void TestHsReg::shutdown_data()
{
    // Each row gives what has happened to the file, what must be on disk afterwards and what the
    // log must hold. A read-only file is a choice and passes in silence, while a missing folder, a
    // full disk and a held lock are failures that get a log line. An empty onDisk stands for a
    // file that is not there.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("written") << "normal" << QByteArray("[STANDARD]\r\nk=new\r\n") << QStringList();
    QTest::newRow("read-only") << "readonly" << QByteArray("[STANDARD]\r\nk=old\r\n") << QStringList();
    QTest::newRow("folder removed") << "gone" << QByteArray() << QStringList{"INI-CRASH i HS_REG"};
    QTest::newRow("disk full") << "full" << QByteArray("[STANDARD]\r\nk=old\r\n") << QStringList{"INI-CRASH i HS_REG"};
    // Another program holds the lock past the brief wait: this run's change
    // is not written, and the log says so.
    QTest::newRow("locked elsewhere") << "locked" << QByteArray("[STANDARD]\r\nk=old\r\n") << QStringList{"INI-CRASH i HS_REG"};
}
// clang-format on

void TestHsReg::shutdown()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, log);
    // The store is loaded while everything is still in order, and the change is made in memory
    // before the trouble is arranged. So it is the shutdown, and not the load, that meets the
    // trouble.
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
        // Mounting on the folder hides the settings file that was there, so the file is written
        // again inside the small file system. The mount is declared after the Store and is thus
        // gone before the fixture removes its folders.
        full = std::make_unique<testsupport::MountedTmpfs>(s.path("etc"), QStringLiteral("size=16k"));
        if (!full->mounted())
            QSKIP(
                qPrintable(QStringLiteral("no small tmpfs here (%1): the full disk is not tried").arg(full->error())));
        s.writeFile(s.ini, "[STANDARD]\r\nk=old\r\n");
        QFile filler(s.path("etc/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // The flush is what finds the limit: QFile buffers, so write alone can report success for
        // bytes that no longer fit. The loop ends at the first page that cannot be stored.
        while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {}
    }
    // The optional lets the lock outlive the branch that takes it and still be released by hand. A
    // second lock object in this process plays the other program.
    std::optional<platform::SharedFileLock> held;
    if (situation == QLatin1String("locked"))
        held.emplace(s.ini, platform::LockWait::None);
    hs_reg::ShutdownIniFile();
    // Released after the shutdown has given up and before the file is read, so the lock is held
    // for the whole attempt and no longer.
    held.reset();
    // The store is let go whether or not the save worked. Shutdown does not throw: the outcome is
    // left in the log and on disk.
    QVERIFY(!hs_reg::IniFileLoaded());
    QCOMPARE(Fixture::readFile(s.ini), onDisk);
    QCOMPARE(Fixture::logMessages(logFile), log);
}

void TestHsReg::emptyFolderNameTouchesNothing()
{
    // An empty name asks for the maker folder itself. There is no key to resolve or store, so the
    // settings file, absent at the start, must still be absent.
    Store s({}, false);
    QCOMPARE(hs_reg::tovaldirpath(QString()), s.maker());
    QVERIFY(!QFile::exists(s.ini));
}

// clang-format off
void TestHsReg::resolveCreatesInsideTheMakerFolderOnly_data()
{
    // A folder is created only when it lies below the maker folder, and not when its name is
    // exactly "bin". In the other cases the path is still returned and stored, so creating a
    // folder elsewhere is up to whoever chose it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");   // "" = no key; "@" stands for the test's root
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("created");
    QTest::newRow("default") << "data" << "" << "@/appdata/Tovaldir/data/" << true;
    QTest::newRow("name with backslashes") << "export\\html\\varer" << "" << "@/appdata/Tovaldir/export/html/varer/" << true;
    QTest::newRow("bin is never created") << "bin" << "" << "@/appdata/Tovaldir/bin/" << false;
    QTest::newRow("BIN is, the test is exact") << "BIN" << "" << "@/appdata/Tovaldir/BIN/" << true;
    QTest::newRow("outside the maker folder") << "backup" << "@/elsewhere/backup" << "@/elsewhere/backup/" << false;
    // The comparison with the maker folder minds the case of letters: TOVALDIR is a different
    // folder from Tovaldir here, so nothing is created in it.
    QTest::newRow("maker folder in other letters") << "backup" << "@/appdata/TOVALDIR/backup" << "@/appdata/TOVALDIR/backup/"
                                                   << false;
    QTest::newRow("stored without separator") << "sync" << "@/appdata/Tovaldir/mysync" << "@/appdata/Tovaldir/mysync/" << true;
}
// clang-format on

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
    // For rows with created false the folder must really be missing, which shows that a returned
    // path is no promise that the folder exists.
    QCOMPARE(QFileInfo(expected).isDir(), created);
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    // The key is the name as given plus "_folder", backslashes included, while the stored path has
    // forward slashes. "export\\html\\varer" thus has the key "export\\html\\varer_folder" and a
    // value ending in "export/html/varer/".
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
    // There is no file at first, so the content compared below comes from the resolution alone. It
    // works in FOLDERS but must hand back MINE as the current section.
    Store s({}, false);
    hs_reg::SetIniSection(QStringLiteral("MINE"));
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("MINE"));
    const QByteArray first = Fixture::readFile(s.ini);
    QVERIFY(first.contains("[FOLDERS]\r\ndata_folder=" + QFile::encodeName(s.maker()) + "data/\r\n"));
    // A resolution that changes nothing leaves what another program wrote since.
    s.writeFile(s.ini, "[ANNET]\r\n");
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(Fixture::readFile(s.ini), QByteArray("[ANNET]\r\n"));
    // One that changes its key writes that key into the other program's content.
    QDir().mkpath(s.path("andre"));
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    hs_reg::WriteIniString(QStringLiteral("data_folder"), s.path("andre/"));
    hs_reg::SetIniSection(QStringLiteral("MINE"));
    hs_reg::tovaldirpath(QStringLiteral("data"));
    // A merge and not an overwrite: the other program's section stays and the changed key is added
    // after it. What was in the old file but not changed by this run does not come back.
    QCOMPARE(Fixture::readFile(s.ini),
             "[ANNET]\r\n[FOLDERS]\r\ndata_folder=" + QFile::encodeName(s.path("andre/")) + "\r\n");
}

void TestHsReg::resolveLeavesOutAWriteThatChangesNothing()
{
    // The APPDATA of every fixture lies in a folder of its own.
    Store s;
    // Built to be exactly what resolving "data" would leave. Any rewrite then keeps the bytes the
    // same, and only the inode can show that it took place.
    const QByteArray resolved = "[STANDARD]\r\nFirma_Navn=Dravelund\r\n[FOLDERS]\r\ndata_folder="
        + QFile::encodeName(s.maker()) + "data/\r\n";
    s.writeFile(s.ini, resolved);
    hs_reg::LoadIniFile();
    // The run's first resolution writes, even when nothing changes.
    const ino_t original = inodeOf(s.ini);
    hs_reg::tovaldirpath(QStringLiteral("data"));
    const ino_t first = inodeOf(s.ini);
    QVERIFY(first != original);
    QCOMPARE(Fixture::readFile(s.ini), resolved);
    // After it, one that would leave the file as it is does not write.
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(inodeOf(s.ini), first);
    // A new key is written.
    hs_reg::tovaldirpath(QStringLiteral("backup"));
    const ino_t second = inodeOf(s.ini);
    QVERIFY(second != first);
    const QByteArray withBackup = Fixture::readFile(s.ini);
    QVERIFY(withBackup.endsWith("backup_folder=" + QFile::encodeName(s.maker()) + "backup/\r\n"));
    // Another program's change of the same length, in place: a resolution that
    // changes nothing leaves it, and a save keeps it (this run changed
    // nothing there), though stat alone cannot tell the file changed.
    {
        // Both names have nine letters, and ReadWrite opens without truncating, so size and inode
        // stay as they were. The inner block closes the file, which puts the bytes on disk before
        // anything is compared.
        QByteArray other = withBackup;
        other.replace("Dravelund", "Ravelunde");
        QFile f(s.ini);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(other), other.size());
    }
    QCOMPARE(inodeOf(s.ini), second);
    QByteArray other = withBackup;
    other.replace("Dravelund", "Ravelunde");
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(inodeOf(s.ini), second);
    QCOMPARE(Fixture::readFile(s.ini), other);
    // An explicit save always writes.
    hs_reg::SaveIniFile();
    // The save writes even though this run has changed nothing, and it takes the other program's
    // value into the store on the way: the read below gives "Ravelunde" without a new load.
    QVERIFY(inodeOf(s.ini) != second);
    QCOMPARE(Fixture::readFile(s.ini), other);
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("Firma_Navn")), QStringLiteral("Ravelunde"));
}

// The resolutions of one piece of work in a collector: the file is written
// once, when the outermost collector ends, with the bytes the resolutions one
// by one would have left.
// clang-format off
void TestHsReg::collectedResolutionsWriteOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::newRow("no file yet") << QByteArray() << false;
    QTest::newRow("a file of the suite")
        << QByteArray("; fra Tovaldir\n[STANDARD]\nFirma_Navn=Dravelund\n[FOLDERS]\ndata_folder=/ute/data\n") << true;
}
// clang-format on

void TestHsReg::collectedResolutionsWriteOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    // The same five steps serve all three rounds, so their results can be compared byte for byte.
    // The first only sets a key in memory; the resolutions after it are what lead to writes.
    const auto resolve = [] {
        hs_reg::WriteFolderKey(QStringLiteral("etc"), hs_reg::SettingsFolder());
        hs_reg::tovaldirpath(QStringLiteral("data"));
        hs_reg::tovaldirpath(QStringLiteral("backup"));
        hs_reg::LogFolder();
        hs_reg::tovaldirpath(QStringLiteral("export\\html\\varer"));
    };
    Store s(content, create);
    // Counts writes of the one file. Each take gives the number since the previous take, so the
    // calls have to stand directly around the step they measure.
    testsupport::FileWrites writes(s.path("etc"), QStringLiteral("TOVALDIR.INI"));
    QVERIFY(writes.watching());
    // One by one, as the resolutions write without a collector.
    resolve();
    // At least two writes without a collector. The test needs only that there is something to
    // save, not the exact number.
    QVERIFY(writes.take() >= 2);
    const QByteArray oneByOne = Fixture::readFile(s.ini);
    // The same run again from the start, now collected.
    hs_reg::ResetState();
    if (create)
        s.writeFile(s.ini, content);
    else
        QVERIFY(QFile::remove(s.ini));
    // Drops the count caused by the test's own restoring of the file, so that the collected round
    // begins at zero.
    writes.take();
    hs_reg::SetSettingsPath(s.ini);
    hs_reg::LoadIniFile();
    {
        // Collectors nest. The end of the inner one writes nothing, and neither does a resolution
        // made after it, because the outer one is still open. Up to that point the file must be
        // untouched, or still missing.
        const hs_reg::WriteCollector outer;
        {
            const hs_reg::WriteCollector inner;
            resolve();
        }
        QCOMPARE(writes.take(), 0);
        hs_reg::tovaldirpath(QStringLiteral("data"));
        QCOMPARE(writes.take(), 0);
        QCOMPARE(QFileInfo::exists(s.ini), create);
        if (create)
            QCOMPARE(Fixture::readFile(s.ini), content);
    }
    // The outer collector's destructor made this single write. The bytes equal those of the
    // separate resolutions, so collecting changes when the file is written and not what it holds.
    QCOMPARE(writes.take(), 1);
    QCOMPARE(Fixture::readFile(s.ini), oneByOne);
    // The run has written the file: a collector whose resolutions change
    // nothing writes nothing.
    {
        const hs_reg::WriteCollector again;
        resolve();
    }
    QCOMPARE(writes.take(), 0);
}

// What reads the file from disk or lets the store go writes what is collected
// first, so no resolution's key is lost; the collector then has nothing left.
// clang-format off
void TestHsReg::collectedWritesComeBeforeTheFileIsReadAgain_data()
{
    // The number picks the call made while a write is still being held back. The five calls have
    // the same duty: the collected key must be on disk by the time they return.
    QTest::addColumn<int>("step");
    QTest::newRow("LoadIniFile") << 0;
    QTest::newRow("FreeIniFile") << 1;
    QTest::newRow("FlushIniFile") << 2;
    QTest::newRow("WriteCollectedNow") << 3;
    QTest::newRow("ShutdownIniFile") << 4;
}
// clang-format on

void TestHsReg::collectedWritesComeBeforeTheFileIsReadAgain()
{
    QFETCH(int, step);
    Store s("[STANDARD]\r\n");
    testsupport::FileWrites writes(s.path("etc"), QStringLiteral("TOVALDIR.INI"));
    const QByteArray key = "data_folder=" + QFile::encodeName(s.maker()) + "data/\r\n";
    {
        // The collector stays open past the call under test. The final check, after this block,
        // shows that its destructor does not write the same key a second time.
        const hs_reg::WriteCollector collector;
        hs_reg::tovaldirpath(QStringLiteral("data"));
        QCOMPARE(writes.take(), 0);
        switch (step) {
        case 0:
            hs_reg::LoadIniFile();
            break;
        case 1:
            hs_reg::FreeIniFile();
            break;
        case 2:
            hs_reg::FlushIniFile();
            break;
        case 3:
            hs_reg::WriteCollectedNow();
            break;
        case 4:
            hs_reg::ShutdownIniFile();
            break;
        }
        // One write has happened and the key is in the file, although the collector has not ended.
        // For a load or a flush this must come before the reading, or the new content would
        // replace the key in memory.
        QCOMPARE(writes.take(), 1);
        QVERIFY(Fixture::readFile(s.ini).endsWith(key));
        // Freeing and shutting down leave no store, and reading would then throw. In the other
        // three cases the key must also still be readable from memory.
        if (hs_reg::IniFileLoaded()) {
            hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
            QCOMPARE(hs_reg::ReadIniString(QStringLiteral("data_folder")), s.maker() + QStringLiteral("data/"));
            hs_reg::ResetIniSection();
        }
    }
    QCOMPARE(writes.take(), 0);
}

void TestHsReg::folderWritesNeverEndTheProgram()
{
    Store s("[STANDARD]\r\n");
    textfil::SetLogSwitch(true);
    // The log lies beside the settings folder and not in it, so it is still there to take the
    // error line when that folder is removed.
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    // A read-only settings file is respected without complaint: the resolution returns, the file
    // keeps its bytes and no error is logged.
    QFile::setPermissions(s.ini, QFileDevice::ReadOwner);
    hs_reg::tovaldirpath(QStringLiteral("data"));
    QCOMPARE(Fixture::readFile(s.ini), QByteArray("[STANDARD]\r\n"));
    QCOMPARE(Fixture::logMessages(logFile).filter(QStringLiteral("FEIL")), QStringList());

    // Write permission is given back first, so that the missing folder is the one cause of the
    // failure that follows.
    QFile::setPermissions(s.ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(s.path("etc")).removeRecursively();
    // The save fails, but the resolution still returns the right path. The failure becomes a
    // single log line naming the file instead of an exception, so a caller that only wants a path
    // needs no handling for it.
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
    // A path is stored with a separator at its end. An empty path stays empty and does not turn
    // into "/", which would name the root folder, and a path that already ends in a separator gets
    // no second one.
    hs_reg::WriteFolderKey(QStringLiteral("a"), QStringLiteral("/x/y"));
    hs_reg::WriteFolderKey(QStringLiteral("b"), QString());
    hs_reg::WriteFolderKey(QStringLiteral("export\\html"), QStringLiteral("/h/"));
    QCOMPARE(hs_reg::CurrentIniSection(), QStringLiteral("MINE"));
    // Setting a key does not save. It reaches the disk with the next write, for instance when a
    // folder is resolved.
    QVERIFY(!QFile::exists(s.ini) || Fixture::readFile(s.ini).isEmpty());
    hs_reg::SetIniSection(QStringLiteral("folders"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("a_folder")), QStringLiteral("/x/y/"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("b_folder")), QString());
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("export\\html_folder")), QStringLiteral("/h/"));
}

void TestHsReg::logFolderFallsBackToTheMakerFolder()
{
    Store s;
    // The stored folder is outside the maker folder and does not exist, so it is not created. The
    // fallback goes below the maker folder, is created there and replaces the stored key, so later
    // runs find the folder that is really used.
    hs_reg::WriteFolderKey(QStringLiteral("log"), s.path("nowhere/log"));
    QCOMPARE(hs_reg::LogFolder(), s.maker() + QStringLiteral("log/"));
    QVERIFY(QFileInfo(s.maker() + QStringLiteral("log")).isDir());
    QVERIFY(!QFileInfo::exists(s.path("nowhere")));
    QVERIFY(Fixture::readFile(s.ini).contains("log_folder=" + QFile::encodeName(s.maker()) + "log/\r\n"));
}

void TestHsReg::makerFolderWithoutAppdata()
{
    Fixture fx;
    // Walks down the order of choice by taking away one variable at a time: APPDATA, then
    // XDG_DATA_HOME, then HOME, then the user database. The two values are kept so that they can
    // be put back at the end.
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qunsetenv("APPDATA");
    qputenv("XDG_DATA_HOME", "/xdg/data");
    QCOMPARE(hs_reg::MakerFolder(), QStringLiteral("/xdg/data/Tovaldir/"));
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "/home/kari");
    // HOME is not used bare as the other two are: ".local/share" comes between it and the maker
    // folder's name.
    QCOMPARE(hs_reg::MakerFolder(), QStringLiteral("/home/kari/.local/share/Tovaldir/"));
    // No HOME: the home folder of the password database, never the root.
    qunsetenv("HOME");
    QCOMPARE(hs_reg::MakerFolder(), platform::AccountHomeFolder() + QStringLiteral("/.local/share/Tovaldir/"));
    QVERIFY(!platform::AccountHomeFolder().isEmpty());
    QCOMPARE(hs_reg::FolderProblems(), QString());
    // A relative XDG_DATA_HOME counts as none.
    qputenv("HOME", "/home/kari");
    qputenv("XDG_DATA_HOME", "data");
    QCOMPARE(hs_reg::MakerFolder(), QStringLiteral("/home/kari/.local/share/Tovaldir/"));
    // A relative APPDATA is taken from the working directory.
    qputenv("APPDATA", "./rel/../app");
    // The path is cleaned as well as made absolute: "./rel/../app" below the working folder
    // becomes "/app", though no "rel" need exist.
    QCOMPARE(hs_reg::MakerFolder(), fx.work() + QStringLiteral("/app/Tovaldir/"));
    qputenv("HOME", home);
    if (!xdg.isEmpty())
        qputenv("XDG_DATA_HOME", xdg);
    else
        qunsetenv("XDG_DATA_HOME");
}

// clang-format off
void TestHsReg::makerFolderIsCleanAndNeverAtTheRoot_data()
{
    // In a child whose root is the test's folder: no password database, so
    // no account home folder; the working directory is /w, removed or not.
    QTest::addColumn<QString>("appdata");
    // Each row sets three variables and says whether the working folder still exists. Without it a
    // relative path has nothing to stand on, so there is no maker folder at all: an empty result
    // is given and not one at the root.
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("workingGone");
    QTest::addColumn<QString>("maker");   // "" when there is none
    QTest::addColumn<QString>("problems");   // FolderProblems(), where there is a maker folder
    QTest::newRow("APPDATA with ..") << "/box/appdata/../evil" << kUnset << kUnset << false << "/box/evil/Tovaldir/" << "";
    QTest::newRow("APPDATA above the root") << "/../box/x" << kUnset << kUnset << false << "/box/x/Tovaldir/" << "";
    // Climbing above the root stays at the root, so "/../../box/x" is the same folder as "/box/x".
    QTest::newRow("APPDATA twice above the root") << "/../../box/x" << kUnset << kUnset << false << "/box/x/Tovaldir/" << "";
    QTest::newRow("APPDATA at the root") << "/" << kUnset << kUnset << false << "/Tovaldir/" << "";
    QTest::newRow("XDG_DATA_HOME with ..") << kUnset << "/xdg/./a/../data/" << kUnset << false << "/xdg/data/Tovaldir/" << "";
    QTest::newRow("HOME at the root") << kUnset << kUnset << "/" << false << "/.local/share/Tovaldir/" << "";
    QTest::newRow("APPDATA relative") << "rel" << kUnset << kUnset << false << "/w/rel/Tovaldir/" << "";
    QTest::newRow("APPDATA relative, working directory gone") << "rel" << kUnset << kUnset << true << "" << "";
    // Only that one problem: the folders' keys are stored all the same.
    QTest::newRow("no home") << kUnset << kUnset << kUnset << false << "/w/.local/share/Tovaldir/"
                             << "Fant ingen hjemmemappe for brukeren (APPDATA, XDG_DATA_HOME og HOME er ikke satt, og "
                                "brukerdatabasen har ingen): mappene legges i /w/.local/share/Tovaldir/.";
    QTest::newRow("no home, working directory gone") << kUnset << kUnset << kUnset << true << "" << "";
}
// clang-format on

void TestHsReg::makerFolderIsCleanAndNeverAtTheRoot()
{
    // Changing the root needs privileges, and so the test is skipped for ordinary accounts instead
    // of failing.
    if (::geteuid() != 0)
        QSKIP("tried inside a changed root, which needs root");
    QFETCH(QString, appdata);
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(bool, workingGone);
    QFETCH(QString, maker);
    QFETCH(QString, problems);
    Fixture fx;
    QDir().mkpath(fx.path("w"));
    // The function runs in the child, and its return value comes back as rc. The codes 97 and 98
    // belong to this test's own preparation; 99 is taken as "no namespace to be had" and leads to
    // a skip. Environment changes made in the child do not reach the other tests.
    const int rc = testsupport::RunInChangedRoot(fx.root(), [&] {
        for (const auto& [name, value] :
             {std::pair{"APPDATA", appdata}, std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}}) {
            if (value == kUnset)
                qunsetenv(name);
            else
                qputenv(name, value.toLocal8Bit());
        }
        // The child steps into the folder before removing it. It is then a process whose working
        // folder no longer has a path, which is the state under test.
        if (::chdir("/w") != 0 || (workingGone && ::rmdir("/w") != 0))
            return 98;
        QFile result(QStringLiteral("/result"));
        if (!result.open(QIODevice::WriteOnly))
            return 97;
        // Three parts divided by line breaks: the maker folder, the reason there is none, and the
        // problems. The last part may have line breaks of its own, which is why the comparison
        // below joins everything from the third part on.
        result.write((hs_reg::MakerFolder() + u'\n' + hs_reg::MakerFolderNotFound() + u'\n' + hs_reg::FolderProblems())
                         .toUtf8());
        return 0;
    });
    if (rc == 99)
        QSKIP("no mount namespace of its own for the changed root");
    QCOMPARE(rc, 0);
    const QStringList result = QString::fromUtf8(Fixture::readFile(fx.path("result"))).split(u'\n');
    QCOMPARE(result.value(0), maker);
    // Where there is none, the reason says where nothing was found.
    const QString why = result.value(1);
    // Either a folder or a reason, not both and not neither: a caller can show the reason exactly
    // when the path is empty.
    QCOMPARE(why.isEmpty(), !maker.isEmpty());
    if (!why.isEmpty())
        QVERIFY2(why.contains(QStringLiteral("arbeidsmappen finnes ikke lenger")), qPrintable(why));
    if (!maker.isEmpty())
        QCOMPARE(result.mid(2).join(u'\n'), problems);
}

// clang-format off
void TestHsReg::programFolderTheFileCannotHold_data()
{
    QTest::addColumn<QString>("folder");   // below the test's folder
    // The code page has no "Ł", so the path could not be read back as the same folder once it had
    // been stored.
    QTest::newRow("a letter outside code page 1252") << "Łukasz/bin";
    QTest::newRow("longer than 255 characters") << QString(250, u'p') + QStringLiteral("/bin");
}
// clang-format on

void TestHsReg::programFolderTheFileCannotHold()
{
    QFETCH(QString, folder);
    // Both keys start with old values. If the installation merely left them alone when the new
    // paths do not fit, the old folders would still be in the file and the check below would fail.
    Store s("[FOLDERS]\r\nbin_folder=/old/bin/\r\ndoc_folder=/old/doc/\r\n");
    const QString program = s.path(folder) + QStringLiteral("/oppsett");
    QDir().mkpath(s.path(folder));
    platform::SetProgramFilePath(program);

    hs_reg::InstallFolderTree();
    hs_reg::SaveIniFile();
    platform::SetProgramFilePath({});

    // Stored empty, as every key the file cannot hold: never another folder.
    const QByteArray ini = Fixture::readFile(s.ini);
    QVERIFY2(ini.contains("\r\nbin_folder=\r\n") && ini.contains("\r\ndoc_folder=\r\n"), ini.constData());
    QVERIFY(!QFileInfo::exists(s.maker() + QStringLiteral("bin")));
    const QString problems = hs_reg::FolderProblems();
    // The bin and doc keys both derive from the program's folder. One text covers them together,
    // so that folder is named once and not once per key.
    QCOMPARE(problems.count(s.path(folder)), 1);
    QVERIFY2(problems.contains(QStringLiteral("bin_folder og doc_folder")), qPrintable(problems));
}

// clang-format off
void TestHsReg::folderKeysTheFileCannotHold_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stored");
    QTest::newRow("code page 1252") << "/home/Bjørn/x" << true;
    QTest::newRow("a letter outside it") << "/home/Łukasz/x" << false;
    QTest::newRow("a character beyond the BMP") << QStringLiteral("/home/x") + QString::fromUcs4(U"\U0001F600") << false;
    // A slash and 253 letters make 254 characters, and the added separator makes 255, the limit.
    // The next row has one letter more, reaches 256 and is not stored.
    QTest::newRow("255 characters") << u'/' + QString(253, u'a') << true;   // with the separator
    QTest::newRow("256 characters") << u'/' + QString(254, u'a') << false;
}
// clang-format on

void TestHsReg::folderKeysTheFileCannotHold()
{
    QFETCH(QString, path);
    QFETCH(bool, stored);
    Store s("[FOLDERS]\r\ndata_folder=/old/\r\n");
    hs_reg::WriteFolderKey(QStringLiteral("data"), path);
    hs_reg::SaveIniFile();
    // The flush reads the file again, so the comparison sees what the disk gives back and not the
    // text still in memory. A letter lost in the encoding would show here.
    hs_reg::FlushIniFile();
    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    // Stored exactly, or stored empty: never cut, never with "?".
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("data_folder")), stored ? path + u'/' : QString());
    hs_reg::ResetIniSection();
    // "?" is what an encoder typically puts in place of a letter it lacks. A path with it would
    // name a different folder, which is worse than no path.
    QVERIFY(!Fixture::readFile(s.ini).contains('?'));
}

void TestHsReg::makerFolderTheFileCannotHold()
{
    Store s("[FOLDERS]\r\n");
    const QString appdata = s.path("Łukasz");
    // Replaces the fixture's APPDATA until the end of the test, so the maker folder itself is one
    // the file cannot hold.
    testsupport::ScopedEnv env("APPDATA", appdata);
    const QString maker = appdata + QStringLiteral("/Tovaldir/");
    // What an older run stored: the path with "?" in place of the "Ł".
    hs_reg::WriteFolderKey(QStringLiteral("log"), s.path("?ukasz/Tovaldir/log/"));
    textfil::SetLogSwitch(true);

    // The folder is worked out from the environment and used, although its key cannot be stored.
    // The older run's key names a folder that does not exist, and it must be neither created nor
    // kept.
    const QString log = hs_reg::LogFolder();

    QCOMPARE(log, maker + QStringLiteral("log/"));
    QVERIFY(QFileInfo(log).isDir());
    QVERIFY(!QFileInfo::exists(s.path("?ukasz")));
    QVERIFY(Fixture::readFile(s.ini).contains("\r\nlog_folder=\r\n"));
    QVERIFY(!Fixture::readFile(s.ini).contains('?'));
    QCOMPARE(hs_reg::tovaldirpath(QStringLiteral("tmp")), maker + QStringLiteral("tmp/"));
    const QString problems = hs_reg::FolderProblems();
    QVERIFY2(problems.contains(maker) && problems.contains(QStringLiteral("tegntabell 1252")), qPrintable(problems));

    // The cleanup does not touch a folder whose key the file cannot hold.
    s.writeFile(maker + QStringLiteral("tmp/keep"), "x");
    const QString logFile = textfil::LogFileName(log);
    hs_reg::ClearTemporaryFiles(false);
    QVERIFY(QFileInfo::exists(maker + QStringLiteral("tmp/keep")));
    const QStringList lines = Fixture::logMessages(logFile);
    QCOMPARE(lines.filter(QStringLiteral("FEIL: tømmer ikke mappen ")).size(), 1);
}

// clang-format off
void TestHsReg::makerFolderAtTheLengthLimit_data()
{
    // The longest path under the maker folder is its "export/html/varer/".
    QTest::addColumn<int>("longest");
    // The limit is tested at the deepest folder and not at the maker folder, because the whole
    // tree has to fit for its keys to be stored.
    QTest::addColumn<bool>("fits");
    QTest::newRow("255 characters") << 255 << true;
    QTest::newRow("256 characters") << 256 << false;
}
// clang-format on

void TestHsReg::makerFolderAtTheLengthLimit()
{
    QFETCH(int, longest);
    QFETCH(bool, fits);
    Store s;
    const QString below = QStringLiteral("export/html/varer/");
    // Works backwards from the wanted length. "export/html/varer/" has 18 characters and
    // "/Tovaldir/" has 10, so for 255 APPDATA gets 227: 227 + 10 + 18 = 255. The rest of APPDATA
    // after the test's root is filled with one long folder name.
    const int appdataSize = longest - int(below.size()) - int(QStringLiteral("/Tovaldir/").size());
    const QString appdata = s.root() + u'/' + QString(appdataSize - int(s.root().size()) - 1, u'a');
    testsupport::ScopedEnv env("APPDATA", appdata);
    // Checks the test's own arithmetic before its result is judged, so that a changed folder name
    // shows up here and not as a puzzling failure below.
    QCOMPARE(hs_reg::MakerFolder().size() + below.size(), longest);
    const QString problems = hs_reg::FolderProblems();
    QCOMPARE(problems.isEmpty(), fits);
    if (!fits)
        QVERIFY2(problems.contains(hs_reg::MakerFolder()) && problems.contains(QStringLiteral("lengre enn 255 tegn")),
                 qPrintable(problems));
}

void TestHsReg::keyCutAtTheLimitIsNotUsed()
{
    Store s;
    // Filled up to exactly 255 characters, the length at which a longer path would have been cut.
    // A path of that length cannot be told from a cut one, so it is not used.
    const QString cutPath = s.path("x/") + QString(255 - s.path("x/").size(), u'y');
    QCOMPARE(cutPath.size(), 255);
    // The folder exists, so it is the length of the key and not a missing folder that makes the
    // resolution turn it down.
    QDir().mkpath(cutPath);
    // As an older run stored it: cut in the middle of a folder's name.
    s.writeFile(s.ini, "[FOLDERS]\r\nbackup_folder=" + QFile::encodeName(cutPath) + "\r\n");
    hs_reg::LoadIniFile();
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    QCOMPARE(hs_reg::tovaldirpath(QStringLiteral("backup")), s.maker() + QStringLiteral("backup/"));
    QCOMPARE(
        Fixture::logMessages(logFile).filter(QStringLiteral("FEIL: mappenøkkelen backup_folder er 255 tegn")).size(),
        1);
}

// ---- Machine and user identification ----

// clang-format off
void TestHsReg::userName_data()
{
    // Four sources in order: the option, the user in the logon key, USERNAME and the account. The
    // result is in capitals and at most 63 characters long.
    QTest::addColumn<QString>("user");       // the --user value
    QTest::addColumn<QString>("logon");      // Username in Network\Logon: "-" no key, "" key without it
    QTest::addColumn<QString>("username");   // USERNAME
    QTest::addColumn<QString>("expected");   // "@" stands for the account's name
    QTest::newRow("--user in small letters") << "kari nordmann" << "-" << "ola" << "KARI NORDMANN";
    QTest::newRow("æøå become ÆØÅ") << "bjørn ærlig på" << "-" << kUnset << "BJØRN ÆRLIG PÅ";
    // 62 + 8 = 70 characters, of which 63 stay: all 62 of the first letter and one "Ø". The count
    // is in characters; counted as UTF-8 bytes the cut would fall in the middle of that letter.
    QTest::newRow("70 characters keep 63") << QString(62, u'a') + QString(8, u'ø') << "-" << kUnset
                                            << QString(62, u'A') + u'Ø';
    QTest::newRow("--user wins over the logon key") << "per" << "Lise" << "ola" << "PER";
    QTest::newRow("the logon key's user") << "" << "Lise" << "ola" << "LISE";
    // A logon key that exists settles the matter, even with no user in it. USERNAME is then not
    // asked and the name becomes BRUKER, whereas in the rows without the key the search goes on.
    QTest::newRow("logon key without a user: no fallback") << "" << "" << "ola" << "BRUKER";
    QTest::newRow("logon key with a list") << "" << "*" << "ola" << "BRUKER";
    QTest::newRow("no logon key: USERNAME") << "" << "-" << "Ola Nordmann" << "OLA NORDMANN";
    QTest::newRow("USERNAME of 70 characters") << "" << "-" << QString(70, u'x') << QString(63, u'X');
    QTest::newRow("no USERNAME: the account") << "" << "-" << kUnset << "@";
}
// clang-format on

void TestHsReg::userName()
{
    QFETCH(QString, user);
    QFETCH(QString, logon);
    QFETCH(QString, username);
    QFETCH(QString, expected);
    Fixture fx;
    ScopedRegistry reg;
    ScopedEnv env("USERNAME", envValue(username));
    // An empty cell becomes "-" for setCell, which creates the key without a value. A "-" in the
    // table skips the call, so the key is not created at all.
    if (logon != u'-')
        setCell(*reg, kLogon, QStringLiteral("Username"), logon.isEmpty() ? QStringLiteral("-") : logon);
    hs_reg::SetUserOption(user);
    if (expected == u'@') {
        expected = platform::AccountName().toUpper();
        QVERIFY(!expected.isEmpty());
    }
    QCOMPARE(hs_reg::CurrentUserName(), expected);
}

void TestHsReg::userNameIsSettledOnce()
{
    Fixture fx;
    ScopedRegistry reg;
    ScopedEnv env("USERNAME", QStringLiteral("kari"));
    // The first call fixes the name for the run. Neither the changed variable nor the new option
    // alters it afterwards, so whatever carries the name stays consistent; the option therefore
    // has to be set before this call.
    QCOMPARE(hs_reg::CurrentUserName(), QStringLiteral("KARI"));
    qputenv("USERNAME", "ola");
    hs_reg::SetUserOption(QStringLiteral("per"));
    QCOMPARE(hs_reg::CurrentUserName(), QStringLiteral("KARI"));
    // The logon user itself is read afresh.
    QCOMPARE(hs_reg::ReadLogonUserName(), QStringLiteral("ola"));
    // The reset drops the option along with the settled name: the result is OLA from USERNAME and
    // not PER.
    hs_reg::ResetState();
    QCOMPARE(hs_reg::CurrentUserName(), QStringLiteral("OLA"));
}

// No --user, no logon key, no USERNAME, and an account without a name.
void TestHsReg::noNameAtAllIsBruker()
{
    if (::geteuid() != 0)
        QSKIP("running as an account without a name needs root");
    // Looks through 100 user ids for one the user database does not know, and stops at the first.
    // Zero serves as "none found", which works because the search starts far above it.
    uid_t nameless = 0;
    for (uid_t u = 54321; u < 54421 && !nameless; ++u) {
        if (!::getpwuid(u))
            nameless = u;
    }
    if (!nameless)
        QSKIP("every tried user id has a name");
    Fixture fx;
    ScopedRegistry reg;
    ScopedEnv env("USERNAME", std::nullopt);
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    // The change of user cannot be taken back once made, so a child process does it and sends its
    // answer through a pipe. The parent stays root and can clean up its fixture.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::close(fds[0]);
        // The child leaves through _exit on both paths. A normal return would run the destructors
        // of the fixture it shares with the parent, and the remaining tests as well.
        if (::setuid(nameless) != 0)
            ::_exit(2);
        // The bar keeps the two answers apart, so an empty first one can be seen: the expected
        // "|BRUKER" means no logon user and the fallback name.
        const QByteArray out = (hs_reg::ReadLogonUserName() + u'|' + hs_reg::CurrentUserName()).toUtf8();
        ::_exit(::write(fds[1], out.constData(), size_t(out.size())) == out.size() ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[256];
    ssize_t n;
    // The loop ends when the pipe has no writer left. The parent must have closed its own writing
    // end by then, or it would wait here for itself.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(got, QByteArray("|BRUKER"));
}

// clang-format off
void TestHsReg::ipAddress_data()
{
    QTest::addColumn<QString>("ip");             // the -ip value
    QTest::addColumn<QString>("domain");         // "Domain" and "DhcpDomain", "-" for none
    QTest::addColumn<QString>("dhcpDomain");
    QTest::addColumn<QStringList>("interfaces"); // "name dhcp ip", "-" none, "*" another type; "!" no key
    QTest::addColumn<QString>("expected");
    const QString d = QStringLiteral("firma.no");
    QTest::newRow("-ip wins, nothing else is read") << "10.9.8.7" << "-" << "-" << QStringList{"a 10.0.0.1 -"} << "10.9.8.7";
    QTest::newRow("no domain, no address") << "" << "-" << "-" << QStringList{"a 10.0.0.1 10.0.0.2"} << "";
    QTest::newRow("empty domain, no address") << "" << "" << "" << QStringList{"a 10.0.0.1 -"} << "";
    QTest::newRow("DhcpDomain when Domain is empty") << "" << "" << d << QStringList{"a 10.0.0.1 -"} << "10.0.0.1";
    QTest::newRow("first DHCP interface wins") << "" << d << "-" << QStringList{"a 10.0.0.1 -", "b 10.0.0.2 -"} << "10.0.0.1";
    QTest::newRow("DHCP before IPAddress") << "" << d << "-" << QStringList{"a 10.0.0.1 10.0.0.9"} << "10.0.0.1";
    QTest::newRow("DHCP 0.0.0.0 gives way to IPAddress")
        << "" << d << "-" << QStringList{"a 0.0.0.0 192.168.1.5", "b 10.0.0.2 -"} << "192.168.1.5";
    QTest::newRow("0.0.0.0 and a list are skipped")
        << "" << d << "-" << QStringList{"a 0.0.0.0 *", "b - 0.0.0.0", "c - 10.1.1.1"} << "10.1.1.1";
    QTest::newRow("DHCP of another type counts as 0.0.0.0") << "" << d << "-" << QStringList{"a * 10.2.2.2"} << "10.2.2.2";
    QTest::newRow("registry order, not name order") << "" << d << "-" << QStringList{"z - 10.0.0.26", "a - 10.0.0.1"} << "10.0.0.26";
    QTest::newRow("none found") << "" << d << "-" << QStringList{"a 0.0.0.0 0.0.0.0", "b - -", "c * *"} << "0.0.0.0";
    QTest::newRow("no interfaces") << "" << d << "-" << QStringList() << "0.0.0.0";
    QTest::newRow("no Interfaces key") << "" << d << "-" << QStringList{"!"} << "0.0.0.0";
}
// clang-format on

void TestHsReg::ipAddress()
{
    QFETCH(QString, ip);
    QFETCH(QString, domain);
    QFETCH(QString, dhcpDomain);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, expected);
    Fixture fx;
    ScopedRegistry reg;
    setCell(*reg, kTcpip, QStringLiteral("Domain"), domain);
    setCell(*reg, kTcpip, QStringLiteral("DhcpDomain"), dhcpDomain);
    // The row "!" leaves the Interfaces key out. That row has one cell instead of three, so the
    // loop below passes over it and does not create the key after all.
    if (interfaces != QStringList{QStringLiteral("!")})
        reg->AddKey(kInterfaces);
    for (const QString& row : interfaces) {
        const QStringList cells = row.split(u' ');
        if (cells.size() != 3)
            continue;
        const QString key = kInterfaces + u'\\' + QStringLiteral("{%1}").arg(cells[0]);
        setCell(*reg, key, QStringLiteral("DhcpIPAddress"), cells[1]);
        setCell(*reg, key, QStringLiteral("IPAddress"), cells[2]);
    }
    hs_reg::SetIpOption(ip);
    QCOMPARE(hs_reg::ReadIPAddress(), expected);
}

// clang-format off
void TestHsReg::loginLine_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("logon");      // "-" no logon key
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("expected");   // "@" stands for the account's name
    QTest::newRow("everything known") << "" << "-" << "firma.no" << "LOGIN: kari  node: KONTOR-3.firma.no IP:10.0.0.7";
    QTest::newRow("-ip") << "172.16.0.99" << "-" << "firma.no" << "LOGIN: kari  node: KONTOR-3.firma.no IP:172.16.0.99";
    // The dot after the computer name is written even with nothing to follow it. The address is
    // empty as well, because without a domain the interfaces are not read, although one with an
    // address is set up.
    QTest::newRow("empty domain ends the line") << "" << "-" << "" << "LOGIN: kari  node: KONTOR-3. IP:";
    // The line shows the logon name as the registry has it, in mixed case. The user name proper is
    // turned into capitals, so the two must not be swapped.
    QTest::newRow("logon user as stored") << "" << "Per Ås" << "firma.no" << "LOGIN: Per Ås  node: KONTOR-3.firma.no IP:10.0.0.7";
}
// clang-format on

void TestHsReg::loginLine()
{
    QFETCH(QString, ip);
    QFETCH(QString, logon);
    QFETCH(QString, domain);
    QFETCH(QString, expected);
    Store s;
    ScopedRegistry reg;
    ScopedEnv env("USERNAME", QStringLiteral("kari"));
    reg->SetString(kComputer, QStringLiteral("ComputerName"), QStringLiteral("KONTOR-3"));
    reg->SetString(kTcpip, QStringLiteral("Domain"), domain);
    reg->SetString(kInterfaces + QStringLiteral("\\{1}"), QStringLiteral("IPAddress"), QStringLiteral("10.0.0.7"));
    if (logon != u'-')
        reg->SetString(kLogon, QStringLiteral("Username"), logon);
    hs_reg::SetIpOption(ip);
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');
    hs_reg::WriteLoginLine();
    QCOMPARE(Fixture::logMessages(logFile), QStringList{expected});
}

void TestHsReg::registryTextsAreCut()
{
    Fixture fx;
    ScopedRegistry reg;
    // 259 characters, with digits at the end so that the place of the cut shows: 255 characters
    // end in "12345". The spool folder comes back whole, since a cut path would name another
    // folder.
    const QString longText = QString(250, u'n') + QStringLiteral("123456789");
    reg->SetString(kComputer, QStringLiteral("ComputerName"), longText);
    reg->SetString(kTcpip, QStringLiteral("Domain"), longText);
    reg->SetString(kInterfaces + QStringLiteral("\\{1}"), QStringLiteral("IPAddress"), longText);
    reg->SetString(kLogon, QStringLiteral("Username"), longText);
    reg->SetString(kPrinters, QStringLiteral("DefaultSpoolDirectory"), longText);
    QCOMPARE(hs_reg::ReadComputerName(), longText.left(255));
    QCOMPARE(hs_reg::ReadDomainName(), longText.left(255));
    QCOMPARE(hs_reg::ReadIPAddress(), longText.left(255));
    QCOMPARE(hs_reg::ReadLogonUserName(), longText.left(255));
    QCOMPARE(hs_reg::ReadSpoolFolder(), longText); // as stored
}

// clang-format off
void TestHsReg::hostsFolder_data()
{
    // WINDIR empty counts the same as WINDIR unset. When it is set, its drivers/etc folder is used
    // if it exists, and otherwise WINDIR itself.
    QTest::addColumn<QString>("windir");   // "@" stands for the test's root
    QTest::addColumn<bool>("withEtc");
    QTest::addColumn<QString>("expected");
    // The fixture stands in for /etc with a folder of its own.
    QTest::newRow("WINDIR unset") << kUnset << false << "@/etc";
    QTest::newRow("WINDIR empty") << "" << false << "@/etc";
    QTest::newRow("with drivers/etc") << "@/win" << true << "@/win/system32/drivers/etc";
    QTest::newRow("without drivers/etc") << "@/win" << false << "@/win";
}
// clang-format on

void TestHsReg::hostsFolder()
{
    QFETCH(QString, windir);
    QFETCH(bool, withEtc);
    QFETCH(QString, expected);
    Fixture fx;
    windir.replace(u'@', fx.root());
    expected.replace(u'@', fx.root());
    // The system32 folder is made in both cases, so only the last two steps of the path differ
    // between the rows.
    QDir().mkpath(fx.path(withEtc ? QStringLiteral("win/system32/drivers/etc") : QStringLiteral("win/system32")));
    ScopedEnv env("WINDIR", envValue(windir));
    QCOMPARE(hs_reg::HostsFolder(), expected);
    QCOMPARE(hs_reg::SystemHostsFolder(), fx.path(QStringLiteral("etc")));
    // Outside the tests it is the system's own folder.
    hs_reg::SetSystemHostsFolder({});
    QCOMPARE(hs_reg::SystemHostsFolder(), QStringLiteral("/etc"));
    // Only the row with an empty WINDIR comes in here: the unset one carries the marker text,
    // which is not empty.
    if (windir.isEmpty())
        QCOMPARE(hs_reg::HostsFolder(), QStringLiteral("/etc"));
    // The fixture's folder is put back, so nothing that still runs under this fixture looks at the
    // real system folder.
    hs_reg::SetSystemHostsFolder(fx.path(QStringLiteral("etc")));
}

// ---- Installation tree ----

// clang-format off
void TestHsReg::mkdirsafe_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");   // "@" stands for the folder's path
    QTest::newRow("created") << "new" << "Oppretter mappen @";
    // On Linux 17 is EEXIST, so a folder that is already there counts as an error here too, and 2
    // is ENOENT: only the last folder of a path is created, not the ones above it.
    QTest::newRow("exists") << "old" << "FEIL: [mkdirsafe:17] kan ikke opprette mappen @";
    QTest::newRow("parent missing") << "no/such" << "FEIL: [mkdirsafe:2] kan ikke opprette mappen @";
}
// clang-format on

void TestHsReg::mkdirsafe()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    Fixture fx;
    QDir().mkpath(fx.path(QStringLiteral("old")));
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(fx.root() + u'/');
    const QString path = fx.path(folder);
    hs_reg::mkdirsafe(path);
    QCOMPARE(Fixture::logMessages(logFile), QStringList{line.replace(u'@', path)});
    QVERIFY(QFileInfo(path).isDir() == (folder != QLatin1String("no/such")));
    // Each log line that begins with FEIL also raises the error count, which the program can look
    // at without reading the log.
    QCOMPARE(textfil::ErrorCount(), line.startsWith(QLatin1String("FEIL")) ? 1 : 0);
}

// clang-format off
void TestHsReg::installFolderTree_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("empty maker folder") << false;
    QTest::newRow("over an existing tree") << true;
}
// clang-format on

void TestHsReg::installFolderTree()
{
    QFETCH(bool, existing);
    // Parents stand before their children, since a folder cannot be created before the one above
    // it. The order is also that of the expected log lines, so a change in the installation's
    // order needs the same change here.
    const QStringList tree{"archive",
                           "backup",
                           "data",
                           "data\\quorvent",
                           "data\\ledrix",
                           "data\\mb4",
                           "data\\docs",
                           "data\\zeq",
                           "etc",
                           "export",
                           "export\\xml",
                           "export\\pdf",
                           "export\\csv",
                           "export\\html",
                           "export\\html\\varer",
                           "import",
                           "images",
                           "spool",
                           "tmp",
                           "xml",
                           "log",
                           "maler",
                           "maler\\docs",
                           "maler\\mb4"};
    Store s({}, false);
    QDir().mkpath(s.path("prog/bin"));
    platform::SetProgramFilePath(s.path("prog/bin/oppsett"));
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');
    QVERIFY(!QFileInfo::exists(s.maker()));
    if (existing) {
        hs_reg::InstallFolderTree();
        // Three keys are led astray after a first installation. The second one must set them back
        // to the standard places, so installing again also repairs the keys.
        hs_reg::WriteFolderKey(QStringLiteral("etc"), s.path("elsewhere/etc"));
        hs_reg::WriteFolderKey(QStringLiteral("log"), s.path("elsewhere/log"));
        hs_reg::WriteFolderKey(QStringLiteral("bin"), s.path("elsewhere/bin"));
        // Removes the first installation's lines, so the comparison below sees the second one
        // alone. The error count cannot be cleared in the same way and is therefore measured as a
        // difference.
        QFile::remove(logFile);
    }
    const int errorsBefore = textfil::ErrorCount();

    hs_reg::InstallFolderTree();
    platform::SetProgramFilePath({});

    QStringList expected;
    for (const QString& name : tree) {
        const QString path = s.maker() + QString(name).replace(u'\\', u'/');
        expected << (existing ? QStringLiteral("FEIL: [mkdirsafe:17] kan ikke opprette mappen ") + path
                              : QStringLiteral("Oppretter mappen ") + path);
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
    }
    QCOMPARE(Fixture::logMessages(logFile), expected);
    // One error per folder of the list: over an existing tree each of the 24 attempts finds its
    // folder in place. The installation still goes through to the end.
    QCOMPARE(textfil::ErrorCount() - errorsBefore, existing ? 24 : 0);

    hs_reg::SetIniSection(QStringLiteral("FOLDERS"));
    for (const QString& name : tree)
        QCOMPARE(hs_reg::ReadIniString(name + QStringLiteral("_folder")),
                 s.maker() + QString(name).replace(u'\\', u'/') + u'/');
    // These two follow the program file and not the maker folder: bin is the folder it lies in and
    // doc is the one beside it. The doc key is stored although that folder is not created.
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("bin_folder")), s.path("prog/bin/"));
    QCOMPARE(hs_reg::ReadIniString(QStringLiteral("doc_folder")), s.path("prog/doc/"));
    QVERIFY(!QFileInfo::exists(s.path("prog/doc")));
    hs_reg::ResetIniSection();

    // The file is written once, when "bin" is resolved; the other keys are in
    // memory until the next write.
    const QByteArray disk = Fixture::readFile(s.ini);
    QVERIFY(disk.contains("bin_folder=" + QFile::encodeName(s.path("prog/bin/")) + "\r\n"));
    // Checked on the first installation only: over an existing tree, the keys left in memory by
    // the earlier round may be written along with "bin".
    if (!existing)
        QVERIFY(!disk.contains("archive_folder"));
}

// ---- Temporary-file cleanup ----

// clang-format off
void TestHsReg::clearFolderTree_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("verbose") << true;
}
// clang-format on

void TestHsReg::clearFolderTree()
{
    QFETCH(bool, verbose);
    Store s;
    const QString top = s.path("suite tmp/");
    // Covers what a simple listing or deletion would miss: hidden files, read-only files, files
    // two levels down and, just below, an empty folder. The space in the top folder's name is
    // deliberate as well.
    for (const char* f : {"a.txt", ".hidden", "ro.txt", "sub/b.txt", "sub/deeper/.c", "sub/deeper/ro"})
        s.writeFile(top + QLatin1String(f), "x");
    QDir().mkpath(top + QStringLiteral("empty"));
    QFile::setPermissions(top + QStringLiteral("ro.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(top + QStringLiteral("sub/deeper/ro"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    textfil::SetLogSwitch(true);
    textfil::SetVerboseSwitch(verbose);
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    hs_reg::ClearFolder(s.path("suite tmp")); // the separator is added

    // The folder itself stays; only its contents go. It must exist for the next check to mean
    // anything, as a missing folder also lists as empty.
    QVERIFY(QFileInfo(top).isDir());
    QCOMPARE(everythingIn(top), QStringList());
    QCOMPARE(textfil::ErrorCount(), 0);
    const QStringList lines = Fixture::logMessages(logFile);
    // The same work is done either way. Without the verbose switch a deletion that goes well
    // leaves no line in the log at all.
    if (!verbose) {
        QCOMPARE(lines, QStringList());
        return;
    }
    QStringList expected{"Sletter mappen @",
                         "Sletter @a.txt",
                         "Sletter @.hidden",
                         "Sletter @ro.txt",
                         "Sletter mappen @sub/",
                         "Sletter @sub/b.txt",
                         "Sletter mappen @sub/deeper/",
                         "Sletter @sub/deeper/.c",
                         "Sletter @sub/deeper/ro",
                         "Sletter mappen @empty/"};
    for (QString& e : expected)
        e.replace(u'@', top);
    QCOMPARE(lines.first(), expected.first());
    // Entries come in the order the system lists them; a folder's line comes
    // before its own entries.
    QStringList sorted = lines;
    sorted.sort();
    expected.sort();
    QCOMPARE(sorted, expected);
    QVERIFY(lines.indexOf("Sletter mappen " + top + "sub/") < lines.indexOf("Sletter " + top + "sub/b.txt"));
    QVERIFY(lines.indexOf("Sletter mappen " + top + "sub/deeper/") < lines.indexOf("Sletter " + top + "sub/deeper/.c"));
}

void TestHsReg::symbolicLinksAreRemovedNotFollowed()
{
    Store s;
    const QString top = s.path("tmp/");
    const QString outside = s.path("outside/");
    // Everything under this folder must survive untouched. The links below lead to it in different
    // ways: to the folder, to a read-only file in it, upwards through "..", and one to nowhere.
    s.writeFile(outside + QStringLiteral("keep.txt"), "keep");
    s.writeFile(outside + QStringLiteral("inner/deep.txt"), "deep");
    QFile::setPermissions(outside + QStringLiteral("keep.txt"), QFileDevice::ReadOwner);
    s.writeFile(top + QStringLiteral("sub/own.txt"), "x");
    QVERIFY(QFile::link(outside, top + QStringLiteral("to-folder")));
    QVERIFY(QFile::link(outside + QStringLiteral("keep.txt"), top + QStringLiteral("sub/to-file")));
    // Followed, this link would lead back to the folder being emptied, and a walk through it would
    // go round in circles.
    QVERIFY(QFile::link(QStringLiteral(".."), top + QStringLiteral("sub/up")));
    QVERIFY(QFile::link(s.path("nowhere"), top + QStringLiteral("dangling")));
    textfil::SetLogSwitch(true);
    textfil::SetVerboseSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    hs_reg::ClearFolder(top);

    QCOMPARE(everythingIn(top), QStringList());
    QCOMPARE(Fixture::readFile(outside + QStringLiteral("keep.txt")), QByteArray("keep"));
    QCOMPARE(Fixture::readFile(outside + QStringLiteral("inner/deep.txt")), QByteArray("deep"));
    // Not even the read-only bit of what a link points to changes.
    QCOMPARE(QFile::permissions(outside + QStringLiteral("keep.txt")) & QFileDevice::WriteOwner,
             QFileDevice::Permissions());
    const QStringList lines = Fixture::logMessages(logFile);
    QVERIFY(lines.contains("Sletter " + top + "to-folder"));
    QVERIFY(lines.contains("Sletter " + top + "sub/up"));
    // The lines name the links by their own place. A line with the outside path would mean that
    // the walk had gone through one.
    QCOMPARE(lines.filter(outside), QStringList());
    QCOMPARE(textfil::ErrorCount(), 0);
}

void TestHsReg::undeletableFileIsReported()
{
    Store s;
    const QString top = s.path("tmp/");
    s.writeFile(top + QStringLiteral("before.txt"), "x");
    // One ordinary file lies directly in the folder and one in a subfolder of its own, so the test
    // sees whether the walk carries on both beside and below the place that fails.
    s.writeFile(top + QStringLiteral("zz/after.txt"), "x");
    Undeletable stuck(top + QStringLiteral("locked"), QStringLiteral("stuck.txt"));
    if (!stuck.ok())
        QSKIP("no way to make a file undeletable here (no immutable flag, no tmpfs mount)");
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    hs_reg::ClearFolder(top);

    // Two lines from one cause: the file cannot go, and so its folder is not empty and cannot go
    // either. The top folder gets no line, since it was meant to stay.
    QCOMPARE(Fixture::logMessages(logFile),
             QStringList({"FEIL: kan ikke slette filen " + top + "locked/stuck.txt",
                          "FEIL: kan ikke slette mappen " + top + "locked/"}));
    QCOMPARE(textfil::ErrorCount(), 2);
    // The rest is gone, whatever order the entries came in.
    QCOMPARE(everythingIn(top), QStringList{QStringLiteral("locked")});
    QCOMPARE(everythingIn(top + QStringLiteral("locked")), QStringList{QStringLiteral("stuck.txt")});
}

// clang-format off
void TestHsReg::temporaryFiles_data()
{
    // Runs in a child process whose root is the test's folder, so "/" below is
    // that folder. Every folder of the list holds a file "f" at the start.
    QTest::addColumn<bool>("system");
    // The rows give the sources of the folders to empty and what becomes of them. A folder that
    // does not look like a temporary one is passed over quietly, while one that is refused for
    // where it lies gets a line with the reason.
    QTest::addColumn<QString>("tmpKey");   // "" for the default
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("windir");
    QTest::addColumn<QString>("spool");
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QStringList>("log");
    const QString suite = QStringLiteral("Sletter midlertidige filer opprettet av Tovaldir programmer");
    const QString windows = QStringLiteral("Sletter midlertidige filer i Windows");
    const QString spooler = QStringLiteral("Sletter skriverkøer");
    const QString tmp = QStringLiteral("/appdata/Tovaldir/tmp");
    const QString userTemp = QStringLiteral("/Users/kari/AppData/Local/Temp");
    QTest::newRow("the suite's folder only") << false << "" << userTemp << "/win" << "/print/spool"
                                             << QStringList{tmp} << QStringList{suite};
    QTest::newRow("with the system's folders")
        << true << "" << userTemp << "/win" << "/print/spool"
        << QStringList{tmp, userTemp, "/win/temp", "/print/spool"} << QStringList{suite, windows, spooler};
    // Without TEMP the Windows part is skipped as a whole, WINDIR's temp folder included. The word
    // in a spool folder's name is found in capitals too.
    QTest::newRow("TEMP unset: neither TEMP nor WINDIR's temp")
        << true << "" << kUnset << "/win" << "/print/SPOOL" << QStringList{tmp, "/print/SPOOL"} << QStringList{suite, spooler};
    QTest::newRow("TEMP at the root") << true << "" << "/" << "/win" << "" << QStringList{tmp} << QStringList{suite};
    QTest::newRow("TEMP without the word") << true << "" << "/Users/kari/tmp" << "/win" << "" << QStringList{tmp}
                                           << QStringList{suite};
    // Joining an empty WINDIR with "/temp" would give a folder at the root. A real /temp with a
    // file in it stands ready, so that mistake would show.
    QTest::newRow("WINDIR unset: no /temp") << true << "" << userTemp << kUnset << "" << QStringList{tmp, userTemp}
                                            << QStringList{suite, windows};
    QTest::newRow("the printers' spool folder under /var")
        << true << "" << kUnset << kUnset << "/var/spool/cups" << QStringList{tmp, "/var/spool/cups"}
        << QStringList{suite, spooler};
    // Of the folders under /var, only certain ones may be emptied: the printers' folder in the row
    // above goes through, this one does not. The heading is logged before the refusal, since the
    // name itself passes the word test.
    QTest::newRow("another spool folder under /var")
        << true << "" << kUnset << kUnset << "/var/spool/cron" << QStringList{tmp}
        << QStringList{suite, spooler, "FEIL: tømmer ikke mappen /var/spool/cron/: den ligger i systemets egen mappe /var"};
    QTest::newRow("spool folder without the word") << true << "" << kUnset << kUnset << "/printers" << QStringList{tmp}
                                                   << QStringList{suite};
    QTest::newRow("tmp key without TMP") << false << "/data" << kUnset << kUnset << "" << QStringList() << QStringList{suite};
    QTest::newRow("tmp key at the data folder") << false << "/appdata/Tovaldir/data" << kUnset << kUnset << ""
                                                << QStringList() << QStringList{suite};
    QTest::newRow("tmp key at the root") << false << "/" << kUnset << kUnset << "" << QStringList()
                                         << QStringList{suite, "FEIL: tømmer ikke mappen /: den er rotmappen"};
    // The length counts the separator that is added: "/x/tmp/" has 7 characters and is emptied,
    // "/xtmp/" in the next row has 6 and is not. The limit keeps out folders that lie directly
    // below the root with a very short name.
    QTest::newRow("tmp key of 7 characters") << false << "/x/tmp" << kUnset << kUnset << "" << QStringList{"/x/tmp"}
                                             << QStringList{suite};
    QTest::newRow("tmp key of 6 characters") << false << "/xtmp" << kUnset << kUnset << "" << QStringList() << QStringList{suite};
}
// clang-format on

void TestHsReg::temporaryFiles()
{
    if (::geteuid() != 0)
        QSKIP("the cleanup is tried inside a changed root, which needs root");
    QFETCH(bool, system);
    QFETCH(QString, tmpKey);
    QFETCH(QString, temp);
    QFETCH(QString, windir);
    QFETCH(QString, spool);
    QFETCH(QStringList, cleared);
    QFETCH(QStringList, log);
    Fixture fx;
    // The whole set is laid out for every row, so a row also proves that the folders it does not
    // name are left alone. Names that differ only in case, or by one level, stand beside each
    // other on purpose.
    const QStringList folders{"/appdata/Tovaldir/tmp",
                              "/appdata/Tovaldir/data",
                              "/x/tmp",
                              "/xtmp",
                              "/data",
                              "/Users/kari/AppData/Local/Temp",
                              "/Users/kari/tmp",
                              "/win/temp",
                              "/temp",
                              "/print/spool",
                              "/print/SPOOL",
                              "/printers",
                              "/var/spool/cups",
                              "/var/spool/cron"};
    for (const QString& f : folders)
        fx.writeFile(fx.root() + f + QStringLiteral("/f"), "x");
    fx.writeFile(fx.path("keep"), "x");
    QDir().mkpath(fx.path("etc"));
    ScopedRegistry reg;
    if (!spool.isEmpty())
        reg->SetString(kPrinters, QStringLiteral("DefaultSpoolDirectory"), spool);

    // Inside the child "/" is the test's folder. The paths can therefore be real absolute ones,
    // such as /var/spool, without the machine's own folders being within reach.
    const int rc = testsupport::RunInChangedRoot(fx.root(), [&] {
        qputenv("APPDATA", "/appdata");
        if (temp == kUnset)
            qunsetenv("TEMP");
        else
            qputenv("TEMP", temp.toLocal8Bit());
        if (windir == kUnset)
            qunsetenv("WINDIR");
        else
            qputenv("WINDIR", windir.toLocal8Bit());
        platform::SetProgramFilePath(QStringLiteral("/bin/oppsett"));
        hs_reg::SetSettingsPath(QStringLiteral("/etc/TOVALDIR.INI"));
        hs_reg::LoadIniFile();
        // Comes after the load, because setting a key needs a loaded store. An empty cell leaves
        // the key alone, so the default below the maker folder is used.
        if (!tmpKey.isEmpty())
            hs_reg::WriteFolderKey(QStringLiteral("tmp"), tmpKey);
        textfil::SetLogSwitch(true);
        textfil::LogFileName(QStringLiteral("/"));
        hs_reg::ClearTemporaryFiles(system);
        return 0;
    });
    if (rc == 99)
        QSKIP("no mount namespace of its own for the changed root");
    QCOMPARE(rc, 0);

    for (const QString& f : folders) {
        QVERIFY2(QFileInfo(fx.root() + f).isDir(), qPrintable(f));
        // The marker file must be gone exactly where the row says so, and the line above has made
        // sure that the folder itself is still there. Both a missed folder and one emptied by
        // mistake fail here.
        QVERIFY2(QFileInfo::exists(fx.root() + f + QStringLiteral("/f")) != cleared.contains(f), qPrintable(f));
    }
    QVERIFY(QFileInfo::exists(fx.path("keep")));
    QCOMPARE(Fixture::logMessages(fx.path("oppsett.log")), log);
}

// clang-format off
void TestHsReg::cleanupNeverLeavesItsFolder_data()
{
    // Runs in a child process whose root is the test's folder, in a mount
    // namespace of its own. "@M" stands for the maker folder; "@L" for a maker
    // folder of exactly 255 characters, whose "tmp" folder the settings file
    // cannot hold.
    QTest::addColumn<QString>("appdata");
    QTest::addColumn<QString>("tmpKey");   // "" for the default
    QTest::addColumn<QString>("mount");    // "", "bind" or "tmpfs" inside the tmp folder
    QTest::addColumn<QString>("logFolder");
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QStringList>("log");
    const QString suite = QStringLiteral("Sletter midlertidige filer opprettet av Tovaldir programmer");
    const QString refused = QStringLiteral("FEIL: tømmer ikke mappen ");
    const QString app = QStringLiteral("/apptmp");
    QString longApp = QStringLiteral("/tmplong/");
    // "/tmplong/" has 9 characters, so 236 letters are added: 9 + 236 + 10 = 255 for the maker
    // folder, and its tmp folder is past the limit. The other path uses 10 + 231 + 14 = 255, which
    // puts the tmp folder exactly on it.
    longApp += QString(255 - longApp.size() - 10, u'a');   // + "/Tovaldir/" = 255
    QString exactApp = QStringLiteral("/tmpexact/");
    exactApp += QString(255 - exactApp.size() - 14, u'a');   // + "/Tovaldir/tmp/" = 255
    const QStringList tmp{"@Mtmp"};
    QTest::newRow("the default folder") << app << "" << "" << "/" << tmp << QStringList{suite};
    // Paths are cleaned before they are compared, so "/tmp/./" and "/var//tmp" are recognised as
    // the system's folders. The message shows the cleaned form.
    QTest::newRow("/tmp/./") << app << "/tmp/./" << "" << "/" << QStringList()
                             << QStringList{suite, refused + "/tmp/: den er systemets mappe for midlertidige filer (/tmp)"};
    QTest::newRow("/var//tmp") << app << "/var//tmp" << "" << "/" << QStringList()
                               << QStringList{suite, refused + "/var/tmp/: den er systemets mappe for midlertidige filer (/var/tmp)"};
    QTest::newRow("home through ..") << app << "/home/tmpuser/TMP/.." << "" << "/" << QStringList()
                                     << QStringList{suite, refused + "/home/tmpuser/: den er hjemmemappen (/home/tmpuser)"};
    QTest::newRow("home from elsewhere") << app << "/tmp/../home/tmpuser/" << "" << "/" << QStringList()
                                         << QStringList{suite, refused + "/home/tmpuser/: den er hjemmemappen (/home/tmpuser)"};
    QTest::newRow("the maker folder") << app << "@M" << "" << "/" << QStringList()
                                      << QStringList{suite, refused + "@M: den er Tovaldir-mappen (/apptmp/Tovaldir)"};
    // "/apptmp/Tovaldir/tmp/../.." comes out as /apptmp. Emptying a folder above the maker folder
    // would take the maker folder with it, so the check covers the folders above a protected one
    // as well.
    QTest::newRow("above the maker folder") << app << "@Mtmp/../.." << "" << "/" << QStringList()
                                            << QStringList{suite, refused + "/apptmp/: den ligger over Tovaldir-mappen (/apptmp/Tovaldir)"};
    QTest::newRow("the settings folder") << app << "/settingstmp" << "" << "/" << QStringList()
                                         << QStringList{suite, refused + "/settingstmp/: den er innstillingsmappen (/settingstmp)"};
    // HOME says otherwise: the user database's home is the account's all the same.
    QTest::newRow("the account's home folder") << app << "/tmpacct" << "" << "/" << QStringList()
                                               << QStringList{suite, refused + "/tmpacct/: den er hjemmemappen (/tmpacct)"};
    // The link's name has the word in it, but what it leads to, /photos, has not. The test is made
    // on the real folder, so this is passed over without a message. In the next row the target
    // does have the word and is refused as the home folder.
    QTest::newRow("a link to the photos") << app << "@Mtmplink" << "" << "/" << QStringList() << QStringList{suite};
    QTest::newRow("a link to the home folder") << app << "@Mtmphome" << "" << "/" << QStringList()
                                               << QStringList{suite, refused + "/home/tmpuser/: den er hjemmemappen (/home/tmpuser)"};
    const QString tooLong = QStringLiteral("FEIL: tømmer ikke mappen @Ltmp/: stien er for lang for innstillingsfilen eller "
                                           "har tegn den ikke kan lagre, og kan være feil");
    QTest::newRow("tmp beyond 255 characters") << longApp << "" << "" << "/" << QStringList() << QStringList{suite, tooLong};
    QTest::newRow("tmp of exactly 255 characters") << exactApp << "" << "" << "/" << QStringList() << QStringList{suite, tooLong};
    QTest::newRow("a key cut at 255 by an older run")
        << longApp << "@L" << "" << "/" << QStringList()
        << QStringList{suite, "FEIL: mappenøkkelen tmp_folder er 255 tegn lang og kan være kuttet; den blir ikke brukt: @L", tooLong};
    const QString mounted = QStringLiteral("FEIL: kan ikke slette mappen @Mtmp/mnt/: et annet filsystem er montert der, og "
                                           "det blir ikke tømt");
    const QString system = refused + QStringLiteral("%1: den ligger i systemets egen mappe %2");
    QTest::newRow("a system folder") << app << "/usr/lib/tmpfiles.d/" << "" << "/" << QStringList()
                                     << QStringList{suite, system.arg("/usr/lib/tmpfiles.d/", "/usr")};
    QTest::newRow("a library folder") << app << "/lib64/tmp" << "" << "/" << QStringList()
                                      << QStringList{suite, system.arg("/lib64/tmp/", "/lib64")};
    QTest::newRow("a folder under /var") << app << "/var/lib/tmpq" << "" << "/" << QStringList()
                                         << QStringList{suite, system.arg("/var/lib/tmpq/", "/var")};
    // An exception within /var: a folder below /var/tmp may be emptied, though /var/tmp itself may
    // not.
    QTest::newRow("a folder under /var/tmp") << app << "/var/tmp/kari-tmp" << "" << "/"
                                             << QStringList{"/var/tmp/kari-tmp"} << QStringList{suite};
    QTest::newRow("the program's folder")
        << app << "/opt/tmpprog" << "" << "/" << QStringList()
        << QStringList{suite, refused + "/opt/tmpprog/: den er programmets mappe (/opt/tmpprog)"};
    QTest::newRow("the log folder inside") << app << "" << "" << "@Mtmp/log/" << QStringList()
                                           << QStringList{suite, refused + "@Mtmp/: den ligger over loggmappen (@Mtmp/log)"};
    // The log folder named through a link: the folders above where it really lies are kept too.
    QTest::newRow("above the log folder, named through a link")
        << app << "/tmplogs" << "" << "/loglink/" << QStringList()
        << QStringList{suite, refused + "/tmplogs/: den ligger over loggmappen (/tmplogs/kari)"};
    // The tmp folder is emptied around the mount. The mounted folder is reported and keeps its
    // contents, whether it comes from the same file system or from another.
    QTest::newRow("a bind mount inside") << app << "" << "bind" << "/" << tmp << QStringList{suite, mounted};
    QTest::newRow("a tmpfs inside") << app << "" << "tmpfs" << "/" << tmp << QStringList{suite, mounted};
}
// clang-format on

void TestHsReg::cleanupNeverLeavesItsFolder()
{
    if (::geteuid() != 0)
        QSKIP("the cleanup is tried inside a changed root, which needs root");
    QFETCH(QString, appdata);
    QFETCH(QString, tmpKey);
    QFETCH(QString, mount);
    QFETCH(QString, logFolder);
    QFETCH(QStringList, cleared);
    QFETCH(QStringList, log);
    const QString maker = appdata + QStringLiteral("/Tovaldir/");
    // Both marks stand for the same text, the row's maker folder. They differ only to tell the
    // reader which rows depend on its length.
    auto expand = [&](QString text) {
        text.replace(QStringLiteral("@M"), maker);
        text.replace(QStringLiteral("@L"), maker);
        return text;
    };
    tmpKey = expand(tmpKey);
    logFolder = expand(logFolder);
    for (QString& c : cleared)
        c = expand(c);
    for (QString& l : log)
        l = expand(l);
    Fixture fx;
    // Every folder holds a file "f"; all but the cleared ones keep it.
    const QStringList folders{maker + "tmp",
                              maker + "tmp/sub",
                              maker,
                              maker + "etc",
                              "/tmp",
                              "/var/tmp",
                              "/home/tmpuser",
                              "/home/tmpuser/TMP",
                              "/apptmp",
                              "/settingstmp",
                              "/photos",
                              "/usr/lib/tmpfiles.d",
                              "/lib64/tmp",
                              "/var/lib/tmpq",
                              "/var/tmp/kari-tmp",
                              "/opt/tmpprog",
                              "/tmpacct",
                              "/tmplogs/kari"};
    for (const QString& f : folders)
        fx.writeFile(fx.root() + f + QStringLiteral("/f"), "x");
    fx.writeFile(fx.root() + QStringLiteral("/settingstmp/TOVALDIR.INI"), "[STANDARD]\r\n");
    // The user database inside the changed root: the account's home is not HOME.
    fx.writeFile(fx.root() + QStringLiteral("/etc/passwd"), "root:x:0:0:root:/tmpacct:/bin/sh\n");
    // This link is relative, so it leads to the same folder from inside and outside the changed
    // root. The link to /photos below is absolute and leads to the right place only from inside.
    QVERIFY(QFile::link(QStringLiteral("tmplogs/kari"), fx.root() + QStringLiteral("/loglink")));
    QDir().mkpath(fx.root() + maker + QStringLiteral("tmp/mnt"));
    QVERIFY(QFile::link(QStringLiteral("/photos"), fx.root() + maker + QStringLiteral("tmplink")));
    // From /apptmp/Tovaldir the two steps up reach the root, and from there the home folder. With
    // the long APPDATA values it would lead elsewhere, but the rows that use it have the short
    // one.
    QVERIFY(QFile::link(QStringLiteral("../../home/tmpuser"), fx.root() + maker + QStringLiteral("tmphome")));

    const int rc = testsupport::RunInChangedRoot(fx.root(), [&] {
        const QByteArray mnt = QFile::encodeName(maker + QStringLiteral("tmp/mnt"));
        // Mounted inside the child's own namespace, so the machine's mounts are not touched. The
        // bound folder already has its marker file; an empty tmpfs gets one written into it below.
        if (mount == QLatin1String("bind") && ::mount("/photos", mnt.constData(), nullptr, MS_BIND, nullptr) != 0)
            return 98;
        if (mount == QLatin1String("tmpfs")) {
            if (::mount("tmpfs", mnt.constData(), "tmpfs", 0, "size=64k") != 0)
                return 98;
            QFile inside(QFile::decodeName(mnt) + QStringLiteral("/f"));
            if (!inside.open(QIODevice::WriteOnly) || inside.write("x") != 1)
                return 97;
        }
        qputenv("APPDATA", appdata.toLocal8Bit());
        qputenv("HOME", "/home/tmpuser");
        platform::SetProgramFilePath(QStringLiteral("/opt/tmpprog/oppsett"));
        hs_reg::SetSettingsPath(QStringLiteral("/settingstmp/TOVALDIR.INI"));
        hs_reg::LoadIniFile();
        if (!tmpKey.isEmpty())
            hs_reg::WriteFolderKey(QStringLiteral("tmp"), tmpKey);
        textfil::SetLogSwitch(true);
        // The log folder must be there before the log is opened in it. It is named as the row
        // gives it, through the link where there is one, so the cleanup has to find its real place
        // by itself.
        QDir().mkpath(logFolder);
        textfil::LogFileName(logFolder);
        hs_reg::ClearTemporaryFiles(false);
        // What is mounted inside is left with its contents.
        if (!mount.isEmpty() && !QFile::exists(QFile::decodeName(mnt) + QStringLiteral("/f")))
            return 96;
        return 0;
    });
    if (rc == 99)
        QSKIP("no mount namespace of its own for the changed root");
    QVERIFY2(rc != 98, "cannot mount inside the changed root");
    QCOMPARE(rc, 0);

    for (const QString& f : folders) {
        // Clearing the tmp folder takes the marker files of its subfolders too, so folders below
        // it count as cleared although the row does not name them.
        const bool gone = cleared.contains(f) || (f.startsWith(maker + "tmp/") && cleared.contains(maker + "tmp"));
        QVERIFY2(QFileInfo::exists(fx.root() + f + QStringLiteral("/f")) != gone, qPrintable(f));
    }
    QVERIFY(QFileInfo::exists(fx.root() + QStringLiteral("/settingstmp/TOVALDIR.INI")));
    // The link lies beside the tmp folder, not in it. It must still be a link: neither removed nor
    // replaced by the folder it leads to.
    QVERIFY(QFileInfo(fx.root() + maker + QStringLiteral("tmplink")).isSymLink());
    QCOMPARE(Fixture::logMessages(fx.root() + logFolder + QStringLiteral("oppsett.log")), log);
}

void TestHsReg::deepTreeWithFewResources()
{
    // A tree 20,000 folders deep, with a few files on the way, is emptied by a
    // process that may hold only a few dozen files open and has a small stack.
    Fixture fx;
    const QString top = fx.path("tmp/");
    fx.writeFile(fx.path("keep"), "x");
    QDir().mkpath(top);
    constexpr int kDepth = 20000;
    {
        // The tree is built through folder handles, one step at a time. As a path the deepest
        // folder would need 40,000 characters, far more than Linux takes in one call.
        int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        for (int level = 0; level < kDepth && fd >= 0; ++level) {
            // Files at the levels 0, 5000, 10000 and 15000, without write permission, so the walk
            // has work other than removing folders at widely separated depths.
            if (level % 5000 == 0) {
                const int f = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0444);
                QVERIFY(f >= 0);
                ::close(f);
            }
            QCOMPARE(::mkdirat(fd, "d", 0777), 0);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            // Only the handle of the current level stays open; the one above was closed after the
            // step down. Otherwise the test itself would run out of open files.
            fd = next;
        }
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(fx.root() + u'/');

    // The limits cannot simply be raised again for the tests that follow, so a child takes them
    // on. It leaves through _exit, with the outcome as its code and without running the fixture's
    // cleanup.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        const rlimit files{64, 64};
        // One MiB for 20,000 levels is about 52 bytes each, too little for a function that calls
        // itself once per folder. The 64 open files likewise rule out keeping a handle for each
        // level on the way down.
        const rlimit stack{1 << 20, 1 << 20};
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0 || ::setrlimit(RLIMIT_STACK, &stack) != 0)
            ::_exit(99);
        hs_reg::ClearFolder(top);
        ::_exit(everythingIn(top).isEmpty() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A crash, such as a stack that ran out, ends the child by a signal. It is told apart here
    // from a cleanup that finished but left something behind.
    QVERIFY2(WIFEXITED(status), "the cleanup ended abnormally");
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(QFileInfo(top).isDir());
    QVERIFY(QFileInfo::exists(fx.path("keep")));
    QCOMPARE(Fixture::logMessages(logFile), QStringList());
}

// clang-format off
void TestHsReg::cleanupEmptiesTheFolderItChecked_data()
{
    // What stands at the tmp folder's path changes between its resolution
    // and its opening (the walk's hook does it, right there), or its path
    // holds bytes that are no text. "@R" is the test's folder.
    QTest::addColumn<QString>("trick");
    // In each case the path can come to mean a folder other than the one that was checked. The
    // expected answer is the same: nothing is emptied, and the log says why.
    QTest::addColumn<QStringList>("log");
    const QString suite = QStringLiteral("Sletter midlertidige filer opprettet av Tovaldir programmer");
    const QString moved = QStringLiteral("FEIL: kan ikke tømme mappen @R/appdata/Tovaldir/tmp/: mappen eller en mappe "
                                         "over den er flyttet eller byttet ut underveis");
    QTest::newRow("the folder swapped for a link") << "link at tmp" << QStringList{suite, moved};
    QTest::newRow("a folder above it swapped for a link") << "link above" << QStringList{suite, moved};
    QTest::newRow("a byte the text cannot hold")
        << "bytes"
        << QStringList{suite, QStringLiteral("FEIL: tømmer ikke mappen @R/box/?/tmp/: stien har tegn som ikke kan "
                                             "leses riktig (ikke gyldig UTF-8), og kan peke på en annen mappe")};
}
// clang-format on

void TestHsReg::cleanupEmptiesTheFolderItChecked()
{
    QFETCH(QString, trick);
    QFETCH(QStringList, log);
    Store s;
    for (QString& l : log)
        l.replace(QStringLiteral("@R"), s.root());
    const QString tmp = s.maker() + QStringLiteral("tmp");
    s.writeFile(tmp + QStringLiteral("/own"), "x");
    // The folders a trick puts in the tmp folder's place: none has "tmp" in its name.
    const QString outside = s.path("outside");
    s.writeFile(outside + QStringLiteral("/keep"), "keep");
    // Has the same layout below it as the real APPDATA folder. When it takes that folder's place,
    // the old path leads without a break to this file, which has to survive.
    s.writeFile(s.path("decoy/Tovaldir/tmp/keep"), "keep");
    const QByteArray root = QFile::encodeName(s.root());
    // Runs its function when the scope ends, also when a failed comparison leaves the test early.
    // It is declared after the Store and so runs before the fixture removes its folders.
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd()
        {
            if (run)
                run();
        }
    } removeByBytes;
    if (trick == QLatin1String("bytes")) {
        // The key leads through a link to a folder named with the byte 0xFF;
        // beside it lies a folder really named with U+FFFD, the stand-in
        // character that byte becomes as text.
        // (Made with the bytes themselves: as text the name would be U+FFFD.)
        QVERIFY(QDir().mkpath(s.path("box")));
        QCOMPARE(::mkdir((root + "/box/\xff").constData(), 0777), 0);
        QCOMPARE(::mkdir((root + "/box/\xff/tmp").constData(), 0777), 0);
        const int fd = ::open((root + "/box/\xff/tmp/keep").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The neighbour is what the path would point to if it were turned into text and back. Both
        // folders hold a file, so the test sees it if either is emptied.
        s.writeFile(s.path(QStringLiteral("box/\uFFFD/tmp/keep")), "keep");
        // Qt cannot name that folder to remove it at the end.
        removeByBytes.run = [root] {
            ::unlink((root + "/box/\xff/tmp/keep").constData());
            ::rmdir((root + "/box/\xff/tmp").constData());
            ::rmdir((root + "/box/\xff").constData());
        };
        // The link has a name that text can hold, and so the settings key can name it. The
        // unreadable byte only appears when the link is followed.
        QCOMPARE(::symlink("\xff", (root + "/box/link").constData()), 0);
        hs_reg::WriteFolderKey(QStringLiteral("tmp"), s.path("box/link/tmp"));
    }
    int calls = 0;
    // Called with the real path once the folder has been resolved and before it is opened, which
    // is the gap a change could slip into. The count goes up for every row, so the check below
    // also proves that the hook was reached.
    platform::SetFolderResolvedHook([&](const QByteArray& real) {
        if (calls++ != 0 || trick == QLatin1String("bytes"))
            return;
        QCOMPARE(real, QFile::encodeName(tmp));
        if (trick == QLatin1String("link at tmp")) {
            // The real folder is moved aside and a link takes its name. Opening by path now would
            // end up in the outside folder.
            QVERIFY(QFile::rename(tmp, tmp + QStringLiteral(".away")));
            QVERIFY(QFile::link(outside, tmp));
        } else {
            QVERIFY(QFile::rename(s.appdata(), s.path("appdata.away")));
            QVERIFY(QFile::link(s.path("decoy"), s.appdata()));
        }
    });
    textfil::SetLogSwitch(true);
    const QString logFile = textfil::LogFileName(s.root() + u'/');

    hs_reg::ClearTemporaryFiles(false);
    // The function refers to local variables of this test, so it must not stay behind after they
    // are gone.
    platform::SetFolderResolvedHook({});

    QCOMPARE(calls, 1);
    QCOMPARE(Fixture::readFile(outside + QStringLiteral("/keep")), QByteArray("keep"));
    QCOMPARE(Fixture::readFile(s.path("decoy/Tovaldir/tmp/keep")), QByteArray("keep"));
    if (trick == QLatin1String("bytes")) {
        QCOMPARE(::access((root + "/box/\xff/tmp/keep").constData(), F_OK), 0);
        QVERIFY(QFileInfo::exists(s.path(QStringLiteral("box/\uFFFD/tmp/keep"))));
    }
    QCOMPARE(Fixture::logMessages(logFile), log);
}

// A tree deeper than the walk keeps open: the folders high up are opened
// again through ".." of the folder below them on the way back. Moved away
// meanwhile (the folder under the top now lies elsewhere), the walk stops
// there and never works in the folder it was moved into.
void TestHsReg::walkStopsWhereItsTreeWasMovedAway()
{
    Fixture fx;
    const QString top = fx.path("tmp/");
    QString deepest = top;
    // Forty levels are more than the walk keeps open, so it has to find its way back up through
    // "..", which is the situation wanted here.
    for (int level = 0; level < 40; ++level)
        deepest += QStringLiteral("d/");
    fx.writeFile(deepest + QStringLiteral("f"), "x");
    const QString elsewhere = fx.path("elsewhere/");
    fx.writeFile(elsewhere + QStringLiteral("keep"), "keep");
    WalkLog log;
    int moves = 0;
    log.entering = [&](const QString& folder) {
        // The paths given to the hook end in a separator, as deepest does. The move is made at the
        // bottom, when the whole branch has been entered but nothing on the way back has been
        // removed yet.
        if (folder == deepest && moves++ == 0)
            QVERIFY(QFile::rename(top + QStringLiteral("d"), elsewhere + QStringLiteral("d")));
    };

    platform::EmptyFolderTree(top, false, log);

    QCOMPARE(moves, 1);
    // The one folder reported is the top, the one the walk could not get back to: ".." of the
    // moved folder now leads to the elsewhere folder instead.
    QCOMPARE(log.moved, QStringList{top});
    QVERIFY(QFileInfo(top).isDir());
    // What was moved stays where it was put, and so does its new neighbour.
    QVERIFY(QFileInfo(elsewhere + QStringLiteral("d")).isDir());
    QCOMPARE(Fixture::readFile(elsewhere + QStringLiteral("keep")), QByteArray("keep"));
}

// A folder mounted where the walk looked at a folder of its tree, before it
// opens it (here that folder bound onto itself, the same folder on another
// mount): the walk does not go in.
void TestHsReg::walkEntersNoFolderMountedOnTheWay()
{
    if (::geteuid() != 0)
        QSKIP("mounting in a mount namespace of its own needs root");
    Fixture fx;
    fx.writeFile(fx.path("box/d/f"), "x");
    fx.writeFile(fx.path("box/g"), "x");
    const int rc = testsupport::RunInChangedRoot(fx.root(), [&] {
        WalkLog log;
        bool mounted = false;
        log.entering = [&](const QString& folder) {
            // Binding a folder onto itself keeps its device and inode numbers, so a comparison of
            // those two alone would not notice the change. The marker file inside stays visible as
            // well, and would be deleted by a walk that went in.
            if (folder == QLatin1String("/box/d/"))
                mounted = ::mount("/box/d", "/box/d", nullptr, MS_BIND, nullptr) == 0;
        };
        platform::EmptyFolderTree(QStringLiteral("/box/"), false, log);
        // If the mount did not succeed the result would prove nothing, so this is reported by a
        // code of its own and not as a wrong answer from the walk.
        if (!mounted)
            return 98;
        return log.notRemoved == QStringList{QStringLiteral("/box/d/")} ? 0 : 1;
    });
    if (rc == 99)
        QSKIP("no mount namespace of its own for the changed root");
    QVERIFY2(rc != 98, "cannot mount inside the changed root");
    QCOMPARE(rc, 0);
    // The file beside the mounted folder is gone: the walk leaves out the one folder it must not
    // enter and still does the rest.
    QVERIFY(!QFileInfo::exists(fx.path("box/g")));
    QCOMPARE(Fixture::readFile(fx.path("box/d/f")), QByteArray("x"));
}

// clang-format off
void TestHsReg::programTextPath_data()
{
    // The name comes from the program's file name: its last extension, if it has one, is replaced
    // by ".TXT". Dots earlier in the name stay, and a dot in a folder's name does not count as the
    // start of an extension.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("with an extension") << "/opt/tovaldir/bin/oppsett.exe" << "oppsett.TXT";
    QTest::newRow("without an extension") << "/opt/tovaldir/bin/oppsett" << "oppsett.TXT";
    QTest::newRow("only the last extension") << "/opt/tovaldir/bin/bruker.oppsett.bin" << "bruker.oppsett.TXT";
    QTest::newRow("a dot in a folder only") << "/opt/tovaldir.4/bin/oppsett" << "oppsett.TXT";
}
// clang-format on

void TestHsReg::programTextPath()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    Store s;
    platform::SetProgramFilePath(program);
    const QString path = hs_reg::ProgramTextPath();
    // Put back before the comparison, since a failed comparison returns at once and would leave
    // the made-up program path to the tests that follow.
    platform::SetProgramFilePath({});
    // The folder is that of the settings file, not the program's, although the name is taken from
    // the program.
    QCOMPARE(path, s.path("etc/") + name);
}

// Runs the tests with a core application only, so they need no display. The messages meant for the
// user are gathered by the fixture and checked there as texts.
QTEST_GUILESS_MAIN(TestHsReg)
#include "tst_hs_reg.moc"

// A shared file's save: whole or not at all, also on a full disk, a read-only
// file, a special file in its place or a kill in the middle.

#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "support/fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <memory>
#include <random>
#include <algorithm>

using platform::MemIniFile;

class TestSharedFileWriter : public QObject {
    Q_OBJECT
private slots:
    void saveIsAtomicWhenTheFolderIsGone();
    void saveRefusesAReadOnlyFile();
    void saveKeepsPermissions();
    void saveIntoFullFileSystem_data();
    void saveIntoFullFileSystem();
    void specialFilesAreNeitherReadNorReplaced_data();
    void specialFilesAreNeitherReadNorReplaced();
    void saveSurvivesSigkill_data();
    void saveSurvivesSigkill();
};

// clang-format off
void TestSharedFileWriter::specialFilesAreNeitherReadNorReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");   // a part of the reason given
    QTest::newRow("FIFO") << "fifo" << "FIFO";
    QTest::newRow("character device") << "device" << "enhet";
    QTest::newRow("link to a character device") << "link to device" << "enhet";
    QTest::newRow("socket") << "socket" << "sokkel";
    QTest::newRow("folder") << "folder" << "mappe";
    QTest::newRow("link loop") << "loop" << "løkke";
    QTest::newRow("link to nothing") << "dangling" << "ikke finnes";
    QTest::newRow("sparse file of 300 MiB") << "sparse" << "større enn 256 MiB";
}
// clang-format on

// Nothing but a regular file is read or replaced: not the settings file, not
// a text file. (tst_startup runs the whole program against the same table.)
void TestSharedFileWriter::specialFilesAreNeitherReadNorReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    QString why;
    if (!testsupport::MakeSpecialFile(path, kind, &why))
        QSKIP(qPrintable(why));
    const testsupport::FileIdentity before = testsupport::IdentityOf(path);

    MemIniFile ini;
    ini.write(u"STANDARD", u"k", u"v");
    QString loadReason;
    QCOMPARE(ini.load(path, &loadReason), MemIniFile::LoadResult::Unreadable);
    QVERIFY2(loadReason.contains(reason), qPrintable(loadReason));
    QVERIFY(!ini.hasSection(u"STANDARD"));
    QString text;
    QVERIFY(!platform::ReadTextFile(path, &text, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));

    ini.write(u"STANDARD", u"k", u"v");
    try {
        ini.save(path);
        QFAIL("the save replaced it");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Kan ikke lagre filen ") + path + QStringLiteral(": "))
                     && e.message().contains(reason),
                 qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(platform::Error, platform::WriteTextFile(path, QStringLiteral("tekst")));
    QVERIFY(testsupport::IdentityOf(path) == before);
    QCOMPARE(QDir(fx.root()).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.lock")},
                                       QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

void TestSharedFileWriter::saveIsAtomicWhenTheFolderIsGone()
{
    testsupport::Fixture fx;
    MemIniFile ini;
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    try {
        ini.save(fx.path("gone/f.ini"));
        QFAIL("saving into a missing folder succeeded");
    } catch (const platform::Error& e) {
        QVERIFY(e.message().contains(fx.path("gone/f.ini")));
    }

    // A folder in the way of the file: the save fails and the folder stays.
    QDir().mkpath(fx.path("blocked.ini"));
    QVERIFY_THROWS_EXCEPTION(platform::Error, ini.save(fx.path("blocked.ini")));
    QVERIFY(QFileInfo(fx.path("blocked.ini")).isDir());
}

void TestSharedFileWriter::saveRefusesAReadOnlyFile()
{
    testsupport::Fixture fx;
    const QString path = fx.path("ro.ini");
    fx.writeFile(path, "[S]\nk=old\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QVERIFY(platform::paths::isReadOnlyFile(path));
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    QVERIFY_THROWS_EXCEPTION(platform::Error, ini.save(path));
    QCOMPARE(fx.readFile(path), QByteArray("[S]\nk=old\n"));
}

void TestSharedFileWriter::saveKeepsPermissions()
{
    testsupport::Fixture fx;
    const QString path = fx.path("perm.ini");
    fx.writeFile(path, "[S]\nk=old\n");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(path, perms);
    MemIniFile ini;
    ini.load(path);
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    ini.save(path);
    QCOMPARE(fx.readFile(path), QByteArray("[S]\nk=new\n"));
    const auto unixBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & unixBits, perms);
}

// clang-format off
void TestSharedFileWriter::saveIntoFullFileSystem_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("oldKeys");
    QTest::addColumn<int>("newKeys");
    QTest::addColumn<bool>("fillUp");   // fill the rest of the file system first
    QTest::addColumn<bool>("saved");    // in place, for want of an inode for a new file
    // tmpfs counts whole pages: 64 KB are 16 of them.
    QTest::newRow("no room for the new content") << "size=64k" << 1 << 600 << false << false;
    QTest::newRow("room for the new content, not beside the old") << "size=64k" << 180 << 200 << false << false;
    // No new file at all: the save goes in place, and the old content comes
    // back when the new one does not fit.
    QTest::newRow("no inode for a temporary file: saved in place") << "size=64k,nr_inodes=2" << 1 << 2 << false << true;
    QTest::newRow("no inode, and no room in place") << "size=64k,nr_inodes=2" << 1 << 600 << false << false;
    QTest::newRow("no inode, a shorter content in place") << "size=64k,nr_inodes=2" << 250 << 3 << false << true;
    // A small file is written in one piece when the save ends, not while it is
    // written: this one once came back empty.
    QTest::newRow("a small file on a full file system") << "size=64k" << 1 << 2 << true << false;
}
// clang-format on

void TestSharedFileWriter::saveIntoFullFileSystem()
{
    QFETCH(QString, options);
    QFETCH(int, oldKeys);
    QFETCH(int, newKeys);
    QFETCH(bool, fillUp);
    QFETCH(bool, saved);
    if (!testsupport::RunningAsRoot())
        QSKIP("a small tmpfs needs root: the saves into a full file system are not tried");
    testsupport::Fixture fx;
    const QString folder = fx.path("full");
    testsupport::MountedTmpfs fs(folder, options);
    if (!fs.mounted())
        QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1): the saves into a full file system are not tried")
                             .arg(fs.error())));
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    QByteArray old("[S]\r\n");
    for (int i = 0; i < oldKeys; ++i)
        old += "k" + QByteArray::number(i) + "=" + QByteArray(200, 'o') + "\r\n";
    fx.writeFile(path, old);
    QStringList files{QStringLiteral("TOVALDIR.INI")};
    if (fillUp) {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'x')) == 4096) {}
        files.append(QStringLiteral("filler"));
    }

    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    for (int i = 0; i < newKeys; ++i)
        ini.write(QStringLiteral("S"), QStringLiteral("k%1").arg(i), QString(200, u'n'));
    QString message;
    try {
        ini.save(path);
    } catch (const platform::Error& e) {
        message = e.message();
    }
    QStringList left = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    left.sort();
    files.sort();
    QCOMPARE(left, files);
    // No recovery copy stays behind: the file is whole, old or new.
    QCOMPARE(QDir(fx.path("xdg_state_home/Tovaldir")).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (saved) {
        QCOMPARE(message, QString());
        QCOMPARE(fx.readFile(path), ini.content());
        return;
    }
    // The error names the file and the system's reason; the old file is whole,
    // and no temporary file is left beside it.
    QVERIFY2(message.startsWith(QStringLiteral("Kan ikke lagre filen ") + path + QStringLiteral(": ")),
             qPrintable(message));
    QCOMPARE(message.mid(QStringLiteral("Kan ikke lagre filen ").size() + path.size() + 2),
             QStringLiteral("det er ikke mer plass på disken"));
    QCOMPARE(fx.readFile(path), old);
}

namespace {

// The file the save loop starts from, and what it holds after a save of the
// value a or b in every key (tests/platform/save_loop.cpp does the same).
QByteArray saveLoopFile(int keys, char value, int length = 40)
{
    QByteArray bytes("; lagret i ring\r\n[STANDARD]\r\n");
    for (int i = 0; i < keys; ++i) {
        if (i % 10 == 0)
            bytes += "; kommentar\r\n";
        bytes += "N\xF8kkel" + QByteArray::number(i) + " = " + QByteArray(length, value) + "\r\n";
    }
    return bytes;
}

} // namespace

// clang-format off
void TestSharedFileWriter::saveSurvivesSigkill_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("atomic") << false;
    QTest::newRow("in place, the folder takes no new file") << true;
}
// clang-format on

// The save loop is killed in the middle of a save, again and again: each kill
// follows the child's word that a save has begun, after a random part of the
// time its last save took. The file is always the old content or the new; in
// place it is never shorter than both, and the next start's recovery makes it
// whole.
void TestSharedFileWriter::saveSurvivesSigkill()
{
    QFETCH(bool, inPlace);
    testsupport::Fixture fx;
    const QString folder = fx.path("etc");
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    const int keys = 4000;
    // In place the two contents differ in length, so a cut shows.
    const int lengthB = inPlace ? 20 : 40;
    const QByteArray contents[2] = {saveLoopFile(keys, 'a'), saveLoopFile(keys, 'b', lengthB)};
    QByteArray expected = saveLoopFile(keys, '0');

    std::unique_ptr<testsupport::MountedTmpfs> mount;
    QDir().mkpath(folder);
    if (inPlace && testsupport::RunningAsRoot()) {
        // Root makes files in any folder: a file system without a free inode
        // takes no new file, as a folder without write permission does.
        mount = std::make_unique<testsupport::MountedTmpfs>(folder, QStringLiteral("size=4m,nr_inodes=2"));
        if (!mount->mounted())
            QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1)").arg(mount->error())));
    }
    fx.writeFile(path, expected);
    if (inPlace && !mount)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    const unsigned seed = unsigned(QDateTime::currentMSecsSinceEpoch());
    std::mt19937 rng(seed);
    int insideASave = 0;
    int recovered = 0; // in place: saves the recovery copy finished
    // In place, few kills fall where a recovery copy is whole and the file is
    // not yet: more rounds, so that some do.
    const int rounds = inPlace ? 600 : 300;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.start(QStringLiteral(SAVE_LOOP_EXE), {path, QString::number(keys), QString::number(lengthB)});
        // No time limit of its own for the start (ctest's holds): a loaded
        // machine or a sanitizer build can take long to start a process.
        QVERIFY2(child.waitForStarted(-1), qPrintable(child.errorString()));
        // Wait for a save to begin once one has ended (its time known), then
        // kill within about as long as that one took.
        qint64 lastMicros = 0;
        QList<QByteArray> said;
        for (bool begun = false; !begun;) {
            while (!child.canReadLine())
                QVERIFY2(child.waitForReadyRead(20000),
                         qPrintable(QStringLiteral("the save loop said nothing (exit %1: %2)")
                                        .arg(child.exitCode())
                                        .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
            const QByteArray line = child.readLine().trimmed();
            said.append(line);
            if (line.startsWith("saved "))
                lastMicros = std::max<qint64>(1, line.split(' ').value(2).toLongLong());
            begun = line.startsWith("saving ") && lastMicros > 0;
        }
        QThread::usleep(unsigned(rng() % std::uint64_t(lastMicros)));
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // After "saved N" the file is save N's content; after "saving N" it is
        // that of the save before or of save N, whichever the kill allowed.
        const QByteArray rest = child.readAllStandardOutput().trimmed();
        if (!rest.isEmpty())
            said += rest.split('\n');
        const QByteArray last = said.last();
        QList<QByteArray> allowed;
        if (last.startsWith("saved ")) {
            allowed = {contents[last.split(' ').value(1).toInt() % 2]};
        } else {
            QVERIFY2(last.startsWith("saving "), last.constData());
            const int n = last.mid(7).toInt();
            allowed = {contents[(n - 1) % 2], contents[n % 2]};
            ++insideASave;
        }
        const QString context = QStringLiteral("round %1 (seed %2), killed after \"%3\"")
                                    .arg(round)
                                    .arg(seed)
                                    .arg(QString::fromLatin1(last));
        QByteArray now = fx.readFile(path);
        if (inPlace) {
            const qsizetype shortest = std::min(allowed.first().size(), allowed.last().size());
            QVERIFY2(now.size() >= shortest, qPrintable(context + QStringLiteral(": the file was cut")));
            // What a start does first: a save cut short is finished.
            if (platform::RecoverInterruptedSave(path).outcome == platform::Recovery::Outcome::Finished)
                ++recovered;
            now = fx.readFile(path);
            QVERIFY2(!QFile::exists(platform::RecoveryCopyPath(path)), qPrintable(context));
        }
        QVERIFY2(allowed.contains(now),
                 qPrintable(context
                            + QStringLiteral(": the file is not wholly the old or the "
                                             "new content (%1 bytes)")
                                  .arg(now.size())));
        expected = now;
        // A kill between naming and renaming the temporary file may leave it
        // behind (and a kill in a save leaves its lock); the next save clears
        // the temporary files, so there is never more than the last one.
        int temporary = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (name == QLatin1String("TOVALDIR.INI") || name == QLatin1String("TOVALDIR.INI.oppsett.lock"))
                continue;
            QVERIFY2(name.startsWith(QLatin1String("TOVALDIR.INI.oppsett-")) && name.endsWith(QLatin1String(".tmp")),
                     qPrintable(name));
            ++temporary;
        }
        QVERIFY2(temporary <= 1, qPrintable(context + QStringLiteral(": %1 temporary files").arg(temporary)));
        if (inPlace) {
            // Likewise a recovery copy or its note cut short while it was
            // written: the start's recovery (and the next save in place) removes them.
            const QFileInfo copy(platform::RecoveryCopyPath(path));
            const QStringList unfinished = QDir(copy.absolutePath())
                                               .entryList({copy.fileName() + QStringLiteral(".??????"),
                                                           copy.fileName() + QStringLiteral(".sti.??????")},
                                                          QDir::Files);
            QVERIFY2(
                unfinished.isEmpty(),
                qPrintable(context + QStringLiteral(": unfinished recovery copies %1").arg(unfinished.join(u' '))));
        }
    }
    // Enough of the kills fell inside a save, not only between saves.
    QVERIFY2(insideASave >= 30,
             qPrintable(QStringLiteral("only %1 of %2 kills fell inside a save").arg(insideASave).arg(rounds)));
    qInfo("%d of %d kills fell inside a save", insideASave, rounds);
    if (inPlace) {
        // The saves went in place, and some kills fell inside their writes.
        QVERIFY(recovered > 0);
        qInfo("%d saves cut short were finished from their recovery copy", recovered);
    }
}

QTEST_GUILESS_MAIN(TestSharedFileWriter)
#include "tst_sharedfile_writer.moc"

// The standard text files: their bytes, their read and write failures, and the
// copy kept beside one.

#include "platform/core/error.h"
#include "platform/core/keepcopy.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

// Qt Test runs each test slot once per row of the _data slot named after it, or once where there
// is none, and every run builds its own fixture, so no row sees another's files. The tests put a
// file or an obstacle in place, call the platform function, then check the result or the error and
// also what the folder holds afterwards. The round trip feeds the text it has just read into the
// write, so reading and writing are checked as a pair. The full-disk cases mount a small tmpfs and
// are skipped without root.
class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void copyKeptBeside_data();
    void copyKeptBeside();
    void textFileBytes_data();
    void textFileBytes();
    void textFileReadFailures();
    void textFileWriteFailuresLeaveTheOldFile_data();
    void textFileWriteFailuresLeaveTheOldFile();
    void textFileIntoFullFileSystem_data();
    void textFileIntoFullFileSystem();
};

// clang-format off
void TestTextFiles::copyKeptBeside_data()
{
    QTest::addColumn<QString>("inTheWay");   // what lies at the first name: "", "file", "link", "folder"; or "full"
    QTest::newRow("a free name") << "";
    QTest::newRow("a file of that name") << "file";
    QTest::newRow("a link of that name to another file") << "link";
    QTest::newRow("a folder of that name") << "folder";
    QTest::newRow("no room on the disk for the copy") << "full";
}
// clang-format on

// The copy is a new file: nothing at its name is written over or followed.
void TestTextFiles::copyKeptBeside()
{
    QFETCH(QString, inTheWay);
    testsupport::Fixture fx;
    if (inTheWay == u"full") {
        // Half a copy is no copy: it goes, and the error says why.
        if (!testsupport::RunningAsRoot())
            QSKIP("a small tmpfs needs root: a copy onto a full disk is not tried");
        // Declared after fx, so it is destroyed before the fixture that holds its mount point.
        testsupport::MountedTmpfs fs(fx.path("full"), QStringLiteral("size=64k"));
        if (!fs.mounted())
            QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1)").arg(fs.error())));
        const QString path = fx.path("full/FIRMA.TXV");
        fx.writeFile(path, "min");
        try {
            // 200 * 1024 is 204800 bytes against a file system of 65536, so the copy runs out of
            // room whatever the original takes.
            platform::KeepCopyBeside(path, QStringLiteral(".annet-1"), QByteArray(200 * 1024, 'x'));
            QFAIL("a copy larger than the disk");
        } catch (const platform::Error& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Kan ikke lagre filen ") + path
                         + QStringLiteral(".annet-1: det er ikke mer plass på disken"));
        }
        // Hidden files are listed too, so a partial copy under a dotted name would also show.
        QCOMPARE(QDir(fx.path("full")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FIRMA.TXV")});
        return;
    }
    const QString path = fx.path("FIRMA.TXV");
    fx.writeFile(path, "min");
    // The other users who may read the file may read its copy.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString first = path + QStringLiteral(".annet-1");
    const QString decoy = fx.path("decoy");
    // The decoy is what the link row points at: a copy opened through that link would overwrite
    // these bytes.
    fx.writeFile(decoy, "decoy");
    if (inTheWay == u"file")
        fx.writeFile(first, "eldre kopi");
    else if (inTheWay == u"link")
        QVERIFY(QFile::link(decoy, first));
    else if (inTheWay == u"folder")
        QVERIFY(QDir().mkdir(first));

    const QString copy = platform::KeepCopyBeside(path, QStringLiteral(".annet-1"), "annen\r\ntekst");
    // A taken name is passed over by a suffix, whatever kind of entry holds it: FIRMA.TXV.annet-1
    // becomes FIRMA.TXV.annet-1-2.
    QCOMPARE(copy, inTheWay.isEmpty() ? first : first + QStringLiteral("-2"));
    QCOMPARE(fx.readFile(copy), QByteArray("annen\r\ntekst"));
    // Qt keeps permissions as hex digits for owner, user, group and others. The mask drops the
    // owner digit, which repeats the user's here, and leaves 0x0640, the permissions given to the
    // original above.
    QCOMPARE(QFileInfo(copy).permissions() & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    QCOMPARE(fx.readFile(decoy), QByteArray("decoy"));
    if (inTheWay == u"file")
        QCOMPARE(fx.readFile(first), QByteArray("eldre kopi"));
    // The link itself must survive as well: a rename onto its name would leave the decoy whole but
    // replace the link.
    if (inTheWay == u"link")
        QCOMPARE(QFileInfo(first).symLinkTarget(), decoy);

    // No folder to put it in: an error naming the copy and the reason.
    try {
        platform::KeepCopyBeside(fx.path("gone/FIRMA.TXV"), QStringLiteral(".annet-1"), "x");
        QFAIL("a copy into a missing folder");
    } catch (const platform::Error& e) {
        // The comparison stops after the copy's name and the colon, so the wording of the reason
        // is left open here.
        QVERIFY2(e.message().startsWith(QStringLiteral("Kan ikke lagre filen ") + fx.path("gone/FIRMA.TXV.annet-1: ")),
                 qPrintable(e.message()));
    }
}

// clang-format off
void TestTextFiles::textFileBytes_data()
{
    // The bytes on disk, the text a read must give, and the bytes a write must make of that text.
    // The first and last differ where the line ends were not CR LF: a lone LF is read as it is and
    // comes back as CR LF.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF") << QByteArray("en\r\nto") << "en\nto" << QByteArray("en\r\nto");
    QTest::newRow("lone LF") << QByteArray("en\nto\n") << "en\nto\n" << QByteArray("en\r\nto\r\n");
    QTest::newRow("lone CR") << QByteArray("en\rto") << "en\nto" << QByteArray("en\r\nto");
    // CR LF counts as one break only in that order, so here the LF and the CR each make a line
    // end.
    QTest::newRow("LF CR is two breaks") << QByteArray("en\n\rto") << "en\n\nto" << QByteArray("en\r\n\r\nto");
    QTest::newRow("mixed, blank lines kept") << QByteArray("a\r\n\r\nb\rc\n\nd") << "a\n\nb\nc\n\nd"
                                              << QByteArray("a\r\n\r\nb\r\nc\r\n\r\nd");
    QTest::newRow("no line end added") << QByteArray("Linje") << "Linje" << QByteArray("Linje");
    QTest::newRow("a last line end kept") << QByteArray("Linje\r\n") << "Linje\n" << QByteArray("Linje\r\n");
    QTest::newRow("empty") << QByteArray() << "" << QByteArray();
    {
        // Each line is 99 bytes plus its number's digits, 101890 bytes in all.
        QByteArray big;
        for (int i = 0; i < 1000; ++i)
            big += "Linje " + QByteArray::number(i) + ' ' + QByteArray(90, 'x') + "\r\n";
        // The replace works on a copy, because it changes the array it is called on and big is
        // needed again with its CR LF as the expected bytes.
        QTest::newRow("larger than the writer's buffer")
            << big << QString::fromLatin1(QByteArray(big).replace("\r\n", "\n")) << big;
    }
    // Byte 0x80 is the euro sign in this code page, while 0x81 has no character there: it is read
    // as U+0081 and must be written back as the same byte.
    QTest::newRow("code page 1252") << QByteArray("\xe6\xf8\xe5 \x80 \xa0|\x81") << QStringLiteral("æøå € \u00a0|\u0081")
                                    << QByteArray("\xe6\xf8\xe5 \x80 \xa0|\x81");
}
// clang-format on

void TestTextFiles::textFileBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    testsupport::Fixture fx;
    const QString path = fx.path("FIRMA.TXB");
    fx.writeFile(path, file);
    QString read;
    QVERIFY(platform::ReadTextFile(path, &read));
    QCOMPARE(read, text);
    platform::WriteTextFile(path, read);
    QCOMPARE(fx.readFile(path), written);
}

// A failed read returns false with a reason and leaves the caller's text alone; the marker text
// shows that after both failures.
void TestTextFiles::textFileReadFailures()
{
    testsupport::Fixture fx;
    QString text = QStringLiteral("urørt");
    QString reason;
    QVERIFY(!platform::ReadTextFile(fx.path("missing.TXT"), &text, &reason));
    QVERIFY(!reason.isEmpty());
    QDir().mkpath(fx.path("adir.TXT"));
    // Cleared so that the second check can't pass on the reason left by the first call.
    reason.clear();
    QVERIFY(!platform::ReadTextFile(fx.path("adir.TXT"), &text, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(text, QStringLiteral("urørt"));
}

// clang-format off
void TestTextFiles::textFileWriteFailuresLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "folder missing" << "filen eller mappen finnes ikke";
    QTest::newRow("a folder in the file's place") << "folder in place" << "er en mappe";
    QTest::newRow("read-only file") << "read-only" << "filen er skrivebeskyttet";
}
// clang-format on

void TestTextFiles::textFileWriteFailuresLeaveTheOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    testsupport::Fixture fx;
    QString path = fx.path("etc/FIRMA.TXP");
    const QByteArray old("gammel\r\ntekst");
    if (fault == u"folder missing") {
        path = fx.path("gone/FIRMA.TXP");
    } else if (fault == u"folder in place") {
        // Makes a folder with the file's own name, so the path exists but can't be written as a
        // file.
        QDir().mkpath(path);
    } else {
        fx.writeFile(path, old);
        // There is no skip for root here, although permission bits don't stop root from opening a
        // file: the row expects the refusal for root too.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    }
    try {
        platform::WriteTextFile(path, QStringLiteral("ny\ntekst"));
        QFAIL("the write succeeded");
    } catch (const platform::Error& e) {
        // The reason in Norwegian.
        QCOMPARE(e.message(), QStringLiteral("Kan ikke lagre filen ") + path + QStringLiteral(": ") + reason);
    }
    if (fault == u"read-only")
        QCOMPARE(fx.readFile(path), old);
    else if (fault == u"folder in place")
        QVERIFY(QFileInfo(path).isDir());
    // No temporary file is left behind.
    const QString folder = QFileInfo(path).absolutePath();
    // Folders are not listed, and a missing folder lists as empty, so both folder rows give an
    // empty list; the read-only row gives the old file's name.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("FIRMA.TXP")}, qPrintable(left.join(u' ')));
}

// clang-format off
void TestTextFiles::textFileIntoFullFileSystem_data()
{
    QTest::addColumn<int>("newSize");
    QTest::addColumn<bool>("fillUp");   // fill the rest of the file system first
    QTest::newRow("no room for the new text") << 200 * 1024 << false;
    // A small text reaches the disk only when the write ends: it once came back empty.
    QTest::newRow("a small text on a full file system") << 20 << true;
}
// clang-format on

void TestTextFiles::textFileIntoFullFileSystem()
{
    QFETCH(int, newSize);
    QFETCH(bool, fillUp);
    if (!testsupport::RunningAsRoot())
        QSKIP("a small tmpfs needs root; the full-disk write is not tried");
    testsupport::Fixture fx;
    const QString mount = fx.path("full");
    testsupport::MountedTmpfs fs(mount, QStringLiteral("size=64k"));
    if (!fs.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1)").arg(fs.error())));
    const QString path = mount + QStringLiteral("/FIRMA.TXV");
    const QByteArray old("gammel\r\ntekst");
    fx.writeFile(path, old);
    QStringList files{QStringLiteral("FIRMA.TXV")};
    if (fillUp) {
        QFile filler(mount + QStringLiteral("/filler"));
        // Unbuffered, so that each write reaches the file system and its result shows when the
        // room is gone; a buffer could accept bytes that don't fit.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Stops at the first short or failed write. With 4096-byte pages the file system has 16,
        // one of them taken by the old file, so at most 15 writes succeed.
        while (filler.write(QByteArray(4096, 'x')) == 4096) {}
        files.append(QStringLiteral("filler"));
    }
    // The outcome is kept in a flag so that the old content is compared first, whether or not the
    // write threw.
    bool failed = false;
    try {
        platform::WriteTextFile(path, QString(newSize, u'x'));
    } catch (const platform::Error&) {
        failed = true;
    }
    QCOMPARE(fx.readFile(path), old);
    QVERIFY(failed);
    QStringList left = QDir(mount).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Both lists are sorted the same way, because QDir ignores case by default and puts filler
    // before FIRMA.TXV, while this sort puts the capitals first.
    left.sort();
    files.sort();
    QCOMPARE(left, files);
}

// A main without a GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"

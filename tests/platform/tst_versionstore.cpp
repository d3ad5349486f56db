// The versions folder: what it keeps and under which names, its limits, what
// it refuses, and what two contents differ in.

#include "platform/core/error.h"
#include "platform/core/versionstore.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Version;
using platform::VersionFolder;
using platform::VersionLimits;

namespace {

// Always UTC at 14:30, so the time in an expected id does not hang on the machine's time zone:
// at(25) stands in a name as "20261225T143000Z". The day is one of December and must lie in 1 to
// 31.
QDateTime at(int day, int second = 0) { return QDateTime(QDate(2026, 12, day), QTime(14, 30, second), Qt::UTC); }

// Keeps the order of the list, so that comparing the result with expected ids checks the sorting
// as well as the contents.
QStringList ids(const QList<Version>& versions)
{
    QStringList out;
    for (const Version& v : versions)
        out << v.id;
    return out;
}

// Every name in the folder, hidden ones too, sorted.
QStringList namesIn(const QString& folder)
{
    // Hidden is needed to see temporary files, whose names begin with a dot, and System to see
    // links that lead nowhere. Without them a leftover would pass unnoticed.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorts by character code, so a dot comes before capitals and capitals before small letters:
    // "TOVALDIR.INI..." stands before "notat.tmp". Expected lists must be in that order.
    names.sort();
    return names;
}

} // namespace

// Each test is a slot that Qt Test calls by itself. A slot ending in _data fills the table for the
// slot of the same name without it, which then runs once per row. The tests that touch the disk
// make a Fixture of their own, so no test builds on the files of another.
class TestVersionStore : public QObject {
    Q_OBJECT
private slots:
    void keepsNewVersions();
    void limits_data();
    void limits();
    void refusedFolders_data();
    void refusedFolders();
    void plantedLinkAtAVersionName();
    void staleTemporariesGo();
    void iniDifferences_data();
    void iniDifferences();
    void lineDifferences_data();
    void lineDifferences();
};

// A version is a new file of its own, 0600, in a folder made 0700; the same
// content as the newest is not kept again, a name taken gets "-2", "-3", and
// the list goes newest first (also past "-9").
void TestVersionStore::keepsNewVersions()
{
    testsupport::Fixture fx;
    const QString folder = fx.path("maker/backup/oppsett/");
    QDir().mkpath(fx.path("maker"));
    VersionFolder store(folder);
    QVERIFY(store.list(QStringLiteral("TOVALDIR.INI")).isEmpty()); // no folder yet: none, nothing made
    QVERIFY(!QFileInfo::exists(fx.path("maker/backup")));

    // The default limits must have room for the twelve versions of one file made below; a lower
    // default count would make the list comparison fail.
    const VersionLimits limits;
    // Only "maker" exists at this point, so this keeping has to make both "backup" and "oppsett".
    VersionFolder::KeepResult r = store.keep(QStringLiteral("TOVALDIR.INI"), "[A]\r\nk=1\r\n", QStringLiteral("dialog"),
                                             limits, at(25));
    QVERIFY(r.kept);
    QCOMPARE(r.id, QStringLiteral("TOVALDIR.INI.20261225T143000Z.dialog"));
    // Qt gives the permissions as hexadecimal digits for owner, current user, group and others.
    // The mask keeps all four, so the comparison also demands that group and others have no
    // rights. Owner and user both appear because the process owns the folder.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                 | QFile::ExeUser);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(folder + r.id).constData(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so these must be clear
    // too.
    QCOMPARE(st.st_mode & 07777, 0600u);
    // The folder in between was made by the same keeping and must be as closed as the innermost
    // one.
    QCOMPARE(::stat(QFile::encodeName(fx.path("maker/backup")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0700u);

    // The same bytes again: nothing new, the newest named.
    r = store.keep(QStringLiteral("TOVALDIR.INI"), "[A]\r\nk=1\r\n", QStringLiteral("ini"), limits, at(26));
    // Neither the later time nor the other origin, "ini" instead of "dialog", makes equal content
    // a new version.
    QVERIFY(!r.kept);
    QCOMPARE(r.id, QStringLiteral("TOVALDIR.INI.20261225T143000Z.dialog"));

    // Eleven more in the same second.
    QStringList made{QStringLiteral("TOVALDIR.INI.20261225T143000Z.dialog")};
    // Starts at 2 because the plain name is taken, and goes past 9 because sorting the names as
    // text would put "-10" before "-2". Each round writes another number, so no content equals the
    // newest and gets skipped.
    for (int i = 2; i <= 12; ++i) {
        r = store.keep(QStringLiteral("TOVALDIR.INI"), QByteArray("[A]\r\nk=") + QByteArray::number(i),
                       QStringLiteral("fetch"), limits, at(25));
        QVERIFY(r.kept);
        QCOMPARE(r.id, QStringLiteral("TOVALDIR.INI.20261225T143000Z-%1.fetch").arg(i));
        // Put in front, so that the list ends up newest first, with "-12" at the head and the
        // plain name last.
        made.prepend(r.id);
    }
    // Another file's versions stay apart.
    QVERIFY(store.keep(QStringLiteral("FIRMA.TXV"), "Tekst", QStringLiteral("dialog"), limits, at(24)).kept);

    const QList<Version> versions = store.list(QStringLiteral("TOVALDIR.INI"));
    QCOMPARE(ids(versions), made);
    QCOMPARE(versions.last().when, at(25));
    QCOMPARE(versions.last().who, QStringLiteral("dialog"));
    QCOMPARE(versions.last().fileName, QStringLiteral("TOVALDIR.INI"));
    // Three bytes for "[A]", three for "k=1" and two for each of the two line ends: 10.
    QCOMPARE(versions.last().size, qint64(10));
    QCOMPARE(store.read(versions.last()), QByteArray("[A]\r\nk=1\r\n"));
    QCOMPARE(store.read(*store.find(versions.first().id)), QByteArray("[A]\r\nk=12"));
    QCOMPARE(ids(store.list(QStringLiteral("FIRMA.TXV"))),
             QStringList{QStringLiteral("FIRMA.TXV.20261224T143000Z.dialog")});
    QVERIFY(!store.find(QStringLiteral("TOVALDIR.INI.20261225T143001Z.dialog")));
    QVERIFY(!store.find(QStringLiteral("../TOVALDIR.INI.20261225T143000Z.dialog")));
    // No temporary file is left.
    QCOMPARE(namesIn(folder).size(), 13);

    // The newest of this file counts, not a newer one of another file.
    QVERIFY(store.keep(QStringLiteral("FIRMA.TXV"), "Tekst 2", QStringLiteral("dialog"), limits, at(27)).kept);
    // These are the bytes of version "-12", the newest of this file, although FIRMA.TXV got a
    // version at day 27 in between.
    r = store.keep(QStringLiteral("TOVALDIR.INI"), "[A]\r\nk=12", QStringLiteral("dialog"), limits, at(28));
    QVERIFY(!r.kept);
    QCOMPARE(r.id, made.first());
    // The same bytes once more, but the newest of FIRMA.TXV is "Tekst 2", so here they are new.
    QVERIFY(store.keep(QStringLiteral("FIRMA.TXV"), "[A]\r\nk=12", QStringLiteral("dialog"), limits, at(28)).kept);
}

// A temporary file a killed keeping left goes at the next keeping; one that
// may belong to a keeping under way, another name, a link named like one
// and what it points to stay.
void TestVersionStore::staleTemporariesGo()
{
    testsupport::Fixture fx;
    const QString folder = fx.path("maker/backup/oppsett/");
    QVERIFY(QDir().mkpath(folder));
    // Makes a file with half a content and sets its age. A check that fails in here leaves only
    // the lambda: the failure is recorded, but the calling test goes on.
    const auto plant = [&](const QString& name, qint64 ageSeconds) {
        const QString path = folder + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[A]\r\nk=halv");
        // Closed before the times are set, since data written out afterwards would make the file
        // new again.
        f.close();
        const struct timespec times[2] = {{std::time(nullptr) - ageSeconds, 0}, {std::time(nullptr) - ageSeconds, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    // Only this one has the temporary name and is old enough to go. The next has the name but is a
    // minute old, and the two after that are old but named otherwise, one by its start and one by
    // its end.
    plant(QStringLiteral(".oppsett-versjon-3k9x2a.tmp"), 3600);
    plant(QStringLiteral(".oppsett-versjon-77zz.tmp"), 60);
    plant(QStringLiteral("notat.tmp"), 3600);
    plant(QStringLiteral(".oppsett-versjon-mal.tmp.bak"), 3600);
    const QString outside = fx.path("annet.txt");
    // Opening for writing creates the empty file that the link leads to.
    QVERIFY(QFile(outside).open(QIODevice::WriteOnly));
    const QString link = folder + QStringLiteral(".oppsett-versjon-lenke.tmp");
    QVERIFY(QFile::link(outside, link));
    const struct timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    // Ages the link itself. Without AT_SYMLINK_NOFOLLOW the target would get the old time, and the
    // link might stay merely for being new.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(link).constData(), old, AT_SYMLINK_NOFOLLOW), 0);

    VersionFolder store(folder);
    QVERIFY(
        store.keep(QStringLiteral("TOVALDIR.INI"), "[A]\r\nk=1\r\n", QStringLiteral("dialog"), VersionLimits{}, at(25))
            .kept);
    QCOMPARE(namesIn(folder),
             (QStringList{QStringLiteral(".oppsett-versjon-77zz.tmp"), QStringLiteral(".oppsett-versjon-lenke.tmp"),
                          QStringLiteral(".oppsett-versjon-mal.tmp.bak"),
                          QStringLiteral("TOVALDIR.INI.20261225T143000Z.dialog"), QStringLiteral("notat.tmp")}));
    QVERIFY(QFileInfo::exists(outside));
}

// clang-format off
void TestVersionStore::limits_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QStringList>("left");   // after A1 A2 B3 A4 (10 bytes each), then C5 kept
    QTest::addColumn<int>("removed");        // by the last keep
    QTest::addColumn<bool>("refused");       // C5 is larger than the limit
    QTest::newRow("room for all") << 50 << qint64(1000)
        << QStringList{"A.20261205T143000Z.dialog", "A.20261204T143000Z.dialog", "A.20261202T143000Z.dialog",
                       "A.20261201T143000Z.dialog", "B.20261203T143000Z.dialog"} << 0 << false;
    // A has the days 5, 4, 2 and 1, so 2 and 1 go; B has one version and loses none.
    QTest::newRow("two of each file") << 2 << qint64(1000)
        << QStringList{"A.20261205T143000Z.dialog", "A.20261204T143000Z.dialog", "B.20261203T143000Z.dialog"} << 2 << false;
    // Five versions make 50 bytes. Removing A1 and A2 brings them to 30, which is the limit itself
    // and still fits.
    QTest::newRow("thirty bytes: the oldest of all files go") << 50 << qint64(30)
        << QStringList{"A.20261205T143000Z.dialog", "A.20261204T143000Z.dialog", "B.20261203T143000Z.dialog"} << 2 << false;
    // The count goes first and leaves A5 and B3, three removed. Their 20 bytes are more than 15,
    // so B3, the older, goes as the fourth.
    QTest::newRow("both") << 1 << qint64(15)
        << QStringList{"A.20261205T143000Z.dialog"} << 4 << false;
    // A limit of zero, here or in the next row, means that no versions are wanted: the new content
    // is not kept, the four old ones go, and no error is thrown.
    QTest::newRow("no versions") << 0 << qint64(1000) << QStringList{} << 4 << false;
    QTest::newRow("no bytes") << 50 << qint64(0) << QStringList{} << 4 << false;
    // One byte too small for the new content. The refusal comes before any removal, so all four
    // old versions stay although they hold 40 bytes.
    QTest::newRow("larger than all may be") << 50 << qint64(9)
        << QStringList{"A.20261204T143000Z.dialog", "A.20261202T143000Z.dialog", "A.20261201T143000Z.dialog",
                       "B.20261203T143000Z.dialog"} << 0 << true;
}
// clang-format on

// The newest `count` of each file stay, then the oldest of all files go until
// the rest fits; nothing that is not a version is touched.
void TestVersionStore::limits()
{
    QFETCH(int, count);
    QFETCH(qint64, bytes);
    QFETCH(QStringList, left);
    QFETCH(int, removed);
    QFETCH(bool, refused);
    testsupport::Fixture fx;
    const QString folder = fx.path("oppsett/");
    VersionFolder store(folder);
    int day = 1;
    // Nine letters and a line end make 10 bytes, with another letter each day, so none is skipped
    // as a repeat. The default limits apply here; the limits of the row come into play only at the
    // last keeping, on day 5.
    for (const char* file : {"A", "A", "B", "A"}) {
        QVERIFY(store
                    .keep(QString::fromLatin1(file), QByteArray(9, 'a' + day) + '\n', QStringLiteral("dialog"),
                          VersionLimits{}, at(day))
                    .kept);
        ++day;
    }
    // If these two files counted, their 1000 bytes would push out versions even in the row with
    // room for all.
    fx.writeFile(folder + "notes.txt", QByteArray(500, 'n'));                     // the user's own
    fx.writeFile(folder + "A.20261130T143000Z.dialog.txt", QByteArray(500, 'n')); // no version's name
    const VersionLimits limits{count, bytes};
    if (refused) {
        try {
            store.keep(QStringLiteral("A"), QByteArray(10, 'c'), QStringLiteral("dialog"), limits, at(day));
            QFAIL("a version larger than the limit was kept");
        } catch (const platform::Error& e) {
            QVERIFY2(e.message().contains(u"mer enn grensen"), qPrintable(e.message()));
        }
    } else {
        const VersionFolder::KeepResult r = store.keep(QStringLiteral("A"), QByteArray(10, 'c'),
                                                       QStringLiteral("dialog"), limits, at(day));
        // With a limit of zero nothing is kept, yet the removals are still counted.
        QCOMPARE(r.kept, count > 0 && bytes > 0);
        QCOMPARE(r.removed, removed);
    }
    QStringList expected = left + QStringList{"A.20261130T143000Z.dialog.txt", "notes.txt"};
    // The rows list the versions newest first, while namesIn() sorts by name.
    expected.sort();
    QCOMPARE(namesIn(folder), expected);
}

// clang-format off
void TestVersionStore::refusedFolders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a link to a folder") << "link" << "symbolsk lenke";
    QTest::newRow("a file") << "file" << "ikke en mappe";
    QTest::newRow("another user's folder") << "nobody" << "en annen bruker";
}
// clang-format on

// The folder is the user's own: a link in its place is not followed (what it
// leads to gets nothing), a file or another user's folder is refused.
void TestVersionStore::refusedFolders()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    testsupport::Fixture fx;
    const QString folder = fx.path("backup/oppsett");
    QDir().mkpath(fx.path("backup"));
    QDir().mkpath(fx.path("elsewhere"));
    if (kind == u"link") {
        QVERIFY(QFile::link(fx.path("elsewhere"), folder));
    } else if (kind == u"file") {
        fx.writeFile(folder, "x");
    } else {
        // Giving a folder away needs root, and root may write anywhere. So it is the check of the
        // owner that has to stop the store here, not the file permissions.
        if (!testsupport::RunningAsRoot())
            QSKIP("only root can give a folder to another user");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // A slash at the end makes system calls such as lstat follow a link, and the link must be
    // noticed all the same.
    VersionFolder store(folder + u'/');
    // Keeping and listing must each refuse the folder. QFAIL leaves the test, so it is reached
    // only when the call did not throw.
    for (int step = 0; step < 2; ++step) {
        try {
            if (step == 0)
                store.keep(QStringLiteral("TOVALDIR.INI"), "x", QStringLiteral("dialog"), VersionLimits{}, at(1));
            else
                store.list(QStringLiteral("TOVALDIR.INI"));
            QFAIL("the folder was used");
        } catch (const platform::Error& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }
    QVERIFY(namesIn(fx.path("elsewhere")).isEmpty());
    if (kind == u"nobody")
        QVERIFY(namesIn(folder).isEmpty());
}

// A link that bears a version's name is no version: not read, not listed,
// not written over, not removed, and what it leads to stays as it was.
void TestVersionStore::plantedLinkAtAVersionName()
{
    testsupport::Fixture fx;
    const QString folder = fx.path("oppsett/");
    QDir().mkpath(folder);
    QDir().mkpath(fx.path("secret"));
    const QString secret = fx.path("secret/passord");
    fx.writeFile(secret, "hemmelig");
    const QString planted = QStringLiteral("TOVALDIR.INI.20261201T143000Z.dialog");
    QVERIFY(QFile::link(secret, folder + planted));
    VersionFolder store(folder);

    QVERIFY(!store.find(planted));
    // Built by hand, since find() gives nothing for the link: read() must refuse it without
    // relying on an earlier find().
    Version v;
    v.id = planted;
    v.fileName = QStringLiteral("TOVALDIR.INI");
    try {
        store.read(v);
        QFAIL("a link was read");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().contains(u"symbolsk lenke"), qPrintable(e.message()));
    }
    // The time is that of the planted name, so the link takes the plain name and the version
    // becomes "-2".
    const VersionFolder::KeepResult r = store.keep(QStringLiteral("TOVALDIR.INI"), "ny", QStringLiteral("dialog"),
                                                   VersionLimits{1, 1000}, at(1));
    QCOMPARE(r.id, QStringLiteral("TOVALDIR.INI.20261201T143000Z-2.dialog"));
    // With a count of 1 this keeping removes "-2". The link bears the same day but must survive
    // the removal.
    QVERIFY(store.keep(QStringLiteral("TOVALDIR.INI"), "nyere", QStringLiteral("dialog"), VersionLimits{1, 1000}, at(2))
                .kept);
    QCOMPARE(ids(store.list(QStringLiteral("TOVALDIR.INI"))),
             QStringList{QStringLiteral("TOVALDIR.INI.20261202T143000Z.dialog")});
    QVERIFY(QFileInfo(folder + planted).isSymLink());
    QCOMPARE(fx.readFile(secret), QByteArray("hemmelig"));
}

// clang-format off
void TestVersionStore::iniDifferences_data()
{
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QStringList>("differences");   // "SECTION.KEY: then -> now", "-" for missing
    QTest::newRow("the same") << QByteArray("[A]\r\nk=1\r\n") << QByteArray("[A]\r\nk=1\r\n") << QStringList{};
    // Names of sections and keys match without regard to letter case and the blanks around them.
    QTest::newRow("only spacing and comments") << QByteArray("[A]\r\nk=1\r\n") << QByteArray(";x\n[ a ]\nK = 1\n")
        << QStringList{};
    QTest::newRow("a value changed") << QByteArray("[A]\r\nk=1\r\nm=2\r\n") << QByteArray("[A]\r\nk=1\r\nm=3\r\n")
        << QStringList{"A.m: 2 -> 3"};
    QTest::newRow("a key added, a key removed") << QByteArray("[A]\r\nk=1\r\n") << QByteArray("[A]\r\nn=1\r\n")
        << QStringList{"A.k: 1 -> -", "A.n: - -> 1"};
    // The empty text before the arrow is a key that was there with no value, which is not the same
    // as a missing one.
    QTest::newRow("a section removed") << QByteArray("[A]\r\nk=1\r\n[B]\r\nx=\r\n") << QByteArray("[A]\r\nk=1\r\n")
        << QStringList{"B.x:  -> -"};
    // Only the first k of the first [A] is compared. The j of the second [A] goes from 1 to 2 and
    // still gives no difference.
    QTest::newRow("the first of duplicates counts") << QByteArray("[A]\r\nk=1\r\nk=2\r\n[A]\r\nj=1\r\n")
        << QByteArray("[A]\r\nk=1\r\nk=3\r\n[A]\r\nj=2\r\n") << QStringList{};
    QTest::newRow("letter case of the value counts") << QByteArray("[A]\r\nk=ja\r\n") << QByteArray("[a]\r\nK=Ja\r\n")
        << QStringList{"A.k: ja -> Ja"};
}
// clang-format on

void TestVersionStore::iniDifferences()
{
    QFETCH(QByteArray, then);
    QFETCH(QByteArray, now);
    QFETCH(QStringList, differences);
    QStringList got;
    // A side where the key is missing holds no value and becomes "-"; an empty value stays empty.
    for (const platform::KeyDifference& d : platform::IniDifferences(then, now))
        got << QStringLiteral("%1.%2: %3 -> %4")
                   .arg(d.section, d.key, d.then.value_or(QStringLiteral("-")), d.now.value_or(QStringLiteral("-")));
    QCOMPARE(got, differences);
}

// clang-format off
void TestVersionStore::lineDifferences_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("count");
    QTest::newRow("the same") << "a\nb" << "a\nb" << 0;
    // The old line is gone and the new one has come, so a change counts as 2.
    QTest::newRow("a line changed") << "a\nb\nc" << "a\nB\nc" << 2;
    QTest::newRow("a line added") << "a\nb" << "a\nb\nc" << 1;
    // Lines are counted with their repeats: "a" goes from one to two, a difference of 1.
    QTest::newRow("a line twice") << "a\nb" << "a\na\nb" << 1;
    QTest::newRow("a line added twice") << "a" << "a\nb\nb" << 2;
    QTest::newRow("a line removed twice") << "b\na\nb" << "a" << 2;
    // Only how often each line occurs matters, not where it stands.
    QTest::newRow("lines moved") << "a\nb" << "b\na" << 0;
    // An empty text has no lines at all; were it one empty line, the count here would be 2.
    QTest::newRow("from nothing") << "" << "a" << 1;
    // A single line end parts two empty lines, and both are new against a text with none.
    QTest::newRow("to an empty line") << "" << "\n" << 2;
}
// clang-format on

void TestVersionStore::lineDifferences()
{
    QFETCH(QString, then);
    QFETCH(QString, now);
    QFETCH(int, count);
    QCOMPARE(platform::LineDifferences(then, now), count);
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestVersionStore)
#include "tst_versionstore.moc"

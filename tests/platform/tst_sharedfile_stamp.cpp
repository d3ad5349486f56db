// A shared file's changes as this program sees them: the stamps, and the
// watch on the file.

#include "platform/core/filewatch.h"
#include "platform/core/sharedfile.h"
#include "support/fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <ctime>
#include <fcntl.h>

class TestSharedFileStamp : public QObject {
    Q_OBJECT
private slots:
    void fileWatchSignalsOnceABurst();
    void racyStampsFollowTheTimeStamps_data();
    void racyStampsFollowTheTimeStamps();
};

// A burst of writes gives one signal, the file is still watched after another
// program replaced it by rename, and two signals lie at least the gap apart.
void TestSharedFileStamp::fileWatchSignalsOnceABurst()
{
    testsupport::Fixture fx;
    const QString path = fx.path("etc/TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\n");
    platform::FileWatch watch(nullptr, 1000);
    watch.watch({path, fx.path("etc/FIRMA.TXV")});
    QSignalSpy spy(&watch, &platform::FileWatch::changed);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> at; // when each signal came
    QObject::connect(&watch, &platform::FileWatch::changed, [&] { at.append(clock.elapsed()); });
    // As a save by rename does it: a new file, renamed over the old one; then a text file comes.
    for (int i = 0; i < 5; ++i) {
        fx.writeFile(path + QStringLiteral(".tmp"), "[STANDARD]\r\nk=" + QByteArray::number(i) + "\r\n");
        QVERIFY(
            ::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(), QFile::encodeName(path).constData())
            == 0);
    }
    fx.writeFile(fx.path("etc/FIRMA.TXV"), "tekst");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    // In place, into the file the rename put there.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write("[STANDARD]\r\nk=9\r\n"), qint64(17));
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 3000);
    QVERIFY2(at[1] - at[0] >= 1000, qPrintable(QString::number(at[1] - at[0])));
}

// A stamp is racy (the next check reads the file) only while a later write of
// the same size could still carry the same time: on a file system with fine
// time stamps a few ticks, on one with whole seconds two seconds.
// clang-format off
void TestSharedFileStamp::racyStampsFollowTheTimeStamps_data()
{
    QTest::addColumn<qint64>("ageMs");          // how long before the read the file's time lies
    QTest::addColumn<bool>("wholeSecond");      // the time has no nanoseconds
    QTest::addColumn<bool>("racy");
    // As a file written a moment ago, without depending on how fast this runs.
    QTest::newRow("a second ahead of the clock") << qint64(-1000) << false << true;
    QTest::newRow("a second ago") << qint64(1000) << false << false;
    QTest::newRow("a second ago, a whole second") << qint64(1000) << true << true;
    QTest::newRow("three seconds ago, a whole second") << qint64(3000) << true << false;
}
// clang-format on

void TestSharedFileStamp::racyStampsFollowTheTimeStamps()
{
    QFETCH(qint64, ageMs);
    QFETCH(bool, wholeSecond);
    QFETCH(bool, racy);
    testsupport::Fixture fx;
    struct statfs fs;
    QVERIFY(::statfs(QFile::encodeName(fx.root()).constData(), &fs) == 0);
    if (fs.f_type != 0xEF53 && fs.f_type != 0x01021994)
        QSKIP("the test folder is neither on ext4 nor on a tmpfs");
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Gammel\r\n");
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 at = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - ageMs * 1000000;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(at / 1000000000);
        times[0].tv_nsec = times[1].tv_nsec = wholeSecond ? 0 : long(at % 1000000000) | 1;
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
    platform::FileStamp stamp;
    QCOMPARE(platform::ReadSharedFile(path, nullptr, nullptr, &stamp), platform::ReadStatus::Read);
    QCOMPARE(stamp.racy, racy);
    QVERIFY(!platform::ChangedSince(path, stamp));
    // Whatever the stamp, another program's write of the same size is seen.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray other("[STANDARD]\r\nFirma_Navn=Gammal\r\n");
    QCOMPARE(f.write(other), other.size());
    f.close();
    QVERIFY(platform::ChangedSince(path, stamp));
}

QTEST_GUILESS_MAIN(TestSharedFileStamp)
#include "tst_sharedfile_stamp.moc"

// Two copies of the program saving one file at once.

#include "platform/core/inifile.h"
#include "platform/core/sharedfile.h"
#include "support/fixture.h"

#include <QProcess>
#include <QTest>

using platform::MemIniFile;

// Starts two child processes on one ini file, waits for both, then reads the file back and looks
// for the keys of each. A child gets the path, its prefix and the number of rounds; afterwards
// A0=0 to A59=59 and B0=0 to B59=59 must be there beside the line written at the start.
class TestSharedFileLock : public QObject {
    Q_OBJECT
private slots:
    void twoCopiesSaveAtOnce();
};

// Two copies of the program save different keys of the same file, each many
// times, at once: the lock keeps every key of both.
void TestSharedFileLock::twoCopiesSaveAtOnce()
{
    testsupport::Fixture fx;
    const QString path = fx.path("etc/TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Delt\r\n");
    const int rounds = 60;
    QProcess a;
    QProcess b;
    for (auto [child, prefix] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
        child->start(QStringLiteral(SAVE_LOOP_EXE),
                     {QStringLiteral("own"), path, QLatin1String(prefix), QString::number(rounds)});
        QVERIFY2(child->waitForStarted(-1), qPrintable(child->errorString()));
    }
    // The waiting begins only when both children have been started; waiting inside the first loop
    // would run them one after the other.
    for (QProcess* child : {&a, &b}) {
        QVERIFY(child->waitForFinished(60000));
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                 child->readAllStandardError().constData());
    }
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    QCOMPARE(ini.readString(u"STANDARD", u"Firma_Navn"), QStringLiteral("Delt"));
    QStringList missing;
    for (const char* prefix : {"A", "B"}) {
        for (int round = 0; round < rounds; ++round) {
            const QString key = QLatin1String(prefix) + QString::number(round);
            // A key is lost if one child saves over the other's change. All lost keys are gathered
            // first, so a failure names each of them.
            if (ini.readString(u"STANDARD", key) != QString::number(round))
                missing.append(key);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    // Firma_Navn and sixty keys from each child make 121: nothing beyond these may have come in.
    QCOMPARE(ini.keyNames(u"STANDARD").size(), 1 + 2 * rounds);
}

QTEST_GUILESS_MAIN(TestSharedFileLock)
#include "tst_sharedfile_lock.moc"

// The reasons the program gives, in Norwegian.

#include "platform/core/reasons.h"
#include "platform/net/transferreasons.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <curl/curl.h>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void reasonsAreNorwegian_data();
    void reasonsAreNorwegian();
};

void TestPlatform::reasonsAreNorwegian_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");
    using platform::SystemReason;
    using platform::TransferReason;
    QTest::newRow("no space") << SystemReason(ENOSPC) << "det er ikke mer plass på disken";
    QTest::newRow("no access") << SystemReason(EACCES) << "ingen tilgang";
    QTest::newRow("read-only") << SystemReason(EROFS) << "filsystemet er skrivebeskyttet";
    QTest::newRow("missing") << SystemReason(ENOENT) << "filen eller mappen finnes ikke";
    QTest::newRow("folder") << SystemReason(EISDIR) << "er en mappe";
    QTest::newRow("unknown errno") << SystemReason(9999) << "systemfeil nr. 9999";
    QTest::newRow("login") << TransferReason(CURLE_LOGIN_DENIED) << "feil brukernavn eller passord";
    QTest::newRow("time-out") << TransferReason(CURLE_OPERATION_TIMEDOUT) << "tidsavbrudd: serveren svarer ikke";
    QTest::newRow("421 as time-out") << TransferReason(CURLE_OPERATION_TIMEDOUT, 421) << "serveren tar ikke imot flere nå";
    QTest::newRow("no remote file") << TransferReason(CURLE_REMOTE_FILE_NOT_FOUND) << "filen finnes ikke på serveren";
    QTest::newRow("unknown curl") << TransferReason(9999) << "overføringsfeil nr. 9999";
    QFile folder(QDir::tempPath());
    QVERIFY(!folder.open(QIODevice::ReadWrite));
    QTest::newRow("qt error kind") << platform::FileReason(folder) << "kan ikke åpne filen";
    QTest::newRow("saved errno wins") << platform::FileReason(folder, EISDIR) << "er en mappe";
}

void TestPlatform::reasonsAreNorwegian()
{
    QFETCH(QString, reason);
    QFETCH(QString, expected);
    QCOMPARE(reason, expected);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"

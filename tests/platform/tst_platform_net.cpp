// The transfer library's side of the platform: the reasons of failed
// transfers in Norwegian. (The FTP client itself is tested through the
// transfers, against a real server: tests/ftp/tst_transfer.cpp.)

#include "platform/net/transferreasons.h"

#include <QTest>

#include <curl/curl.h>

class TestPlatformNet : public QObject {
    Q_OBJECT
private slots:
    void transferReasonsAreNorwegian_data();
    void transferReasonsAreNorwegian();
};

// clang-format off
void TestPlatformNet::transferReasonsAreNorwegian_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");
    using platform::TransferReason;
    QTest::newRow("login") << TransferReason(CURLE_LOGIN_DENIED) << "feil brukernavn eller passord";
    QTest::newRow("time-out") << TransferReason(CURLE_OPERATION_TIMEDOUT) << "tidsavbrudd: serveren svarer ikke";
    QTest::newRow("421 as time-out") << TransferReason(CURLE_OPERATION_TIMEDOUT, 421) << "serveren tar ikke imot flere nå";
    QTest::newRow("no remote file") << TransferReason(CURLE_REMOTE_FILE_NOT_FOUND) << "filen finnes ikke på serveren";
    QTest::newRow("unknown curl") << TransferReason(9999) << "overføringsfeil nr. 9999";
}
// clang-format on

void TestPlatformNet::transferReasonsAreNorwegian()
{
    QFETCH(QString, reason);
    QFETCH(QString, expected);
    QCOMPARE(reason, expected);
}

QTEST_MAIN(TestPlatformNet)
#include "tst_platform_net.moc"

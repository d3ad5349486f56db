// The reasons the program gives, in Norwegian.

#include "platform/core/reasons.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

// The reasons are built while the rows are made, and the test function only compares texts: error
// numbers go through SystemReason, a file that failed to open through FileReason.
class TestReasons : public QObject {
    Q_OBJECT
private slots:
    void reasonsAreNorwegian_data();
    void reasonsAreNorwegian();
};

// clang-format off
void TestReasons::reasonsAreNorwegian_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");
    using platform::SystemReason;
    QTest::newRow("no space") << SystemReason(ENOSPC) << "det er ikke mer plass på disken";
    QTest::newRow("no access") << SystemReason(EACCES) << "ingen tilgang";
    QTest::newRow("read-only") << SystemReason(EROFS) << "filsystemet er skrivebeskyttet";
    QTest::newRow("missing") << SystemReason(ENOENT) << "filen eller mappen finnes ikke";
    QTest::newRow("folder") << SystemReason(EISDIR) << "er en mappe";
    // A number without a sentence of its own still gives a reason, with the number in it.
    QTest::newRow("unknown errno") << SystemReason(9999) << "systemfeil nr. 9999";
    // A folder cannot be opened for writing, whatever the user's rights, so this leaves a QFile in
    // its error state on any machine.
    QFile folder(QDir::tempPath());
    QVERIFY(!folder.open(QIODevice::ReadWrite));
    QTest::newRow("qt error kind") << platform::FileReason(folder) << "kan ikke åpne filen";
    // The same file object as in the row above: the number passed along decides, not the kind of
    // error Qt kept.
    QTest::newRow("saved errno wins") << platform::FileReason(folder, EISDIR) << "er en mappe";
}
// clang-format on

void TestReasons::reasonsAreNorwegian()
{
    QFETCH(QString, reason);
    QFETCH(QString, expected);
    QCOMPARE(reason, expected);
}

QTEST_GUILESS_MAIN(TestReasons)
#include "tst_reasons.moc"

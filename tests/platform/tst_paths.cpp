// Paths, the system's folders and the user's data folder.

#include "platform/core/paths.h"
#include "platform/core/program.h"
#include "support/fixture.h"

#include <QScopeGuard>
#include <QTest>

// Checks the path helpers, the lookup of the system tree a path lies in, and the choice of the
// user's data folder. Qt Test pairs a slot with the one of the same name ending in _data and runs
// it once for each row there, so a new case is a new row. The data folder cases work by changing
// XDG_DATA_HOME and HOME, which belong to the whole process, so they must set both before asking
// for the folder.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void pathHelpers();
    void systemTrees_data();
    void systemTrees();
    void userDataFolder_data();
    void userDataFolder();
};

void TestPaths::pathHelpers()
{
    using namespace platform::paths;
    QCOMPARE(withTrailingSeparator(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    QCOMPARE(withTrailingSeparator(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    // An empty path stays empty: a separator added here would turn "no folder" into the root
    // folder.
    QCOMPARE(withTrailingSeparator(QString()), QString());
    QCOMPARE(folderNameToPath(QStringLiteral("export\\html\\varer")), QStringLiteral("export/html/varer"));
    QCOMPARE(fileName(QStringLiteral("/x/y/TOVALDIR.INI")), QStringLiteral("TOVALDIR.INI"));
    QCOMPARE(folderOf(QStringLiteral("/x/y/TOVALDIR.INI")), QStringLiteral("/x/y/"));
    // "." drops out and "y/.." cancels itself, while the separator at the end is kept.
    QCOMPARE(normalise(QStringLiteral("/x/./y/../z/")), QStringLiteral("/x/z/"));
}

// clang-format off
void TestPaths::systemTrees_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("tree");   // "" where no cleanup is kept out
    QTest::newRow("/usr itself") << "/usr" << "/usr";
    QTest::newRow("below /etc") << "/etc/cups/tmp" << "/etc";
    QTest::newRow("a /lib folder") << "/lib64/tmp" << "/lib64";
    QTest::newRow("below /var") << "/var/lib/tmpq" << "/var";
    QTest::newRow("below /var/tmp") << "/var/tmp/kari-tmp" << "";
    QTest::newRow("the printers' spool") << "/var/spool/cups" << "";
    QTest::newRow("below the printers' spool") << "/var/spool/lpd/lp0" << "";
    // Names must match whole: comparing only the leading characters would take cups-pdf for the
    // exempt cups folder and answer "" here.
    QTest::newRow("a spool folder whose name starts alike") << "/var/spool/cups-pdf/SPOOL" << "/var";
    QTest::newRow("another spool folder") << "/var/spool/cron" << "/var";
    QTest::newRow("a name that starts as /usr does") << "/usrlocal/tmp" << "";
    QTest::newRow("a home folder") << "/home/kari/tmp" << "";
}
// clang-format on

void TestPaths::systemTrees()
{
    QFETCH(QString, path);
    QFETCH(QString, tree);
    QCOMPARE(platform::paths::SystemTreeOf(path), tree);
}

// clang-format off
void TestPaths::userDataFolder_data()
{
    QTest::addColumn<QString>("xdg");    // XDG_DATA_HOME; "-" unset
    QTest::addColumn<QString>("home");   // HOME; "-" unset
    QTest::addColumn<QString>("folder"); // "@A" the account's home folder
    QTest::newRow("XDG_DATA_HOME") << "/xdg/data" << "/home/kari" << "/xdg/data";
    QTest::newRow("HOME") << "-" << "/home/kari" << "/home/kari/.local/share";
    QTest::newRow("a relative XDG_DATA_HOME counts as none") << "data" << "/home/kari" << "/home/kari/.local/share";
    QTest::newRow("no HOME: the account's") << "-" << "-" << "@A/.local/share";
    QTest::newRow("a relative HOME counts as none") << "-" << "hjem/kari" << "@A/.local/share";
}
// clang-format on

// The data folder never depends on the working directory while a home folder is known.
void TestPaths::userDataFolder()
{
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(QString, folder);
    testsupport::Fixture fx;
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", oldXdg);
        qputenv("HOME", oldHome);
    });
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}}) {
        // "-" removes the variable; an empty cell would instead leave it set to an empty value,
        // which is another case.
        if (value == u"-")
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // With an empty account folder, "@A/.local/share" would expand to "/.local/share" and the rows
    // using it would prove nothing.
    QVERIFY(!platform::AccountHomeFolder().isEmpty());
    // Starts false, so that the check at the end passes only if the call itself sets it.
    bool found = false;
    QCOMPARE(platform::paths::UserDataFolder(&found),
             QString(folder).replace(QStringLiteral("@A"), platform::AccountHomeFolder()));
    QVERIFY(found);
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"

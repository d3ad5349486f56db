// The walk that empties a folder tree, in a tree that changes under it.

#include "platform/core/folderwalk.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <algorithm>
#include <unistd.h>

class TestFolderWalk : public QObject {
    Q_OBJECT
private slots:
    void openedFolderIsTheOneResolved_data();
    void openedFolderIsTheOneResolved();
    void walkStaysInATreeThatChanges_data();
    void walkStaysInATreeThatChanges();
    void walkHoldsFewFoldersOpen();
};

// clang-format off
void TestFolderWalk::openedFolderIsTheOneResolved_data()
{
    // What the test's hook does between the folder's resolution and its
    // opening, to box/a/tmp ("@" the test's folder).
    QTest::addColumn<QString>("trick");
    QTest::addColumn<int>("outcome");
    using O = platform::OpenedFolder::Outcome;
    QTest::newRow("nothing") << "" << int(O::Opened);
    QTest::newRow("the folder swapped for a link") << "link at tmp" << int(O::Changed);
    QTest::newRow("a folder on the way swapped for a link") << "link at a" << int(O::Changed);
    QTest::newRow("a folder on the way swapped for a file") << "file at a" << int(O::Changed);
    QTest::newRow("the folder removed") << "removed" << int(O::Missing);
}
// clang-format on

// The folder opened is the one resolved: a link or anything else put on the
// way in between is refused, never followed.
void TestFolderWalk::openedFolderIsTheOneResolved()
{
    QFETCH(QString, trick);
    QFETCH(int, outcome);
    testsupport::Fixture fx;
    const QString tmp = fx.path("box/a/tmp");
    fx.writeFile(tmp + QStringLiteral("/own"), "x");
    fx.writeFile(fx.path("outside/tmp/keep"), "keep");
    QVERIFY(QFile::link(fx.path("box"), fx.path("boxlink")));
    int calls = 0;
    platform::SetFolderResolvedHook([&](const QByteArray& real) {
        ++calls;
        QCOMPARE(real, QFile::encodeName(tmp));
        if (trick == u"link at tmp") {
            QVERIFY(QFile::rename(tmp, tmp + QStringLiteral(".away")));
            QVERIFY(QFile::link(fx.path("outside/tmp"), tmp));
        } else if (trick == u"link at a") {
            QVERIFY(QFile::rename(fx.path("box/a"), fx.path("box/a.away")));
            QVERIFY(QFile::link(fx.path("outside"), fx.path("box/a")));
        } else if (trick == u"file at a") {
            QVERIFY(QFile::rename(fx.path("box/a"), fx.path("box/a.away")));
            fx.writeFile(fx.path("box/a"), "fil");
        } else if (trick == u"removed") {
            QVERIFY(QDir(tmp).removeRecursively());
        }
    });
    const auto unhook = qScopeGuard([] { platform::SetFolderResolvedHook({}); });
    QByteArray realPath;
    platform::OpenedFolder::Outcome got;
    int error = -1;
    platform::OpenedFolder folder = platform::OpenedFolder::openReal(fx.path("boxlink/a/./tmp/"), &realPath, &got,
                                                                     &error);
    QCOMPARE(calls, 1);
    QCOMPARE(int(got), outcome);
    QCOMPARE(folder.isOpen(), got == platform::OpenedFolder::Outcome::Opened);
    if (!folder.isOpen()) {
        QCOMPARE(realPath, QByteArray());
        QCOMPARE(fx.readFile(fx.path("outside/tmp/keep")), QByteArray("keep"));
        return;
    }
    QCOMPARE(realPath, QFile::encodeName(tmp));
    platform::FolderPlace place;
    QVERIFY(platform::FolderPlaceOf(tmp, &place));
    QVERIFY(folder.place().sameFolder(place));
}

namespace {

// How many descriptors this process has open.
int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// What the walk told, step by step; `entering` runs as each folder is about
// to be opened, where a test changes the tree.
class RecordedWalk : public platform::FolderWalkReport {
public:
    QStringList steps;
    std::function<void(const QString&)> entering;
    int mostOpen = 0; // descriptors open at once, at the folders' opening

    void enteringFolder(const QString& folder) override
    {
        steps << QStringLiteral("enter ") + folder;
        mostOpen = std::max(mostOpen, openDescriptors());
        if (entering)
            entering(folder);
    }
    void leftFolder() override { steps << QStringLiteral("left"); }
    void removingFile(const QString& path) override { steps << QStringLiteral("remove ") + path; }
    void fileNotRemoved(const QString& path) override { steps << QStringLiteral("file not removed ") + path; }
    void folderNotRemoved(const QString& folder) override { steps << QStringLiteral("folder not removed ") + folder; }
    void otherFileSystem(const QString& folder) override { steps << QStringLiteral("other file system ") + folder; }
    void folderMoved(const QString& folder) override { steps << QStringLiteral("moved ") + folder; }
};

// A chain of `depth` folders "d" below `top`, with a file "f" at the bottom.
bool makeChain(const QString& top, int depth)
{
    return QDir().mkpath(top + QStringLiteral("/d").repeated(depth))
        && QFile(top + QStringLiteral("/d").repeated(depth) + QStringLiteral("/f")).open(QIODevice::WriteOnly);
}

} // namespace

// clang-format off
void TestFolderWalk::walkStaysInATreeThatChanges_data()
{
    // What another program does while the walk is in the tree "@/tmp/",
    // right as the walk is about to open a folder.
    QTest::addColumn<QString>("trick");
    QTest::addColumn<QStringList>("told");   // what the walk tells of it
    QTest::newRow("a folder swapped for a link to another tree as it is entered")
        << "link at sub" << QStringList{QStringLiteral("folder not removed @/tmp/sub/")};
    // Deeper than the walk keeps folders open: the folders above are opened
    // again through "..", and one moved away is not the folder left there.
    QTest::newRow("a folder far above moved to another tree while the walk is deep below")
        << "move above" << QStringList{QStringLiteral("moved @/tmp/sub/")};
}
// clang-format on

// The walk empties the tree it was given and nothing outside it, however the
// tree changes under it, and says where it could not go on.
void TestFolderWalk::walkStaysInATreeThatChanges()
{
    QFETCH(QString, trick);
    QFETCH(QStringList, told);
    testsupport::Fixture fx;
    const QString top = fx.path("tmp/");
    QVERIFY(makeChain(top + QStringLiteral("sub"), 60));
    fx.writeFile(fx.path("outside/keep"), "keep");
    fx.writeFile(fx.path("outside/d/keep"), "keep");
    const QString deep = top + QStringLiteral("sub") + QStringLiteral("/d").repeated(50) + u'/';
    RecordedWalk report;
    report.entering = [&](const QString& folder) {
        if (trick == u"link at sub" && folder == top + QStringLiteral("sub/")) {
            QVERIFY(QFile::rename(top + QStringLiteral("sub"), fx.path("moved")));
            QVERIFY(QFile::link(fx.path("outside"), top + QStringLiteral("sub")));
        } else if (trick == u"move above" && folder == deep) {
            QVERIFY(QFile::rename(top + QStringLiteral("sub/d"), fx.path("outside/moved")));
        }
    };
    platform::EmptyFolderTree(top, false, report);
    for (QString& t : told)
        t.replace(u'@', fx.root());
    QStringList notes = report.steps.filter(
        QRegularExpression(QStringLiteral("^(moved|folder not removed|file not removed|other)")));
    QCOMPARE(notes, told);
    QCOMPARE(report.steps.filter(QStringLiteral("enter ")).size(), report.steps.filter(QStringLiteral("left")).size());
    QCOMPARE(fx.readFile(fx.path("outside/keep")), QByteArray("keep"));
    QCOMPARE(fx.readFile(fx.path("outside/d/keep")), QByteArray("keep"));
    QCOMPARE(report.steps.filter(fx.path("outside")), QStringList());
    QCOMPARE(report.steps.filter(fx.path("moved")), QStringList());
}

// A tree deep and wide at once: folders given up on the way down are opened
// again on the way up, and given up again below the next branch, so the walk
// never holds many folders open.
void TestFolderWalk::walkHoldsFewFoldersOpen()
{
    testsupport::Fixture fx;
    const QString top = fx.path("tmp/");
    for (const char* branch : {"a/x", "a/y", "b"})
        QVERIFY(makeChain(top + QLatin1String(branch), 120));
    RecordedWalk report;
    const int before = openDescriptors();
    platform::EmptyFolderTree(top, false, report);
    QCOMPARE(QDir(top).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(report.steps.filter(QRegularExpression(QStringLiteral("^(moved|folder not removed|file not removed)"))),
             QStringList());
    QVERIFY2(report.mostOpen - before <= 40, qPrintable(QString::number(report.mostOpen - before)));
}

QTEST_GUILESS_MAIN(TestFolderWalk)
#include "tst_folderwalk.moc"

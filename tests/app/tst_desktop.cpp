// The program on the desktop: --help and --version of the real binary, and
// the application id and window icon every window gets.

#include "app/identity.h"
#include "app/usage.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

// The real program, run with no display at all and the maker folder and
// working directory in an empty temporary folder.
struct BareRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
    QStringList created; // what it left in the folder
};

BareRun runBare(const QStringList& arguments)
{
    BareRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("APPDATA"), dir.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(OPPSETT_EXE), arguments);
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitStatus();
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.created = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return run;
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void infoOptions_data();
    void infoOptions();
    void valuesAskForNothing_data();
    void valuesAskForNothing();
    void noDisplay();
    void applicationIdentity();
};

// clang-format off
void TestDesktop::infoOptions_data()
{
    const QString help = QStringLiteral("Bruk: oppsett [--debug] [-install] [-ip ADRESSE] [--user NAVN]\n");
    const QString version = QStringLiteral("oppsett (Bruker oppsett) " OPPSETT_VERSION "\n");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
    // Among the program's own options, and after their values (a value is the
    // option's, whatever it spells). The first of --help and --version wins.
    QTest::newRow("after --debug -install") << QStringList{"--debug", "-install", "--help"} << help;
    QTest::newRow("after the value of --user") << QStringList{"--user", "KARI", "-v"} << version;
    QTest::newRow("after the value of -ip") << QStringList{"-ip", "--help", "--version"} << version;
    QTest::newRow("version before help") << QStringList{"-v", "-h"} << version;
    QTest::newRow("beside ignored arguments") << QStringList{"--HELP", "x", "--version"} << version;
}
// clang-format on

// Without any display, with the maker folder and the working directory in an
// empty temporary folder: the answer on standard output, status 0, nothing
// on standard error, and no file created (no start-up ran).
void TestDesktop::infoOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    const BareRun run = runBare(arguments);
    const QString& out = run.out;
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err, QString());
    QCOMPARE(out.left(out.indexOf(u'\n') + 1), firstLine);
    if (firstLine.startsWith(QStringLiteral("Bruk"))) {
        for (const char* option : {"--debug", "-install", "-ip ADRESSE", "--user NAVN", "-h, --help", "-v, --version"})
            QVERIFY2(out.contains(QString::fromLatin1(option)), option);
    } else {
        QCOMPARE(out, firstLine);
    }
    QCOMPARE(run.created, QStringList());
}

// With no display at all and no platform chosen: one line in Norwegian that
// says so and how to start it under Xvfb, status 1 (not Qt's abort), and
// nothing created: no start-up ran.
void TestDesktop::noDisplay()
{
    const BareRun run = runBare({QStringLiteral("--debug")});
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("oppsett: ingen skjerm å vise vinduet på")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("xvfb-run -a oppsett")), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(run.created, QStringList());
}

// The desktop entry's name without ".desktop", and the program's icon in
// every size the icon theme gets, on every window made after.
// clang-format off
void TestDesktop::valuesAskForNothing_data()
{
    // A "-v" or "--help" right after --user or -ip is that option's value.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--user -v") << QStringList{"--user", "-v"};
    QTest::newRow("--user --help") << QStringList{"--user", "--help"};
    QTest::newRow("-ip -h") << QStringList{"-ip", "-h"};
    QTest::newRow("-ip --version --debug") << QStringList{"-ip", "--version", "--debug"};
    QTest::newRow("--user -ip -h") << QStringList{"--user", "-ip", "-h"};
}
// clang-format on

void TestDesktop::valuesAskForNothing()
{
    QFETCH(QStringList, arguments);
    std::vector<QByteArray> bytes{"oppsett"};
    for (const QString& a : arguments)
        bytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QCOMPARE(app::AnswerInfoOption(int(bytes.size()), argv.data()), -1);
}

void TestDesktop::applicationIdentity()
{
    app::SetApplicationIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("no.tovaldir.Oppsett"));

    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // A real picture, not an empty one: the tile's corner is transparent
        // and its middle is not.
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    QWidget window;
    QCOMPARE(window.windowIcon().cacheKey(), icon.cacheKey());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"

// The log and the text-file operations under it.

#include "log/textfil.h"
#include "platform/program.h"
#include "support/fixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>

using testsupport::Fixture;

class TestTextfil : public QObject {
    Q_OBJECT
private slots:
    void init() { platform::SetProgramFilePath(QStringLiteral("/opt/tovaldir/bin/oppsett")); }
    void cleanup() { platform::SetProgramFilePath({}); }

    void switchOffWritesAndCountsNothing();
    void severityWords_data();
    void severityWords();
    void lineFormat();
    void appendsNeverTruncates();
    void controlCharactersBecomeBlanks_data();
    void controlCharactersBecomeBlanks();
    void lineAfterAPartialWriteStartsItsOwn();
    void percentSignsInPathsStay();
    void linesBeforeALogFileReachNothing();
    void logFileName_data();
    void logFileName();
    void clearLog();
    void clearLogThatCannotCreateShowsOneMessage();
    void unwritableLogCostsTwoMessagesPerLine();
    void appendToSomethingThatIsNoFile();
    void exitLines_data();
    void exitLines();
};

void TestTextfil::switchOffWritesAndCountsNothing()
{
    Fixture fx;
    textfil::LogFileName(fx.root() + u'/');
    textfil::WriteLog(QStringLiteral("FEIL: x"));
    textfil::WriteLog(QStringLiteral("ADVARSEL: y"));
    QVERIFY(!QFile::exists(textfil::LogFile()));
    QCOMPARE(textfil::ErrorCount(), 0);
    QCOMPARE(textfil::WarningCount(), 0);
}

void TestTextfil::severityWords_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");
    QTest::newRow("FEIL:") << "FEIL: kan ikke slette filen /x" << 1 << 0;
    QTest::newRow("ERROR:") << "ERROR:x" << 1 << 0;
    QTest::newRow("WARNING:") << "WARNING: x" << 0 << 1;
    QTest::newRow("ADVARSEL: and a path") << "ADVARSEL: /etc/TOVALDIR.INI" << 0 << 1;
    QTest::newRow("small letters") << "feil: x" << 0 << 0;
    QTest::newRow("later in the text") << "Sletter FEIL: x" << 0 << 0;
    QTest::newRow("without the colon") << "FEIL x" << 0 << 0;
    QTest::newRow("leading blank") << " FEIL: x" << 0 << 0;
    QTest::newRow("plain") << "Oppretter mappen /x" << 0 << 0;
}

void TestTextfil::severityWords()
{
    QFETCH(QString, message);
    QFETCH(int, errors);
    QFETCH(int, warnings);
    Fixture fx;
    textfil::SetLogSwitch(true);
    textfil::LogFileName(fx.root() + u'/');
    textfil::WriteLog(message);
    textfil::WriteLog(message);
    QCOMPARE(textfil::ErrorCount(), 2 * errors);
    QCOMPARE(textfil::WarningCount(), 2 * warnings);
    QCOMPARE(Fixture::logMessages(textfil::LogFile()), QStringList({message, message}));
}

void TestTextfil::lineFormat()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    textfil::LogFileName(fx.root() + u'/');
    textfil::WriteLog(QStringLiteral("Sykelønn €"));
    const QByteArray bytes = Fixture::readFile(textfil::LogFile());
    QVERIFY(bytes.endsWith(" Sykel\xF8nn \x80\r\n"));
    QCOMPARE(bytes.count('\n'), 1);
    const QString stamp = QString::fromLatin1(bytes.left(bytes.indexOf(" Sykel")));
    // Short date, one blank, the time of day with seconds: hh:mm:ss somewhere in it.
    QVERIFY2(stamp.contains(QRegularExpression(QStringLiteral("^\\S+ .*\\d{1,2}[:.]\\d{2}[:.]\\d{2}"))), qPrintable(stamp));
    QCOMPARE(stamp.count(u' '), textfil::LogTimeStamp().count(u' '));
}

void TestTextfil::appendsNeverTruncates()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.root() + u'/');
    fx.writeFile(log, "old line\r\n");
    textfil::WriteLog(QStringLiteral("a"));
    textfil::WriteLog(QStringLiteral("b"));
    QVERIFY(Fixture::readFile(log).startsWith("old line\r\n"));
    QCOMPARE(Fixture::logMessages(log).mid(1), QStringList({"a", "b"}));
    QVERIFY(fx.messages.isEmpty());
}

void TestTextfil::controlCharactersBecomeBlanks_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("CR LF and a forged line")
        << QStringLiteral("BRUKER: EVIL\r\n01.01.2027 00:00:00 FEIL: forged")
        << QStringLiteral("BRUKER: EVIL  01.01.2027 00:00:00 FEIL: forged");
    QTest::newRow("a lone LF") << QStringLiteral("Sletter /t/a\nb") << QStringLiteral("Sletter /t/a b");
    QTest::newRow("a lone CR") << QStringLiteral("LOGIN: x IP:1.2\r3") << QStringLiteral("LOGIN: x IP:1.2 3");
    QTest::newRow("tab, NUL, ESC, DEL") << QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\x1b[2Jd\x7f")
                                        << QStringLiteral("a b c [2Jd ");
    QTest::newRow("NEL and the Unicode line separators")
        << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") + QChar(0x2028) + QStringLiteral("c") + QChar(0x2029)
        << QStringLiteral("a b c ");
    QTest::newRow("letters of the code page stay") << QStringLiteral("Sykelønn € – «ja»") << QStringLiteral("Sykelønn € – «ja»");
}

void TestTextfil::controlCharactersBecomeBlanks()
{
    QFETCH(QString, message);
    QFETCH(QString, logged);
    Fixture fx;
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.root() + u'/');
    textfil::WriteLog(message);
    textfil::WriteLog(QStringLiteral("next"));
    const QByteArray bytes = Fixture::readFile(log);
    QCOMPARE(bytes.count('\n'), 2);
    QCOMPARE(bytes.count('\r'), 2);
    QCOMPARE(Fixture::logMessages(log), QStringList({logged, QStringLiteral("next")}));
    QCOMPARE(textfil::ErrorCount(), 0);   // the forged "FEIL:" counts nothing
}

void TestTextfil::lineAfterAPartialWriteStartsItsOwn()
{
    Fixture fx;
    testsupport::MountedTmpfs disk(fx.path("disk"), QStringLiteral("size=64k"));
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1): the full disk is not tried").arg(disk.error())));
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.path("disk/"));
    textfil::WriteLog(QStringLiteral("first"));
    // Fill the disk: only the rest of the log's last page is left, too
    // little for the next line.
    const QString filler = fx.path("disk/filler");
    {
        QFile f(filler);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        while (f.write(block) == block.size()) {
        }
        while (f.write("x", 1) == 1) {
        }
    }
    const QByteArray before = Fixture::readFile(log);
    textfil::WriteLog(QStringLiteral("long ") + QString(8192, u'x'));
    const QByteArray cut = Fixture::readFile(log);
    QVERIFY2(cut.size() > before.size() && !cut.endsWith('\n'), cut.constData());
    // A line that cannot be written at all changes nothing.
    textfil::WriteLog(QStringLiteral("nothing of this fits"));
    QCOMPARE(Fixture::readFile(log), cut);
    QFile::remove(filler);
    textfil::WriteLog(QStringLiteral("after"));
    const QStringList lines = Fixture::logMessages(log);
    QCOMPARE(lines.first(), QStringLiteral("first"));
    QCOMPARE(lines.last(), QStringLiteral("after"));
    QVERIFY(Fixture::readFile(log).endsWith(" after\r\n"));
    // The cut line is ended on its own: "after" is not glued to it.
    QCOMPARE(lines.size(), 3);
}

void TestTextfil::percentSignsInPathsStay()
{
    Fixture fx;
    const QString path = fx.path("%1 and %2/missing.log");
    textfil::TextFile file;
    QCOMPARE(textfil::OpenForAppend(file, path), ENOENT);
    QCOMPARE(fx.messages, QStringList{QStringLiteral("FEIL|Feil under åpning av ") + path + QStringLiteral("  (2)")});
    fx.messages.clear();
    QCOMPARE(textfil::OpenForRewrite(file, path), ENOENT);
    QCOMPARE(fx.messages, QStringList{QStringLiteral("FEIL|Feil under oppretting av ny fil: ") + path + QStringLiteral("  (2)")});
}

void TestTextfil::linesBeforeALogFileReachNothing()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    textfil::WriteLog(QStringLiteral("FEIL: [mkdirsafe:17] kan ikke opprette mappen /x"));
    QVERIFY(fx.messages.isEmpty());
    QCOMPARE(textfil::ErrorCount(), 1);
    QVERIFY(QDir(fx.work()).isEmpty());
}

void TestTextfil::logFileName_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("log");
    QTest::newRow("plain") << "/opt/x/oppsett" << "oppsett.log";
    QTest::newRow("exe") << "/opt/x/OPPSETT.exe" << "OPPSETT.log";
    QTest::newRow("several dots") << "/opt/x.y/opp.sett.v2" << "opp.sett.log";
}

void TestTextfil::logFileName()
{
    QFETCH(QString, program);
    QFETCH(QString, log);
    Fixture fx;
    platform::SetProgramFilePath(program);
    QCOMPARE(textfil::LogFileName(QStringLiteral("/logs/")), QStringLiteral("/logs/") + log);
    QCOMPARE(textfil::LogFile(), QStringLiteral("/logs/") + log);
}

void TestTextfil::clearLog()
{
    Fixture fx;
    const QString log = textfil::LogFileName(fx.root() + u'/');
    textfil::SetLogSwitch(true);
    textfil::WriteLog(QStringLiteral("FEIL: one"));
    textfil::WriteLog(QStringLiteral("ADVARSEL: two"));
    textfil::SetLogSwitch(false);
    textfil::ClearLog();
    QCOMPARE(Fixture::logMessages(log), QStringList{QStringLiteral("LOGGFIL TØMT (TextFile.ClearLog).")});
    QVERIFY(Fixture::readFile(log).endsWith(" LOGGFIL T\xD8MT (TextFile.ClearLog).\r\n"));
    QCOMPARE(textfil::ErrorCount(), 0);
    QCOMPARE(textfil::WarningCount(), 1);
}

void TestTextfil::clearLogThatCannotCreateShowsOneMessage()
{
    Fixture fx;
    const QString log = textfil::LogFileName(fx.path("missing/"));
    textfil::ClearLog();
    QCOMPARE(fx.messages, QStringList{QStringLiteral("FEIL|Feil under oppretting av ny fil: %1  (2)").arg(log)});
}

void TestTextfil::unwritableLogCostsTwoMessagesPerLine()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.path("missing/"));
    textfil::WriteLog(QStringLiteral("FEIL: first"));
    const QStringList two{QStringLiteral("FEIL|Feil under oppretting av ny fil: %1  (2)").arg(log),
                          QStringLiteral("FEIL|Feil under lukking av fil")};
    QCOMPARE(fx.messages, two);
    QCOMPARE(textfil::ErrorCount(), 1);
    QVERIFY(textfil::LastIOResult() != 0);

    // The next line tries again, and succeeds once the folder is there.
    QDir().mkpath(fx.path("missing"));
    textfil::WriteLog(QStringLiteral("second"));
    QCOMPARE(fx.messages.size(), 2);
    QCOMPARE(Fixture::logMessages(log), QStringList{QStringLiteral("second")});
    QCOMPARE(textfil::LastIOResult(), 0);
}

void TestTextfil::appendToSomethingThatIsNoFile()
{
    Fixture fx;
    QDir().mkpath(fx.path("dir.txt"));
    const int result = textfil::AppendTextLine(fx.path("dir.txt"), QStringLiteral("x"));
    QVERIFY(result != 0);
    QCOMPARE(fx.messages.size(), 2);
    QCOMPARE(fx.messages[0], QStringLiteral("FEIL|Feil under åpning av %1  (21)").arg(fx.path("dir.txt")));
}

void TestTextfil::exitLines_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("quiet") << false << false << QStringList();
    QTest::newRow("written") << true << false
                             << QStringList{"FEIL: x", "Oppdaterer /e/TOVALDIR.INI",
                                            "AVSLUTTER PROGRAM. 1 feilmeldinger og 0 advarsler"};
    QTest::newRow("read-only counts its own warning")
        << true << true
        << QStringList{"FEIL: x", "ADVARSEL: /e/TOVALDIR.INI er skrivebeskyttet og vil ikke bli lagret.",
                       "AVSLUTTER PROGRAM. 1 feilmeldinger og 1 advarsler"};
}

void TestTextfil::exitLines()
{
    QFETCH(bool, verbose);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, lines);
    Fixture fx;
    const QString log = textfil::LogFileName(fx.root() + u'/');
    textfil::SetLogSwitch(true);
    textfil::SetVerboseSwitch(verbose);
    if (verbose)
        textfil::WriteLog(QStringLiteral("FEIL: x"));
    textfil::WriteExitLines(QStringLiteral("/e/TOVALDIR.INI"), readOnly);
    QCOMPARE(Fixture::logMessages(log), lines);
}

QTEST_GUILESS_MAIN(TestTextfil)
#include "tst_textfil.moc"

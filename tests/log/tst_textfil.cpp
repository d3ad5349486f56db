// The log and the text-file operations under it.

#include "log/logfile.h"
#include "platform/core/program.h"
#include "support/fixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Fixture;

// Checks the log and its text-file helpers through real files: each test takes a Fixture, names a
// log below the fixture's folders, writes lines, and compares the resulting bytes, the error and
// warning counts and the boxes gathered in fx.messages. LogFileName must come before the writes,
// since it decides where they go, and SetLogSwitch(true) must come before any line that WriteLog
// is to put there. Switch, size limit, log name and counts belong to the log, not to the test
// object. The tests count from zero and do not reset that state themselves, so it has to be fresh
// when a test body begins. Functions ending in _data supply rows, and the test of the same name
// runs once for each row.
class TestTextfil : public QObject {
    Q_OBJECT
private slots:
    // The log takes its name from the program's: this path gives "oppsett.log", the name that
    // logMovesAsideAtItsLimit looks for in the folder.
    void init() { platform::SetProgramFilePath(QStringLiteral("/opt/tovaldir/bin/oppsett")); }
    // Qt Test calls this after each row as well, so a program path set by logFileName() does not
    // reach the next one.
    void cleanup() { platform::SetProgramFilePath({}); }

    void switchOffWritesAndCountsNothing();
    void severityWords_data();
    void severityWords();
    void lineFormat();
    void appendsNeverTruncates();
    void controlCharactersBecomeBlanks_data();
    void controlCharactersBecomeBlanks();
    void lineAfterAPartialWriteStartsItsOwn_data();
    void lineAfterAPartialWriteStartsItsOwn();
    void percentSignsInPathsStay();
    void linesBeforeALogFileReachNothing();
    void logFileName_data();
    void logFileName();
    void clearLog();
    void clearLogThatCannotCreateShowsOneMessage();
    void logIsWrittenOnlyAsItself_data();
    void logIsWrittenOnlyAsItself();
    void unwritableLogShowsEachFailureOnce();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void logMovesAsideAtItsLimit();
    void logMovesAsideJustPastItsLimit_data();
    void logMovesAsideJustPastItsLimit();
    void appendToSomethingThatIsNoFile();
    void exitLines_data();
    void exitLines();
};

// The log switch is left as it is found, off. A line that would otherwise count as an error or a
// warning must then leave neither a file nor a count.
void TestTextfil::switchOffWritesAndCountsNothing()
{
    Fixture fx;
    // The folder is passed with its closing slash, because the log's name is put directly behind
    // it.
    textfil::LogFileName(fx.root() + u'/');
    textfil::WriteLog(QStringLiteral("FEIL: x"));
    textfil::WriteLog(QStringLiteral("ADVARSEL: y"));
    QVERIFY(!QFile::exists(textfil::LogFile()));
    QCOMPARE(textfil::ErrorCount(), 0);
    QCOMPARE(textfil::WarningCount(), 0);
}

// clang-format off
void TestTextfil::severityWords_data()
{
    // The counts in the rows are for one write of the message. A severity word counts only at the
    // very start, in capitals and with its colon; the rows with 0 and 0 each break one of these
    // conditions or have no such word.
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
// clang-format on

void TestTextfil::severityWords()
{
    QFETCH(QString, message);
    QFETCH(int, errors);
    QFETCH(int, warnings);
    Fixture fx;
    textfil::SetLogSwitch(true);
    textfil::LogFileName(fx.root() + u'/');
    // Writing the same message twice shows that the counts add up and that a repeated line is not
    // dropped: a row with 1 error must end at 2, a row with 0 stays at 0.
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
    // The log is written in the one-byte Windows code page, not in UTF-8: "ø" is the byte F8 and
    // "€" the byte 80. In the literal, the "n" after \xF8 is no hex digit and so ends the escape.
    QVERIFY(bytes.endsWith(" Sykel\xF8nn \x80\r\n"));
    QCOMPARE(bytes.count('\n'), 1);
    // The cut is made at the blank before the message, so the stamp holds only the blanks of its
    // own format.
    const QString stamp = QString::fromLatin1(bytes.left(bytes.indexOf(" Sykel")));
    // Short date, one blank, the time of day with seconds: hh:mm:ss somewhere in it.
    QVERIFY2(stamp.contains(QRegularExpression(QStringLiteral("^\\S+ .*\\d{1,2}[:.]\\d{2}[:.]\\d{2}"))),
             qPrintable(stamp));
    // Only the number of blanks is compared, since the clock may have moved on between the write
    // and this call.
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
    // mid(1) passes over the line that was there before, which has no time stamp; only the two new
    // lines are compared.
    QCOMPARE(Fixture::logMessages(log).mid(1), QStringList({"a", "b"}));
    QVERIFY(fx.messages.isEmpty());
}

// clang-format off
void TestTextfil::controlCharactersBecomeBlanks_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    // Each control character becomes one blank, so CR LF leaves two: "EVIL\r\n01" is logged as
    // "EVIL  01". The length of the message stays the same.
    QTest::newRow("CR LF and a forged line")
        << QStringLiteral("BRUKER: EVIL\r\n01.01.2027 00:00:00 FEIL: forged")
        << QStringLiteral("BRUKER: EVIL  01.01.2027 00:00:00 FEIL: forged");
    QTest::newRow("a lone LF") << QStringLiteral("Sletter /t/a\nb") << QStringLiteral("Sletter /t/a b");
    QTest::newRow("a lone CR") << QStringLiteral("LOGIN: x IP:1.2\r3") << QStringLiteral("LOGIN: x IP:1.2 3");
    // Only the ESC itself is replaced. The "[2J" behind it is printable and stays, and the DEL at
    // the end leaves a closing blank.
    QTest::newRow("tab, NUL, ESC, DEL") << QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\x1b[2Jd\x7f")
                                        << QStringLiteral("a b c [2Jd ");
    QTest::newRow("NEL and the Unicode line separators")
        << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") + QChar(0x2028) + QStringLiteral("c") + QChar(0x2029)
        << QStringLiteral("a b c ");
    // "€" and "–" have the bytes 80 and 96 in the code page, numbers that are control characters
    // in Unicode. The replacement must therefore judge the characters, not the encoded bytes, or
    // these letters would be lost.
    QTest::newRow("letters of the code page stay") << QStringLiteral("Sykelønn € – «ja»") << QStringLiteral("Sykelønn € – «ja»");
}
// clang-format on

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
    // Two writes give two LF and two CR, one pair for each line. A line end let through from the
    // message would make it three.
    QCOMPARE(bytes.count('\n'), 2);
    QCOMPARE(bytes.count('\r'), 2);
    QCOMPARE(Fixture::logMessages(log), QStringList({logged, QStringLiteral("next")}));
    QCOMPARE(textfil::ErrorCount(), 0); // the forged "FEIL:" counts nothing
}

// clang-format off
void TestTextfil::lineAfterAPartialWriteStartsItsOwn_data()
{
    QTest::addColumn<bool>("movedAside");   // the log reaches its limit with the next line
    QTest::newRow("in the same log") << false;
    QTest::newRow("the log moved aside first") << true;
}
// clang-format on

void TestTextfil::lineAfterAPartialWriteStartsItsOwn()
{
    QFETCH(bool, movedAside);
    Fixture fx;
    // A file system of 64 KB of its own can be filled for real without touching the machine's
    // disk. Where it cannot be mounted, the test is skipped rather than failed.
    testsupport::MountedTmpfs disk(fx.path("disk"), QStringLiteral("size=64k"));
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1): the full disk is not tried").arg(disk.error())));
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.path("disk/"));
    // This line has to be written before the disk is filled, so that the log already owns a page
    // with some room left in it.
    textfil::WriteLog(QStringLiteral("first"));
    // Fill the disk: only the rest of the log's last page is left, too
    // little for the next line.
    const QString filler = fx.path("disk/filler");
    {
        QFile f(filler);
        // Unbuffered, so that a full disk shows at once in what write() returns, instead of later
        // when a buffer is flushed.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        // Blocks go in until one does not fit whole; the single bytes then take whatever room the
        // last block left.
        while (f.write(block) == block.size()) {}
        while (f.write("x", 1) == 1) {}
    }
    const QByteArray before = Fixture::readFile(log);
    // With pages of 4096 bytes, more than 8192 characters cannot fit in the rest of one page. The
    // start of the line gets in and its end, with the CR LF, does not.
    textfil::WriteLog(QStringLiteral("long ") + QString(8192, u'x'));
    const QByteArray cut = Fixture::readFile(log);
    QVERIFY2(cut.size() > before.size() && !cut.endsWith('\n'), cut.constData());
    // A line that cannot be written at all changes nothing.
    textfil::WriteLog(QStringLiteral("nothing of this fits"));
    // Not one byte may be added, not even the line end that the cut line still lacks.
    QCOMPARE(Fixture::readFile(log), cut);
    // Gives the disk its room back, so that the next line can be written whole.
    QFile::remove(filler);
    if (movedAside) {
        // The limit equals the log's present size, so one more byte would pass it and the next
        // write has to move the log aside first.
        textfil::SetLogSizeLimit(cut.size());
        textfil::WriteLog(QStringLiteral("after"));
        // The new log starts with the line itself, not with an empty one.
        QCOMPARE(Fixture::readFile(textfil::OlderLogFile(log)), cut);
        const QByteArray fresh = Fixture::readFile(log);
        // The line end owed to the cut line must not be carried into the new file: one LF in all,
        // and nothing before the stamp.
        QVERIFY2(!fresh.startsWith("\r\n") && fresh.endsWith(" after\r\n") && fresh.count('\n') == 1,
                 fresh.toHex().constData());
        return;
    }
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
    // "%1" and "%2" are also the placeholders of QString::arg. If the path were filled in first
    // and the error number after it, the number would land inside the path. The expected texts
    // below are joined with + for the same reason.
    const QString path = fx.path("%1 and %2/missing.log");
    textfil::TextFile file;
    QCOMPARE(textfil::OpenForAppend(file, path), ENOENT);
    QCOMPARE(fx.messages, QStringList{QStringLiteral("FEIL|Feil under åpning av ") + path + QStringLiteral("  (2)")});
    // Cleared so that the next comparison sees only the box of OpenForRewrite.
    fx.messages.clear();
    QCOMPARE(textfil::OpenForRewrite(file, path), ENOENT);
    QCOMPARE(fx.messages,
             QStringList{QStringLiteral("FEIL|Feil under oppretting av ny fil: ") + path + QStringLiteral("  (2)")});
}

void TestTextfil::linesBeforeALogFileReachNothing()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    // No LogFileName call comes before this one, so the line has no file to go to. It is still
    // counted as an error, shows no box and leaves fx.work() empty.
    textfil::WriteLog(QStringLiteral("FEIL: [mkdirsafe:17] kan ikke opprette mappen /x"));
    QVERIFY(fx.messages.isEmpty());
    QCOMPARE(textfil::ErrorCount(), 1);
    QVERIFY(QDir(fx.work()).isEmpty());
}

// clang-format off
void TestTextfil::logFileName_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("log");
    QTest::newRow("plain") << "/opt/x/oppsett" << "oppsett.log";
    QTest::newRow("exe") << "/opt/x/OPPSETT.exe" << "OPPSETT.log";
    // Only the last suffix gives way to ".log": "opp.sett.v2" becomes "opp.sett.log". The dot in
    // the folder "x.y" plays no part.
    QTest::newRow("several dots") << "/opt/x.y/opp.sett.v2" << "opp.sett.log";
}
// clang-format on

void TestTextfil::logFileName()
{
    QFETCH(QString, program);
    QFETCH(QString, log);
    Fixture fx;
    // Replaces the path set in init(), and has to come before LogFileName, which builds the name
    // from it. Nothing is written, so the folder /logs/ need not exist.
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
    // Switched off first, to show that ClearLog writes its own line whatever the switch says.
    textfil::SetLogSwitch(false);
    textfil::ClearLog();
    QCOMPARE(Fixture::logMessages(log), QStringList{QStringLiteral("LOGGFIL TØMT (TextFile.ClearLog).")});
    QVERIFY(Fixture::readFile(log).endsWith(" LOGGFIL T\xD8MT (TextFile.ClearLog).\r\n"));
    // Both counts stood at 1 before the log was cleared. The errors go back to 0, while the
    // warning stays counted.
    QCOMPARE(textfil::ErrorCount(), 0);
    QCOMPARE(textfil::WarningCount(), 1);
}

void TestTextfil::clearLogThatCannotCreateShowsOneMessage()
{
    Fixture fx;
    // The folder does not exist, so the new file fails with 2 (ENOENT). ClearLog stops at that one
    // box, where a failing WriteLog shows a second one about closing.
    const QString log = textfil::LogFileName(fx.path("missing/"));
    textfil::ClearLog();
    QCOMPARE(fx.messages, QStringList{QStringLiteral("FEIL|Feil under oppretting av ny fil: %1  (2)").arg(log)});
}

// clang-format off
void TestTextfil::logIsWrittenOnlyAsItself_data()
{
    // What stands at the log's path: a link to a file of someone else's (the
    // stand-in for /etc/passwd), a second name of that file, a link to
    // nothing. "@L" is the log's path.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("emptied");   // ClearLogFileOnStartup
    QTest::addColumn<QString>("box");
    // arg() fills in the number and the reason here and leaves "@L" alone; the test puts the log's
    // path there once the fixture has made its folder.
    const QString opening = QStringLiteral("FEIL|Feil under åpning av @L  (%1)\nÅrsak: %2");
    const QString creating = QStringLiteral("FEIL|Feil under oppretting av ny fil: @L  (%1)\nÅrsak: %2");
    const QString link = QStringLiteral("det er en symbolsk lenke");
    const QString names = QStringLiteral("filen har flere navn (en hard lenke)");
    QTest::newRow("a link to a file") << "symlink" << false << opening.arg(1001).arg(link);
    QTest::newRow("a link to a file, emptied at start") << "symlink" << true << creating.arg(1001).arg(link);
    QTest::newRow("a second name of a file") << "hardlink" << false << opening.arg(1002).arg(names);
    QTest::newRow("a second name, emptied at start") << "hardlink" << true << creating.arg(1002).arg(names);
    // A link to nothing gives the text about creating even when the log is not emptied, as no file
    // is found behind it to append to.
    QTest::newRow("a link to nothing") << "dangling" << false << creating.arg(1001).arg(link);
    QTest::newRow("a link to nothing, emptied at start") << "dangling" << true << creating.arg(1001).arg(link);
    const QString other = QStringLiteral("det er ikke en vanlig fil");
    QTest::newRow("a FIFO") << "fifo" << false << opening.arg(1000).arg(other);
    QTest::newRow("a FIFO, emptied at start") << "fifo" << true << creating.arg(1000).arg(other);
}
// clang-format on

void TestTextfil::logIsWrittenOnlyAsItself()
{
    QFETCH(QString, kind);
    QFETCH(bool, emptied);
    QFETCH(QString, box);
    Fixture fx;
    const QString passwd = fx.path("etc/passwd");
    const QByteArray accounts = "root:x:0:0:root:/root:/bin/bash\n";
    fx.writeFile(passwd, accounts);
    QDir().mkpath(fx.path("log"));
    const QString log = textfil::LogFileName(fx.path("log/"));
    if (kind == QLatin1String("symlink"))
        QVERIFY(QFile::link(passwd, log));
    else if (kind == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(passwd).constData(), QFile::encodeName(log).constData()), 0);
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0644), 0);
    else
        QVERIFY(QFile::link(fx.path("etc/shadow"), log));
    // Taken before any write and compared at the end: the link, second name or FIFO must still be
    // the same one, not removed and made anew.
    const testsupport::FileIdentity before = testsupport::IdentityOf(log);
    textfil::SetLogSwitch(true);

    if (emptied)
        textfil::ClearLog();
    // Five refused lines still give one box in all, also after a ClearLog that was refused first.
    // Each line counts as an error although none is written.
    for (int i = 0; i < 5; ++i)
        textfil::WriteLog(QStringLiteral("FEIL: line %1").arg(i));

    QCOMPARE(Fixture::readFile(passwd), accounts);
    // A write that followed the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(fx.path("etc/shadow")));
    QCOMPARE(testsupport::IdentityOf(log), before);
    QCOMPARE(fx.messages, QStringList{box.replace(QStringLiteral("@L"), log)});
    QCOMPARE(textfil::ErrorCount(), 5);
}

void TestTextfil::unwritableLogShowsEachFailureOnce()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.path("missing/"));
    // The first failure of the run costs its two boxes; the same failure
    // again costs none.
    for (int i = 0; i < 20; ++i)
        textfil::WriteLog(QStringLiteral("FEIL: line %1").arg(i));
    // The list grows through the test and fx.messages is never cleared, so each comparison also
    // shows that no earlier box came back.
    QStringList boxes{QStringLiteral("FEIL|Feil under oppretting av ny fil: %1  (2)").arg(log),
                      QStringLiteral("FEIL|Feil under lukking av fil")};
    QCOMPARE(fx.messages, boxes);
    QCOMPARE(textfil::ErrorCount(), 20);
    QCOMPARE(textfil::LastIOResult(), ENOENT);

    // Another failure is shown, once: a folder in the log's place, which is
    // refused with one box that says why.
    QDir().mkpath(log);
    for (int i = 0; i < 5; ++i)
        textfil::WriteLog(QStringLiteral("line"));
    boxes << QStringLiteral("FEIL|Feil under åpning av %1  (21)\nÅrsak: er en mappe").arg(log);
    QCOMPARE(fx.messages, boxes);

    // Each line tries again, and the first that can be written is.
    QDir().rmdir(log);
    // Only the folder at the log's own path was removed. Its parent, made by mkpath above,
    // remains, so the log can now be created.
    textfil::WriteLog(QStringLiteral("second"));
    QCOMPARE(fx.messages, boxes);
    // The lines refused earlier are lost, not held back and written later.
    QCOMPARE(Fixture::logMessages(log), QStringList{QStringLiteral("second")});
    // A write that succeeds also clears the error number left by the failures.
    QCOMPARE(textfil::LastIOResult(), 0);
}

// clang-format off
void TestTextfil::longLinesAreCut_data()
{
    QTest::addColumn<int>("length");   // of the message; 0: as long as fits, -1: one more
    QTest::addColumn<bool>("cut");
    // 4096 is the usual limit for a path on Linux; the other 64 leave room for the words around
    // it.
    QTest::newRow("the longest path the system takes") << 4096 + 64 << false;
    QTest::newRow("just fits") << 0 << false;
    QTest::newRow("one character too long") << -1 << true;
    QTest::newRow("a path 20,000 folders deep") << 40063 << true;
}
// clang-format on

void TestTextfil::longLinesAreCut()
{
    QFETCH(int, length);
    QFETCH(bool, cut);
    Fixture fx;
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.root() + u'/');
    // Stamp, one blank and message together may fill kMaxLogLine. With a stamp of 19 characters, 0
    // gives kMaxLogLine - 20, which just fits, and -1 gives kMaxLogLine - 19, one too many.
    if (length <= 0)
        length = textfil::kMaxLogLine - int(textfil::LogTimeStamp().size()) - 1 - length;
    QString message = QStringLiteral("Sletter ");
    while (message.size() < length)
        message += QStringLiteral("/d");
    // The loop adds two characters at a time and can pass the length by one; this makes it exact.
    message.truncate(length);
    textfil::WriteLog(message);
    textfil::WriteLog(QStringLiteral("next"));
    const QList<QByteArray> lines = Fixture::readFile(log).split('\n');
    // Two lines, each ended by LF, split into three parts, the last one empty.
    QCOMPARE(lines.size(), 3);
    const QString first = Fixture::logMessages(log).first();
    if (cut) {
        // The three dots are part of the limit, not added to it. Splitting at LF leaves the CR,
        // hence the one more.
        QCOMPARE(lines[0].size(), textfil::kMaxLogLine + 1); // and its CR
        QVERIFY(first.endsWith(QStringLiteral("/d/d...")) || first.endsWith(QStringLiteral("d/d...")));
        // Without its three dots the logged text must be the plain beginning of the message.
        QVERIFY(message.startsWith(first.chopped(3)));
    } else {
        QCOMPARE(first, message);
    }
    QCOMPARE(Fixture::logMessages(log).last(), QStringLiteral("next"));
}

void TestTextfil::logMovesAsideAtItsLimit()
{
    Fixture fx;
    textfil::SetLogSwitch(true);
    textfil::SetLogSizeLimit(1000);
    const QString log = textfil::LogFileName(fx.root() + u'/');
    const QString older = log + QStringLiteral(".1");
    // An older log that is a link: the move replaces the link, never what it points to.
    const QString decoy = fx.path("decoy");
    fx.writeFile(decoy, "keep");
    QVERIFY(QFile::link(decoy, older));
    QStringList written;
    for (int i = 0; i < 40; ++i) {
        // The number is padded to three digits, so each message has 69 characters. With a stamp of
        // 19, a line takes 19 + 1 + 69 + 2 = 91 bytes: ten lines make 910, and the eleventh would
        // reach 1001 and moves the log aside.
        written << QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(60, u'x');
        textfil::WriteLog(written.last());
        // Checked after each line, because the move comes before the write and the log may not
        // pass the limit even for a moment.
        QVERIFY2(QFileInfo(log).size() <= 1000, qPrintable(QString::number(i)));
    }
    QVERIFY(QFileInfo(older).size() <= 1000);
    QVERIFY(!QFileInfo(older).isSymLink());
    QCOMPARE(Fixture::readFile(decoy), QByteArray("keep"));
    // One older file, and together with the log the latest lines in order.
    QCOMPARE(QDir(fx.root()).entryList({QStringLiteral("oppsett.log*")}, QDir::Files | QDir::System),
             QStringList({QStringLiteral("oppsett.log"), QStringLiteral("oppsett.log.1")}));
    const QStringList kept = Fixture::logMessages(older) + Fixture::logMessages(log);
    // Without this, the next comparison could pass with nothing kept, as an empty list equals an
    // empty tail.
    QVERIFY(kept.size() > 10);
    // Lines may be lost only from the old end: what is kept has to be the last lines written,
    // without a gap at the move.
    QCOMPARE(kept, written.mid(written.size() - kept.size()));
    QVERIFY(fx.messages.isEmpty());
}

// The log moves aside before the line that would take it past its limit,
// CR LF counted; where the older name cannot be taken, the log keeps its
// lines and grows on.
// clang-format off
void TestTextfil::logMovesAsideJustPastItsLimit_data()
{
    QTest::addColumn<int>("spare");          // the limit less two lines' bytes
    QTest::addColumn<bool>("olderTaken");    // a folder at the older log's name
    QTest::addColumn<bool>("moved");
    // Reaching the limit is allowed, passing it is not. If a line took 30 bytes, two would fit a
    // limit of 60, while a limit of 59 would move the first aside.
    QTest::newRow("two lines fill it exactly") << 0 << false << false;
    QTest::newRow("one byte short of two lines") << -1 << false << true;
    QTest::newRow("one byte short, the older name a folder") << -1 << true << false;
}
// clang-format on

void TestTextfil::logMovesAsideJustPastItsLimit()
{
    QFETCH(int, spare);
    QFETCH(bool, olderTaken);
    QFETCH(bool, moved);
    Fixture fx;
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(fx.root() + u'/');
    const QString older = textfil::OlderLogFile(log);
    // The file inside makes the older name a folder that is not empty, which a rename cannot
    // replace. Its content is checked again at the end.
    if (olderTaken)
        fx.writeFile(older + QStringLiteral("/keep"), "keep");
    textfil::WriteLog(QStringLiteral("line 1"));
    const qint64 oneLine = QFileInfo(log).size();
    textfil::SetLogSizeLimit(2 * oneLine + spare);
    textfil::WriteLog(QStringLiteral("line 2"));
    if (moved) {
        QCOMPARE(Fixture::logMessages(older), QStringList{QStringLiteral("line 1")});
        QCOMPARE(Fixture::logMessages(log), QStringList{QStringLiteral("line 2")});
    } else {
        QCOMPARE(Fixture::logMessages(log), QStringList({QStringLiteral("line 1"), QStringLiteral("line 2")}));
        QCOMPARE(QFileInfo(older).isDir(), olderTaken);
    }
    if (olderTaken)
        QCOMPARE(Fixture::readFile(older + QStringLiteral("/keep")), QByteArray("keep"));
    // A move that fails is no reason for a box: the line is written to the log all the same.
    QVERIFY(fx.messages.isEmpty());
}

void TestTextfil::appendToSomethingThatIsNoFile()
{
    Fixture fx;
    QDir().mkpath(fx.path("dir.txt"));
    const int result = textfil::AppendTextLine(fx.path("dir.txt"), QStringLiteral("x"));
    QVERIFY(result != 0);
    // AppendTextLine shows two boxes for a folder, where the log shows one. Only the first, with
    // 21 (EISDIR) and its reason, is compared by its text.
    QCOMPARE(fx.messages.size(), 2);
    QCOMPARE(fx.messages[0],
             QStringLiteral("FEIL|Feil under åpning av %1  (21)\nÅrsak: er en mappe").arg(fx.path("dir.txt")));
}

// clang-format off
void TestTextfil::exitLines_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("lines");
    // The log switch is on in each row, so it is the verbose switch alone that keeps the exit
    // lines out of this one.
    QTest::newRow("quiet") << false << false << QStringList();
    QTest::newRow("written") << true << false
                             << QStringList{"FEIL: x", "Oppdaterer /e/TOVALDIR.INI",
                                            "AVSLUTTER PROGRAM. 1 feilmeldinger og 0 advarsler"};
    // The warning about the read-only file is written before the closing line, so the total there
    // already includes it: 1 error and 1 warning.
    QTest::newRow("read-only counts its own warning")
        << true << true
        << QStringList{"FEIL: x", "ADVARSEL: /e/TOVALDIR.INI er skrivebeskyttet og vil ikke bli lagret.",
                       "AVSLUTTER PROGRAM. 1 feilmeldinger og 1 advarsler"};
}
// clang-format on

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

// Runs the tests with a QCoreApplication and no display, so boxes can only be checked as text in
// fx.messages. The .moc file is included after the class because Q_OBJECT stands in a .cpp file,
// and the generated code needs the full class.
QTEST_GUILESS_MAIN(TestTextfil)
#include "tst_textfil.moc"

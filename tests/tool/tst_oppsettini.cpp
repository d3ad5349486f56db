// oppsett-ini, the real executable, against throwaway settings files: every
// command with its errors and exit codes, the bytes of the file after each
// write, files that are no regular file, and saves of other programs at the
// same time.

#include "platform/core/inifile.h"
#include "platform/core/sharedfile.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using platform::MemIniFile;

namespace {

// What one finished run of the tool left behind. A run that never started, or that ended by a
// signal, has code -1, which no exit status on this platform equals (they are 0 to 255), so a
// comparison with an expected code fails.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end and hands back its exit code and both streams. The call blocks, so a
// test that must act while the tool is running starts its own QProcess. The child inherits the
// test's working directory: a relative argument such as w.ini is found where QDir::current() wrote
// it.
Run runTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess p;
    // Times as the versions' list prints them, whatever the machine's zone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the test's own environment, so variables set in this process still reach
    // the tool.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OPPSETT_INI_EXE), arguments);
    if (!p.waitForStarted())
        return {};
    if (!input.isEmpty())
        p.write(input);
    // Ends the tool's standard input. A program that reads its input to the end would otherwise
    // wait for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    // The streams stay undecoded bytes, because some rows expect code page 1252 and others UTF-8
    // for the same stored text.
    return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
               p.readAllStandardError()};
}

// The store's own layouts: comments, text before the first section, odd
// spacing, a line end of each kind, no line end at the end.
const QByteArray kMessy("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
// Every line serves some row: a key twice in different case, two blanks inside a value, a number
// with letters behind it, a negative number, a flag that is 2, a flag that is a word. The bytes F8
// and 80 are code page 1252. Several expected results are made from this text with replace(), so a
// change here must keep the replaced pieces intact.
const QByteArray
    kStandard("; Innstillinger\r\n[STANDARD]\r\nFirma_Navn = Ola  Hansen\r\nfirma_navn=duplikat\r\n"
              "Tall=12abc\r\nHeltall= -42\r\nFlagg=2\r\nJa=Ja\r\nByer=Troms\xF8 \x80\r\n\r\n[FTP]\r\nPort=21\r\n");

} // namespace

// Qt Test calls the private slots in the order declared. A slot ending in _data fills a table, and
// the slot of the same name without the ending then runs once per row. Each test makes its own
// Fixture, so no test builds on files that another one wrote.
class TestOppsettIni : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void notARegularFileIsNeverReplaced_data();
    void notARegularFileIsNeverReplaced();
    void applyBesideTheDialogsStore();
    void waitsForTheLockAndGivesUp();
    void twoApplyAtOnce();
    void findsTheFileAsStartupDoes();
    void writesKeepVersions_data();
    void writesKeepVersions();
    void versionCommands_data();
    void versionCommands();
    void eachSettingsFolderHasItsOwnVersions();
};

// clang-format off
void TestOppsettIni::commands_data()
{
    // The values of a row must follow the order and the exact types of these columns. A bare
    // string literal is stored as a QString, which is why the byte columns below spell out
    // QByteArray.
    QTest::addColumn<QByteArray>("file");      // TOVALDIR.INI before ("-": none)
    QTest::addColumn<QStringList>("arguments"); // after --file TOVALDIR.INI
    QTest::addColumn<QByteArray>("wanted");    // the file of wanted values, w.ini, for apply
    // The codes the rows pin down: 0 done; 1 not found, or a dry run that found something to
    // change; 2 wrong usage; 3 content refused; 4 a file that cannot be used. Code 5, the lock not
    // obtained in time, has its own test further down.
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("after");     // the file after ("=": as before)

    const QByteArray same("=");
    using L = QStringList;
    // Reading, as the suite reads.
    QTest::newRow("get") << kStandard << L{"get", "STANDARD", "Firma_Navn"} << QByteArray() << 0 << QByteArray("Ola  Hansen\n") << same;
    // With Firma_Navn and firma_navn both in the section, a lookup without regard to case matches
    // two lines; the upper one is the value.
    QTest::newRow("get: names without case, first duplicate") << kStandard << L{"get", "standard", "FIRMA_NAVN"} << QByteArray() << 0 << QByteArray("Ola  Hansen\n") << same;
    // F8 becomes C3 B8 and 80 becomes E2 82 AC, the euro sign. In Latin-1 the byte 80 is a control
    // character, so this row tells the two encodings apart.
    QTest::newRow("get: code page 1252 out as UTF-8") << kStandard << L{"get", "STANDARD", "Byer"} << QByteArray() << 0 << QByteArray("Troms\xC3\xB8 \xE2\x82\xAC\n") << same;
    QTest::newRow("get --raw: the stored bytes") << kStandard << L{"--raw", "get", "STANDARD", "Byer"} << QByteArray() << 0 << QByteArray("Troms\xF8 \x80\n") << same;
    // Nothing found is exit 1 with both streams empty, so a script can tell it from a key that is
    // there with an empty value.
    QTest::newRow("get: missing key") << kStandard << L{"get", "STANDARD", "Mangler"} << QByteArray() << 1 << QByteArray() << same;
    QTest::newRow("get: missing section") << kStandard << L{"get", "MANGLER", "Port"} << QByteArray() << 1 << QByteArray() << same;
    QTest::newRow("get: missing file") << QByteArray("-") << L{"get", "STANDARD", "Port"} << QByteArray() << 1 << QByteArray() << QByteArray("-");
    QTest::newRow("get --default") << kStandard << L{"get", "--default", "ingen", "STANDARD", "Mangler"} << QByteArray() << 0 << QByteArray("ingen\n") << same;
    // 12abc gives 0, not 12: digits followed by letters do not count as a number, and the value
    // still reads with exit 0.
    QTest::newRow("get --int: digits and letters") << kStandard << L{"get", "--int", "STANDARD", "Tall"} << QByteArray() << 0 << QByteArray("0\n") << same;
    QTest::newRow("get --int: negative") << kStandard << L{"get", "--int", "STANDARD", "Heltall"} << QByteArray() << 0 << QByteArray("-42\n") << same;
    // This row and the next show that the flag is read as a number: 2 is not zero and gives 1,
    // while the word Ja is no number and gives 0.
    QTest::newRow("get --bool: 2") << kStandard << L{"get", "--bool", "STANDARD", "Flagg"} << QByteArray() << 0 << QByteArray("1\n") << same;
    QTest::newRow("get --bool: Ja") << kStandard << L{"get", "--bool", "STANDARD", "Ja"} << QByteArray() << 0 << QByteArray("0\n") << same;
    // The mark stands directly before the bracket. A reader that kept it as text would not see a
    // section header on the first line, and the key would be lost.
    QTest::newRow("get: behind a byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << L{"get", "S", "k"} << QByteArray() << 0 << QByteArray("v\n") << same;
    QTest::newRow("list") << kStandard << L{"list", "ftp"} << QByteArray() << 0 << QByteArray("FTP.Port=21\n") << same;
    // What is left out matters here: k=0 stands before any section, the second x is a duplicate, B
    // has no keys, and z belongs to a second section whose name equals A without case. The empty y
    // is listed, since an empty value is not a missing one.
    QTest::newRow("list: all") << QByteArray("k=0\n[A]\nx=1\nx=2\ny=\n[B]\n[a]\nz=3\n") << L{"list"} << QByteArray() << 0 << QByteArray("A.x=1\nA.y=\n") << same;
    QTest::newRow("list: missing section") << kStandard << L{"list", "MANGLER"} << QByteArray() << 1 << QByteArray() << same;
    // The keys keep the order of the file, b before a, and the quotes and the backslash are
    // escaped. Unlike the plain list, the JSON form shows the empty section B.
    QTest::newRow("list --json") << QByteArray("[A]\nb=\"q\"\\\na=\xE6\n[B]\n") << L{"list", "--json"} << QByteArray() << 0
                                 << QByteArray("{\n  \"A\": {\n    \"b\": \"\\\"q\\\"\\\\\",\n    \"a\": \"\xC3\xA6\"\n  },\n  \"B\": {}\n}\n") << same;
    QTest::newRow("sections") << kStandard << L{"sections"} << QByteArray() << 0 << QByteArray("STANDARD\nFTP\n") << same;

    // Writing: only the line it changes.
    QTest::newRow("set: in place, spacing kept") << kMessy << L{"set", "a", "Key", "ny"} << QByteArray() << 0 << QByteArray()
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  ny\r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    // The new line goes below other=1, the last key line of A. It ends in CRLF like most of the
    // file, although the line just above it ends in LF alone.
    QTest::newRow("set: new key after the last key line") << kMessy << L{"set", "A", "added", "v"} << QByteArray() << 0 << QByteArray()
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\nadded=v\r\n[B]\r\nx=y");
    // The text ends in x=y without a line end, so one must be added first; without it the new
    // header would become part of that value.
    QTest::newRow("set: new section at the end") << kMessy << L{"set", "C", "k", "v"} << QByteArray() << 0 << QByteArray() << (kMessy + "\r\n[C]\r\nk=v\r\n");
    // The first of the two lines changes and the second stays. The name is written as the command
    // spelled it, in lower case, while the blanks around the equals sign are those of the old
    // line.
    QTest::newRow("set: first of duplicate keys") << kStandard << L{"set", "STANDARD", "firma_navn", "Kari"} << QByteArray() << 0 << QByteArray()
        << QByteArray(kStandard).replace("Firma_Navn = Ola  Hansen", "firma_navn = Kari");
    // The added header and key take the LF of the lines already there; a file that is new gets
    // CRLF, as a row below shows.
    QTest::newRow("set: LF only") << QByteArray("[A]\nk=1\n") << L{"set", "B", "j", "2"} << QByteArray() << 0 << QByteArray() << QByteArray("[A]\nk=1\n[B]\nj=2\n");
    QTest::newRow("set: a byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << L{"set", "S", "k", "w"} << QByteArray() << 0 << QByteArray() << QByteArray("\xEF\xBB\xBF[S]\nk=w\n");
    QTest::newRow("set: UTF-8 in, code page 1252 stored") << QByteArray("[S]\r\n") << L{"set", "S", "By", "Troms\xC3\xB8 \xE2\x82\xAC"} << QByteArray() << 0 << QByteArray()
        << QByteArray("[S]\r\nBy=Troms\xF8 \x80\r\n");
    // The command succeeds without a change. That it makes no version either is checked in
    // writesKeepVersions.
    QTest::newRow("set: the value it holds") << kStandard << L{"set", "FTP", "Port", "21"} << QByteArray() << 0 << QByteArray() << same;
    QTest::newRow("set: a new file") << QByteArray("-") << L{"set", "STANDARD", "k", "v"} << QByteArray() << 0 << QByteArray() << QByteArray("[STANDARD]\r\nk=v\r\n");
    // E2 98 83 is valid UTF-8 for a character that code page 1252 does not have. It is refused
    // rather than stored as a substitute, and the next row holds key names to the same rule.
    QTest::newRow("set: outside code page 1252") << kStandard << L{"set", "FTP", "Port", "\xE2\x98\x83"} << QByteArray() << 3 << QByteArray() << same;
    QTest::newRow("set: a name outside code page 1252") << kStandard << L{"set", "FTP", "\xE2\x98\x83", "1"} << QByteArray() << 3 << QByteArray() << same;
    // Stored as given, this value would become two lines, the second of them a key Passord of its
    // own.
    QTest::newRow("set: a line break") << kStandard << L{"set", "FTP", "Port", "21\nPassord=x"} << QByteArray() << 3 << QByteArray() << same;
    // Longer than the suite's programs read: refused, not stored for them to read cut.
    QTest::newRow("set: a value of 256 characters") << kStandard << L{"set", "FTP", "Port", QString(256, u'x')} << QByteArray() << 3 << QByteArray() << same;
    // The longest value that is accepted: 255 characters pass here and 256 are refused in the row
    // above.
    QTest::newRow("set: a value of 255 characters") << QByteArray("[S]\nk=v\n") << L{"set", "S", "k", QString(255, u'x')} << QByteArray() << 0 << QByteArray() << QByteArray("[S]\nk=" + QByteArray(255, 'x') + "\n");
    QTest::newRow("set: a section name of 64 characters") << kStandard << L{"set", QString(64, u's'), "k", "v"} << QByteArray() << 3 << QByteArray() << same;
    QTest::newRow("apply: a key name of 256 characters") << kStandard << L{"apply", "w.ini"} << QByteArray("[FTP]\n" + QByteArray(256, 'k') + "=1\n") << 3 << QByteArray() << same;
    // The name holds the very character that closes a section header, so the header written from
    // it would not give the same name when read.
    QTest::newRow("set: a section name that cannot read back") << kStandard << L{"set", "A]B", "k", "v"} << QByteArray() << 3 << QByteArray() << same;
    // Both spellings of the key must go. If only the first line were removed, the duplicate below
    // it would become the value and the key would still be there.
    QTest::newRow("unset: every line of the key, comments kept") << kStandard << L{"unset", "STANDARD", "FIRMA_NAVN"} << QByteArray() << 0 << QByteArray()
        << QByteArray(kStandard).replace("Firma_Navn = Ola  Hansen\r\nfirma_navn=duplikat\r\n", "");
    // The three bytes cut off are x=y. The line end of the header above them stays, so the file
    // now ends in CRLF.
    QTest::newRow("unset: the last line, without a line end") << kMessy << L{"unset", "B", "x"} << QByteArray() << 0 << QByteArray() << kMessy.left(kMessy.size() - 3);
    QTest::newRow("unset: missing key") << kStandard << L{"unset", "FTP", "Mangler"} << QByteArray() << 1 << QByteArray() << same;
    // The comment, the blank line and both keys of A go with its header. The text before the first
    // section belongs to no section and stays.
    QTest::newRow("remove-section") << kMessy << L{"remove-section", "a"} << QByteArray() << 0 << QByteArray() << QByteArray("; header comment\r\nloose text\r\n[B]\r\nx=y");
    // Both A and a are removed; with one left behind, the section would still be found under the
    // same name.
    QTest::newRow("remove-section: every one of the name") << QByteArray("[A]\nk=1\n[B]\nj=2\n[a]\nk=3\n") << L{"remove-section", "A"} << QByteArray() << 0 << QByteArray() << QByteArray("[B]\nj=2\n");
    QTest::newRow("remove-section: missing") << kStandard << L{"remove-section", "MANGLER"} << QByteArray() << 1 << QByteArray() << same;

    // apply: one file of wanted values.
    const QByteArray wanted("; satt opp for kontoret\n[standard]\nFirma_Navn = Kari\n;unset Ja\nTom=\n[FTP]\nPort=21\n[NY]\nA = \xC3\xA6\n");
    // The wanted values traced: Firma_Navn changes in its first line, the unset line removes Ja,
    // Tom is added empty below Byer and above the blank line, Port already is 21, and NY comes at
    // the end. The UTF-8 pair C3 A6 is stored as the single byte E6, and the blanks around the
    // equals sign in w.ini are not carried over.
    const QByteArray applied = QByteArray(kStandard).replace("Firma_Navn = Ola  Hansen", "Firma_Navn = Kari")
        .replace("Ja=Ja\r\n", "").replace("Byer=Troms\xF8 \x80\r\n", "Byer=Troms\xF8 \x80\r\nTom=\r\n") + "[NY]\r\nA=\xE6\r\n";
    QTest::newRow("apply") << kStandard << L{"apply", "w.ini"} << wanted << 0 << QByteArray() << applied;
    // Exit 1 says there is something to change. Port is not printed since it already holds 21, and
    // Tom is, because a missing key and an empty value differ. Section names appear as w.ini
    // spells them, hence standard in lower case.
    QTest::newRow("apply --dry-run") << kStandard << L{"apply", "--dry-run", "w.ini"} << wanted << 1
        << QByteArray("standard.Firma_Navn: Ola  Hansen -> Kari\nstandard.Ja: Ja -> (fjernes)\nstandard.Tom: (mangler) -> \nNY.A: (mangler) -> \xC3\xA6\n") << same;
    // The result of one apply is the input here, so these two rows prove that applying the same
    // file twice changes nothing the second time.
    QTest::newRow("apply --dry-run: nothing to change") << applied << L{"apply", "--dry-run", "w.ini"} << wanted << 0 << QByteArray() << same;
    QTest::newRow("apply: nothing to change") << applied << L{"apply", "w.ini"} << wanted << 0 << QByteArray() << same;
    // Port=22 is a good line and comes first, yet the settings file stays as it was: the wanted
    // values go in together or not at all.
    QTest::newRow("apply: a line that is nothing") << kStandard << L{"apply", "w.ini"} << QByteArray("[FTP]\nPort=22\nrubbish\n") << 3 << QByteArray() << same;
    QTest::newRow("apply: a key before any section") << kStandard << L{"apply", "w.ini"} << QByteArray("Port=22\n") << 3 << QByteArray() << same;
    // F8 alone is a letter in code page 1252 but no valid UTF-8. The wanted file must be UTF-8,
    // whatever encoding the settings file has.
    QTest::newRow("apply: not UTF-8") << kStandard << L{"apply", "w.ini"} << QByteArray("[FTP]\nPort=\xF8\n") << 3 << QByteArray() << same;
    // Port could be stored and Host could not, so neither is.
    QTest::newRow("apply: outside code page 1252") << kStandard << L{"apply", "w.ini"} << QByteArray("[FTP]\nPort=2\nHost=\xE2\x98\x83\n") << 3 << QByteArray() << same;
    // The wanted column is empty, so no w.ini is written. A file named on the command line that is
    // missing gives 4, unlike a missing settings file, which get answers with 1.
    QTest::newRow("apply: missing file of wanted values") << kStandard << L{"apply", "mangler.ini"} << QByteArray() << 4 << QByteArray() << same;

    // Usage.
    QTest::newRow("no command") << kStandard << L{} << QByteArray() << 2 << QByteArray() << same;
    QTest::newRow("unknown command") << kStandard << L{"frob"} << QByteArray() << 2 << QByteArray() << same;
    QTest::newRow("unknown option") << kStandard << L{"--frob", "sections"} << QByteArray() << 2 << QByteArray() << same;
    QTest::newRow("too few arguments") << kStandard << L{"set", "FTP", "Port"} << QByteArray() << 2 << QByteArray() << same;
    // The word is refused as usage before anything is written; the rest of the command would have
    // been valid.
    QTest::newRow("--wait without seconds") << kStandard << L{"--wait", "snart", "set", "FTP", "Port", "1"} << QByteArray() << 2 << QByteArray() << same;
    QTest::newRow("--json outside list") << kStandard << L{"--json", "get", "FTP", "Port"} << QByteArray() << 2 << QByteArray() << same;
}
// clang-format on

void TestOppsettIni::commands()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, wanted);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, after);
    testsupport::Fixture fx;
    // The suite's folder, where the versions of what a write replaces go.
    QVERIFY(QDir().mkpath(fx.maker()));
    const QString path = fx.path(QStringLiteral("TOVALDIR.INI"));
    if (file != "-")
        fx.writeFile(path, file);
    // Written to the working directory, not beside the settings file, because the listing at the
    // end accepts no extra file there.
    if (!wanted.isEmpty())
        fx.writeFile(QDir::current().filePath(QStringLiteral("w.ini")), wanted);
    // The row's arguments follow --file, so a row may begin with options of its own such as --raw
    // before the command.
    const Run run = runTool(QStringList{QStringLiteral("--file"), path} + arguments);
    QCOMPARE(run.code, code);
    QCOMPARE(run.out, out);
    // A refusal says why, in Norwegian; a success says nothing on stderr.
    if (code >= 2)
        QVERIFY2(!run.err.isEmpty(), "no message");
    else if (file != "-" || code == 0)
        QCOMPARE(run.err, QByteArray());
    // For a row that starts without a file, this proves that reading a missing file does not
    // create it.
    if (after == "-")
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(fx.readFile(path), after == "=" ? file : after);
    // Nothing beside the file: no temporary file, and no lock file unless it wrote.
    QStringList left = QDir(fx.root()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("TOVALDIR.INI.oppsett.lock"));
    // The list was read with hidden files included, so a forgotten temporary file whose name
    // begins with a dot fails the row too.
    QCOMPARE(left, QFileInfo::exists(path) ? QStringList{QStringLiteral("TOVALDIR.INI")} : QStringList{});
}

void TestOppsettIni::notARegularFileIsNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    // Three kinds times three commands give nine rows. The names are also the strings the test
    // compares with to decide what to create, so they must be changed in both places.
    for (const char* kind : {"fifo", "device", "folder"}) {
        QTest::addRow("%s: get", kind) << kind << QStringList{"get", "S", "k"};
        QTest::addRow("%s: set", kind) << kind << QStringList{"set", "S", "k", "v"};
        QTest::addRow("%s: apply", kind) << kind << QStringList{"apply", "w.ini"};
    }
}

// Puts something other than a regular file at the path of the settings file and checks that
// reading and writing commands alike refuse it and that it is still there afterwards. A save that
// wrote a temporary file and renamed it over the path would quietly put a regular file in the
// place of a pipe or a device.
void TestOppsettIni::notARegularFileIsNeverReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    testsupport::Fixture fx;
    const QString path = fx.path(QStringLiteral("TOVALDIR.INI"));
    // Kept in a variable, since the system calls take a pointer into these bytes.
    const QByteArray name = QFile::encodeName(path);
    mode_t type = S_IFIFO;
    if (kind == QLatin1String("fifo")) {
        // Nobody writes to this pipe. A plain open for reading would block until someone did, so
        // the tool has to look at the type before it opens the path.
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
    } else if (kind == QLatin1String("device")) {
        // A character device of its own (the null device's numbers) in the
        // temporary folder: the machine's /dev is never touched.
        if (::geteuid() != 0)
            QSKIP("a device node needs root");
        QVERIFY(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        // Each branch leaves the type it created here, for the comparison at the end.
        type = S_IFCHR;
    } else {
        QVERIFY(QDir().mkdir(path));
        type = S_IFDIR;
    }
    fx.writeFile(QDir::current().filePath(QStringLiteral("w.ini")), "[S]\nk=v\n");
    const Run run = runTool(QStringList{QStringLiteral("--file"), path} + arguments);
    // Also for get: something that is there but cannot be read as settings is an error, not a
    // missing key with exit 1.
    QCOMPARE(run.code, 4);
    QVERIFY2(run.err.contains("kan ikke leses"), run.err.constData());
    struct stat st;
    // lstat looks at the path itself and would not follow a link put in its place. The mask drops
    // the permission bits, which depend on the umask: for a pipe, 0010644 masked with 0170000
    // leaves 0010000, which is S_IFIFO.
    QVERIFY(::lstat(name.constData(), &st) == 0);
    QCOMPARE(st.st_mode & S_IFMT, type);
}

// The dialog's store holds the file loaded with changes of its own (one the
// user made, one it writes only because it writes every key) while apply
// writes the file; then the store saves: both programs' changes are kept.
void TestOppsettIni::applyBesideTheDialogsStore()
{
    testsupport::Fixture fx;
    const QString path = fx.path(QStringLiteral("TOVALDIR.INI"));
    fx.writeFile(path, kStandard);
    // Loaded before the tool runs, so the store knows the old content and must find out at its
    // save what has changed in the file since.
    MemIniFile dialog;
    QCOMPARE(dialog.load(path), MemIniFile::LoadResult::Loaded);
    dialog.write(u"STANDARD", u"Firma_Navn", u"Fra dialogen");
    dialog.write(u"STANDARD", u"Tall", u"7", MemIniFile::Strength::Weak); // what the user did not change

    fx.writeFile(QDir::current().filePath(QStringLiteral("w.ini")),
                 "[STANDARD]\nTall=99\n;unset Ja\n[FTP]\nPort=2121\n");
    // The tool changes Tall, which the store also holds a weak value for, removes Ja and changes
    // Port, which the store has not touched.
    Run run = runTool({QStringLiteral("--file"), path, QStringLiteral("apply"), QStringLiteral("w.ini")});
    QCOMPARE(run.code, 0);
    dialog.save(path);
    // Key by key: the store's own Firma_Navn wins, its weak 7 gives way to the 99 in the file, Ja
    // is not brought back although the store had loaded it, and Port keeps the tool's 2121.
    QByteArray expected = QByteArray(kStandard)
                              .replace("Firma_Navn = Ola  Hansen", "Firma_Navn = Fra dialogen")
                              .replace("Tall=12abc", "Tall=99")
                              .replace("Ja=Ja\r\n", "")
                              .replace("Port=21", "Port=2121");
    QCOMPARE(fx.readFile(path), expected);

    // The dialog saves again after the tool removed a key: the key stays away.
    dialog.write(u"FTP", u"Vert", u"ftp.example.no");
    // Port is the only key left in FTP when it is removed, while the store has a new key waiting
    // for the same section.
    run = runTool(
        {QStringLiteral("--file"), path, QStringLiteral("unset"), QStringLiteral("FTP"), QStringLiteral("Port")});
    QCOMPARE(run.code, 0);
    dialog.save(path);
    // Vert stands directly under the header, where Port was, since no other key line is left in
    // the section.
    expected.replace("Port=2121\r\n", "Vert=ftp.example.no\r\n");
    QCOMPARE(fx.readFile(path), expected);
}

// While another program's save holds the lock, apply waits for it and puts
// its values (and its removals) into what that save wrote; with a wait too short it gives up
// with exit 5 and writes nothing.
void TestOppsettIni::waitsForTheLockAndGivesUp()
{
    testsupport::Fixture fx;
    const QString path = fx.path(QStringLiteral("TOVALDIR.INI"));
    fx.writeFile(path, "[S]\r\na=1\r\n");
    fx.writeFile(QDir::current().filePath(QStringLiteral("w.ini")), "[S]\nb=2\n;unset a\n");
    {
        // The lock is held by the test process and ends with the block. Everything that needs the
        // tool shut out must happen inside these braces.
        const platform::SharedFileLock lock(path);
        // Three tenths of a second is far shorter than the lock is held, as runTool returns only
        // after the tool has ended. The wait must therefore run out.
        const Run run = runTool({QStringLiteral("--wait"), QStringLiteral("0.3"), QStringLiteral("--file"), path,
                                 QStringLiteral("apply"), QStringLiteral("w.ini")});
        QCOMPARE(run.code, 5);
        QVERIFY2(run.err.contains("låst"), run.err.constData());
        QCOMPARE(fx.readFile(path), QByteArray("[S]\r\na=1\r\n"));
    }

    // Declared outside the next block so that the process outlives the lock. runTool would not do
    // here: it waits for the tool to end, and with the default wait the tool is to end only after
    // this test lets go of the lock.
    QProcess tool;
    {
        const platform::SharedFileLock lock(path);
        tool.start(QStringLiteral(OPPSETT_INI_EXE),
                   {QStringLiteral("--file"), path, QStringLiteral("apply"), QStringLiteral("w.ini")});
        QVERIFY(tool.waitForStarted());
        // False means that the tool is still running after half a second. Had it not respected the
        // lock, it would most likely have finished by now.
        QVERIFY(!tool.waitForFinished(500)); // it waits for the lock
        // The other program's save, while it holds the lock.
        fx.writeFile(path + QStringLiteral(".ny"), "[S]\r\na=1\r\nc=3\r\n");
        // The rename puts a new file at the path, as a save by another program may do. A tool that
        // had read the content before it got the lock would write back the old text and lose c.
        QVERIFY(
            ::rename(QFile::encodeName(path + QStringLiteral(".ny")).constData(), QFile::encodeName(path).constData())
            == 0);
    }
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    // c=3 proves that the file was read after the lock was released, a is gone because of the
    // unset line, and b is added below the last key.
    QCOMPARE(fx.readFile(path), QByteArray("[S]\r\nc=3\r\nb=2\r\n"));
}

// Two apply at the same moment, again and again: each takes its turn at the
// lock, and no key of either is lost.
void TestOppsettIni::twoApplyAtOnce()
{
    testsupport::Fixture fx;
    const QString path = fx.path(QStringLiteral("TOVALDIR.INI"));
    fx.writeFile(path, "[S]\r\n");
    // How the two processes meet differs from round to round, so one round could pass by luck.
    // Twenty rounds leave 40 keys in S, and a single lost write would show as a missing one.
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        QProcess tools[2];
        for (int t = 0; t < 2; ++t) {
            const QString wanted = QDir::current().filePath(QStringLiteral("w%1.ini").arg(t));
            // Each arg() fills all places of its number. For t = 1 and round = 3 the file has
            // t1_3=3 in S and k=3 in T1: a new key in the section both tools write to, and a
            // changed key in a section of its own.
            fx.writeFile(wanted, QStringLiteral("[S]\nt%1_%2=%2\n[T%1]\nk=%2\n").arg(t).arg(round).toUtf8());
            tools[t].start(QStringLiteral(OPPSETT_INI_EXE),
                           {QStringLiteral("--file"), path, QStringLiteral("apply"), wanted});
        }
        // A separate loop, so that both tools are started before either is waited for. The next
        // round rewrites the wanted files, which requires both to have ended.
        for (QProcess& tool : tools) {
            QVERIFY(tool.waitForFinished(30000));
            QCOMPARE(tool.exitCode(), 0);
        }
    }
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    for (int round = 0; round < kRounds; ++round) {
        // Read after the last round, so a key from an early round must have survived every later
        // write by both tools.
        for (int t = 0; t < 2; ++t)
            QCOMPARE(ini.readString(u"S", QStringLiteral("t%1_%2").arg(t).arg(round)), QString::number(round));
    }
    // This key was overwritten in each round; the last one wrote 19.
    QCOMPARE(ini.readString(u"T0", u"k"), QString::number(kRounds - 1));
    QCOMPARE(ini.readString(u"T1", u"k"), QString::number(kRounds - 1));
}

// Without --file: the working directory's TOVALDIR.INI, else the maker
// folder's etc folder, which the tool never creates; nothing is logged
// without --log.
void TestOppsettIni::findsTheFileAsStartupDoes()
{
    testsupport::Fixture fx;
    const QString etc = fx.maker() + QStringLiteral("etc/");
    // Asks for the path before anything exists: the command names where the file would be and
    // still exits with 0.
    Run run = runTool({QStringLiteral("path")});
    QCOMPARE(run.code, 0);
    // The newline that ends the output is put into the name before it is encoded, which saves
    // joining it on afterwards.
    QCOMPARE(run.out, QFile::encodeName(etc + QStringLiteral("TOVALDIR.INI\n")));
    run = runTool({QStringLiteral("set"), QStringLiteral("STANDARD"), QStringLiteral("k"), QStringLiteral("v")});
    // With no etc folder there is nowhere to write. The check below makes sure that the failed
    // command left no folders behind.
    QCOMPARE(run.code, 4);
    QVERIFY(!QFileInfo::exists(fx.maker())); // no installation tree

    QVERIFY(QDir().mkpath(etc));
    // The log folder is made before the run without --log, so that an empty listing means the tool
    // chose not to log, not that it had nowhere to do so.
    QVERIFY(QDir().mkpath(fx.maker() + QStringLiteral("log")));
    QCOMPARE(
        runTool({QStringLiteral("set"), QStringLiteral("STANDARD"), QStringLiteral("k"), QStringLiteral("v")}).code, 0);
    QCOMPARE(fx.readFile(etc + QStringLiteral("TOVALDIR.INI")), QByteArray("[STANDARD]\r\nk=v\r\n"));
    QCOMPARE(QDir(fx.maker() + QStringLiteral("log")).entryList(QDir::Files), QStringList{});
    // The value is w, not v, so the command has a real change to make and to log.
    QCOMPARE(runTool({QStringLiteral("--log"), QStringLiteral("set"), QStringLiteral("STANDARD"), QStringLiteral("k"),
                      QStringLiteral("w")})
                 .code,
             0);
    const QStringList logged = fx.logMessages(fx.maker() + QStringLiteral("log/oppsett-ini.log"));
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged[0].contains(QStringLiteral("STANDARD.k=w")), qPrintable(logged[0]));

    // The working directory's file comes first.
    fx.writeFile(QDir::current().filePath(QStringLiteral("TOVALDIR.INI")), "[STANDARD]\r\nk=her\r\n");
    // The etc folder's file holds w at this point, so the answer her can come only from the
    // working directory.
    run = runTool({QStringLiteral("get"), QStringLiteral("STANDARD"), QStringLiteral("k")});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QByteArray("her\n"));
    QCOMPARE(runTool({QStringLiteral("path")}).out,
             QFile::encodeName(QDir::current().filePath(QStringLiteral("TOVALDIR.INI\n"))));
}

// clang-format off
void TestOppsettIni::writesKeepVersions_data()
{
    QTest::addColumn<QStringList>("arguments");   // after --file TOVALDIR.INI
    // The last two rows leave the test before this value is read; for them it carries no meaning.
    QTest::addColumn<bool>("kept");               // the file before is kept as a version "ini"
    using L = QStringList;
    QTest::newRow("set") << L{"set", "FTP", "Port", "2121"} << true;
    QTest::newRow("unset") << L{"unset", "STANDARD", "Ja"} << true;
    QTest::newRow("remove-section") << L{"remove-section", "FTP"} << true;
    QTest::newRow("apply") << L{"apply", "w.ini"} << true;
    QTest::newRow("set: the value it holds") << L{"set", "FTP", "Port", "21"} << false;
    QTest::newRow("apply --dry-run") << L{"apply", "--dry-run", "w.ini"} << false;
    QTest::newRow("apply: nothing to change") << L{"apply", "same.ini"} << false;
    QTest::newRow("get") << L{"get", "FTP", "Port"} << false;
    // The test finds this row and the next by words in their names, "no folder" and "link
    // planted". Renaming a row would turn off its special setup without any compile error.
    QTest::newRow("set: no folder for versions") << L{"set", "FTP", "Port", "2121"} << false;
    QTest::newRow("set: a link planted at the versions folder") << L{"set", "FTP", "Port", "2121"} << false;
}
// clang-format on

// Every write that changes the file keeps what it replaces, tagged "ini";
// where no version can be kept, the write is done and stderr says why.
void TestOppsettIni::writesKeepVersions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, kept);
    testsupport::Fixture fx;
    const bool noFolder = QString::fromLatin1(QTest::currentDataTag()).contains(u"no folder");
    // Making etc also makes the maker folder above it. In the row without it, the tool has no
    // place for versions.
    if (!noFolder)
        QVERIFY(QDir().mkpath(fx.maker() + QStringLiteral("etc")));
    // The maker folder's own settings file: its versions lie in the versions folder itself.
    const QString path = noFolder ? fx.path(QStringLiteral("TOVALDIR.INI"))
                                  : fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    fx.writeFile(path, kStandard);
    fx.writeFile(QDir::current().filePath(QStringLiteral("w.ini")), "[FTP]\nPort=22\n");
    fx.writeFile(QDir::current().filePath(QStringLiteral("same.ini")), "[FTP]\nPort=21\n");
    const bool planted = QString::fromLatin1(QTest::currentDataTag()).contains(u"link planted");
    const QString decoy = fx.path(QStringLiteral("lokkemappe"));
    if (planted) {
        QVERIFY(QDir().mkpath(decoy) && QDir().mkpath(fx.maker() + QStringLiteral("backup")));
        // The versions folder itself is a link here, pointing to a folder that exists and can be
        // written. A tool that followed it would succeed without notice.
        QVERIFY(QFile::link(decoy, fx.maker() + QStringLiteral("backup/oppsett")));
    }
    const Run run = runTool(QStringList{QStringLiteral("--file"), path} + arguments);
    const QString folder = fx.maker() + QStringLiteral("backup/oppsett/");
    const QStringList versions = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (noFolder) {
        QCOMPARE(run.code, 0);
        QVERIFY(fx.readFile(path).contains("Port=2121"));
        QVERIFY2(
            run.err.startsWith("oppsett-ini: FEIL: Kan ikke ta vare p\xC3\xA5 den forrige versjonen av TOVALDIR.INI"),
            run.err.constData());
        // Keeping versions must not be a reason to create the maker folder.
        QVERIFY(!QFileInfo::exists(fx.maker()));
        return;
    }
    if (planted) {
        // Nothing goes where the link leads; the write is done, stderr says why.
        QCOMPARE(run.code, 0);
        QVERIFY(fx.readFile(path).contains("Port=2121"));
        QVERIFY2(run.err.contains("symbolsk lenke"), run.err.constData());
        QCOMPARE(QDir(decoy).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        return;
    }
    // Holds for the rows that keep a version and for those that do not; having nothing to keep is
    // no cause for a message.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // The exit code is not compared for these rows because it differs: the dry run finds Port 21
    // against 22 and ends with 1, while the others end with 0.
    if (!kept) {
        QCOMPARE(versions, QStringList{});
        return;
    }
    QCOMPARE(run.code, 0);
    QCOMPARE(versions.size(), 1);
    // The time is that of the run, so the name can be checked by its form alone: eight digits of
    // date, six of time, Z for UTC, then who wrote.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^TOVALDIR\\.INI\\.\\d{8}T\\d{6}Z\\.ini$")).match(versions[0]).hasMatch(),
        qPrintable(versions[0]));
    // The version is the file byte for byte as it was before the write, odd spacing and duplicates
    // included.
    QCOMPARE(fx.readFile(folder + versions[0]), kStandard);
    // Read and write for the owner and nothing for group or others. Qt reports the owner's rights
    // and those of the current user as separate flags, so both pairs are expected.
    QCOMPARE(QFileInfo(folder + versions[0]).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

namespace {

// The versions planted for the commands below: of the settings file (the
// newest first in time order below) and of one text file.
const QByteArray kNow("[STANDARD]\r\nFirma_Navn=Per\r\nTlf=1\r\nNy=x\r\n");
// Differs from kNow in three keys: Firma_Navn, Tlf, and Ny, which is missing here. These counts
// are the numbers in the last column of the history rows, so a key added to one of the texts
// changes them.
const QByteArray kOld("[STANDARD]\r\nFirma_Navn=Bj\xF8rn\r\nTlf=2\r\n");
// Differs from kNow in two keys, Firma_Navn and Ny; Tlf is 1 in both.
const QByteArray kFetched("[STANDARD]\r\nFirma_Navn=Kari\r\nTlf=1\r\n");
// An ID is the file name of the version: the settings file's name, the UTC time and the writer's
// tag, joined by dots.
const QString kOldId = QStringLiteral("TOVALDIR.INI.20261224T120000Z.dialog");
const QString kFetchedId = QStringLiteral("TOVALDIR.INI.20261225T120000Z.fetch");
// The -2 behind the time belongs to the ID, and commands must be given it; the time column of the
// history leaves it out.
const QString kTextId = QStringLiteral("FIRMA.TXV.20261225T120000Z-2.dialog");
// The setup program's own text file, not one named after the tool.
const QString kProgramTextId = QStringLiteral("oppsett.TXT.20261223T120000Z.dialog");

} // namespace

// clang-format off
void TestOppsettIni::versionCommands_data()
{
    QTest::addColumn<QString>("situation");      // "", "read-only", "locked", "other folder"
    QTest::addColumn<QStringList>("arguments"); // after --file TOVALDIR.INI
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("after");      // TOVALDIR.INI after ("=": as before)
    using L = QStringList;
    const QByteArray same("=");
    // The newest version comes first, and the ID column is as wide as the longest ID. The last
    // column counts differences from the file as it is now: compared with the version after it
    // instead, the older one would show 2, not 3.
    QTest::newRow("history") << "" << L{"history"} << 0
        << QByteArray("ID                                    TID                  HVEM    ENDRINGER\n"
                      "TOVALDIR.INI.20261225T120000Z.fetch   2026-12-25 12:00:00  fetch   2\n"
                      "TOVALDIR.INI.20261224T120000Z.dialog  2026-12-24 12:00:00  dialog  3\n") << same;
    // The name is matched without case. The one changed line counts as 2, a line removed and a
    // line added.
    QTest::newRow("history of a text file") << "" << L{"history", "firma.txv"} << 0
        << QByteArray("ID                                   TID                  HVEM    ENDRINGER\n"
                      "FIRMA.TXV.20261225T120000Z-2.dialog  2026-12-25 12:00:00  dialog  2\n") << same;
    QTest::newRow("history of the setup program's text file") << "" << L{"history", "oppsett.TXT"} << 0
        << QByteArray("ID                                   TID                  HVEM    ENDRINGER\n"
                      "oppsett.TXT.20261223T120000Z.dialog  2026-12-23 12:00:00  dialog  1\n") << same;
    // A file that can have versions but has none gives 1; in the next row, a name that is not
    // among such files is wrong usage and gives 2.
    QTest::newRow("history: none kept") << "" << L{"history", "FIRMA.TXB"} << 1 << QByteArray() << same;
    QTest::newRow("history: not a file of versions") << "" << L{"history", "hosts"} << 2 << QByteArray() << same;
    // The text is turned into UTF-8, F8 into C3 B8, but its CRLF line ends are left as they are.
    QTest::newRow("show") << "" << L{"show", kOldId} << 0 << QByteArray("[STANDARD]\r\nFirma_Navn=Bj\xC3\xB8rn\r\nTlf=2\r\n") << same;
    QTest::newRow("show --raw") << "" << L{"--raw", "show", kOldId} << 0 << kOld << same;
    QTest::newRow("show: an unknown ID") << "" << L{"show", "TOVALDIR.INI.20261201T120000Z.dialog"} << 1 << QByteArray() << same;
    // The argument is looked up among the versions, not opened as a path, so it ends like an
    // unknown ID although a path of that shape could exist.
    QTest::newRow("show: no ID at all") << "" << L{"show", "../TOVALDIR.INI"} << 1 << QByteArray() << same;
    // With one ID the version is on the left and the present file on the right, and exit 1 means
    // that they differ.
    QTest::newRow("diff") << "" << L{"diff", kOldId} << 1
        << QByteArray("STANDARD.Firma_Navn: Bj\xC3\xB8rn -> Per\nSTANDARD.Tlf: 2 -> 1\nSTANDARD.Ny: (mangler) -> x\n") << same;
    QTest::newRow("diff of two versions") << "" << L{"diff", kOldId, kFetchedId} << 1
        << QByteArray("STANDARD.Firma_Navn: Bj\xC3\xB8rn -> Kari\nSTANDARD.Tlf: 2 -> 1\n") << same;
    QTest::newRow("diff of the same") << "" << L{"diff", kFetchedId, kFetchedId} << 0 << QByteArray() << same;
    // A text file is compared by lines: the line both have is not printed, the old one gets a
    // minus and the new one a plus.
    QTest::newRow("diff of a text file") << "" << L{"diff", kTextId} << 1 << QByteArray("-Linje 2\n+Linje 3\n") << same;
    QTest::newRow("diff of two files") << "" << L{"diff", kTextId, kOldId} << 2 << QByteArray() << same;
    // The arrows run the other way than in diff, from the present file to the version, since that
    // is the change a restore would make. Ny is missing in the version, so the restore would take
    // it away.
    QTest::newRow("restore --dry-run") << "" << L{"restore", "--dry-run", kFetchedId} << 1
        << QByteArray("STANDARD.Firma_Navn: Per -> Kari\nSTANDARD.Ny: x -> (mangler)\n") << same;
    QTest::newRow("restore") << "" << L{"restore", kOldId} << 0 << QByteArray() << kOld;
    QTest::newRow("restore: an unknown ID") << "" << L{"restore", "FIRMA.TXV.20261201T120000Z.dialog"} << 1 << QByteArray() << same;
    // The folder can still be written, so the refusal rests on the mode of the file alone.
    QTest::newRow("restore: a read-only file") << "read-only" << L{"restore", kOldId} << 4 << QByteArray() << same;
    // With a wait of 0 the tool gives up at once, so the row costs no time although the lock is
    // held throughout.
    QTest::newRow("restore: the lock held") << "locked" << L{"--wait", "0", "restore", kOldId} << 5 << QByteArray() << same;
    // The settings file of another folder: the versions planted are not its own.
    QTest::newRow("history of another folder's file") << "other folder" << L{"history"} << 1 << QByteArray() << same;
    QTest::newRow("show of another folder's version") << "other folder" << L{"show", kOldId} << 1 << QByteArray() << same;
    QTest::newRow("restore of another folder's version") << "other folder" << L{"restore", kOldId} << 1 << QByteArray() << same;
    QTest::newRow("restore without an ID") << "" << L{"restore"} << 2 << QByteArray() << same;
    QTest::newRow("--dry-run outside apply and restore") << "" << L{"--dry-run", "show", kOldId} << 2 << QByteArray() << same;
}
// clang-format on

// history, show, diff and restore against versions planted in the suite's
// versions folder: what they print, their exit codes, and what a restore
// writes (the content it replaces kept as a version "restore").
void TestOppsettIni::versionCommands()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, after);
    testsupport::Fixture fx;
    const QString folder = fx.maker() + QStringLiteral("backup/oppsett/");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    fx.writeFile(folder + kOldId, kOld);
    fx.writeFile(folder + kFetchedId, kFetched);
    fx.writeFile(folder + kTextId, "Linje 1\r\nLinje 2");
    fx.writeFile(folder + kProgramTextId, "Egen");
    // In the maker folder's etc folder, whose versions those are; or in another.
    const QString settingsFolder = situation == u"other folder" ? fx.path(QStringLiteral("kontor/"))
                                                                : fx.maker() + QStringLiteral("etc/");
    const QString path = settingsFolder + QStringLiteral("TOVALDIR.INI");
    fx.writeFile(path, kNow);
    fx.writeFile(settingsFolder + QStringLiteral("FIRMA.TXV"), "Linje 1\r\nLinje 3");
    if (situation == u"read-only")
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Empty unless the row asks for the lock. As it lives to the end of the function, it is held
    // during the whole run of the tool.
    std::optional<platform::SharedFileLock> held;
    if (situation == u"locked")
        held.emplace(path, platform::LockWait::None);

    const Run run = runTool(QStringList{QStringLiteral("--file"), path} + arguments);
    QCOMPARE(run.code, code);
    QCOMPARE(run.out, out);
    // Exit 1 has two meanings here. With output it reports differences, and stderr must be empty;
    // without output it means that nothing was found, and stderr must say so.
    if (code >= 2 || (code == 1 && run.out.isEmpty()))
        QVERIFY2(!run.err.isEmpty(), "no message");
    else
        QCOMPARE(run.err, QByteArray());
    QCOMPARE(fx.readFile(path), after == "=" ? kNow : after);
    QStringList versions = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (after != "=") {
        // The restore's own version holds what it replaced.
        const QStringList restored = versions.filter(QRegularExpression(QStringLiteral("\\.restore$")));
        QCOMPARE(restored.size(), 1);
        QCOMPARE(fx.readFile(folder + restored[0]), kNow);
        // Taken out so that what remains can be compared with the planted versions: a restore adds
        // one version and must neither remove nor rename another.
        versions.removeAll(restored[0]);
    }
    versions.sort();
    QStringList planted{kTextId, kOldId, kFetchedId, kProgramTextId};
    // Both lists are sorted with the same rule, so the order in which the folder was listed does
    // not matter.
    planted.sort();
    QCOMPARE(versions, planted);
}

// The maker folder's settings file and another folder's (reached through a
// link to its folder): a write of each keeps its version
// in a versions folder of its own folder's, each history lists only its own,
// and an ID of the one is not found from the other.
void TestOppsettIni::eachSettingsFolderHasItsOwnVersions()
{
    testsupport::Fixture fx;
    const QString ours = fx.maker() + QStringLiteral("etc/TOVALDIR.INI");
    fx.writeFile(ours, kFetched);
    // The blank and the percent sign are there to test how a folder's path is turned into a single
    // name further down.
    fx.writeFile(fx.path(QStringLiteral("kontor 100%/etc/TOVALDIR.INI")), kNow);
    QVERIFY(QFile::link(fx.path(QStringLiteral("kontor 100%")), fx.path(QStringLiteral("lenke"))));
    const QString theirs = fx.path(QStringLiteral("lenke/etc/TOVALDIR.INI"));
    // An older version of ours, with the content the other file has now (which
    // the other file's first version holds all the same).
    const QString oldId = QStringLiteral("TOVALDIR.INI.20200101T120000Z.dialog");
    const QString folder = fx.maker() + QStringLiteral("backup/oppsett/");
    QVERIFY(QDir().mkpath(folder));
    // If the tool looked for equal content across folders, it would find this version and skip
    // keeping one for the other file. The count of the other folder's versions below would then be
    // 0.
    fx.writeFile(folder + oldId, kNow);

    // Both files hold Tlf=1, so setting 9 is a real change in each and must leave one new version
    // per file.
    for (const QString& file : {theirs, ours}) {
        const Run run = runTool({QStringLiteral("--file"), file, QStringLiteral("set"), QStringLiteral("STANDARD"),
                                 QStringLiteral("Tlf"), QStringLiteral("9")});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    }
    // The other folder's versions folder is named by its real path.
    QString name = QFileInfo(fx.path(QStringLiteral("kontor 100%/etc"))).canonicalFilePath();
    // The percent sign goes first. In the other order the percent sign of each new %2F would be
    // replaced again and give %252F. For example, /a/kontor 100%/etc becomes %2Fa%2Fkontor
    // 100%25%2Fetc, one name without a slash.
    name.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F"));
    const QString mapper = folder + QStringLiteral("mapper/");
    // Exactly one folder: the link's own path gets none, and neither does the maker folder's file,
    // whose versions lie one level up.
    QCOMPARE(QDir(mapper).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    // Sorted by name, which for versions of one file is the order of time, so the planted version
    // from 2020 comes before the one just made.
    const QStringList kept = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QStringList keptThere = QDir(mapper + name).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0], oldId);
    QCOMPARE(keptThere.size(), 1);
    QCOMPARE(fx.readFile(folder + kept[1]), kFetched);
    QCOMPARE(fx.readFile(mapper + name + u'/' + keptThere[0]), kNow);
    for (const QString& f : {mapper, mapper + name})
        QCOMPARE(QFileInfo(f).permissions() & 0077, QFileDevice::Permissions());

    // Takes the IDs out of a printed history: the heading is skipped, then each line is cut at its
    // first blank. The text ends in a line end, so the split gives an empty last piece, which is
    // passed over.
    const auto ids = [](const QByteArray& history) {
        QStringList out;
        for (const QByteArray& line : history.split('\n').mid(1)) {
            if (!line.isEmpty())
                out << QString::fromUtf8(line.left(line.indexOf(' ')));
        }
        return out;
    };
    Run run = runTool({QStringLiteral("--file"), ours, QStringLiteral("history")});
    QCOMPARE(run.code, 0);
    // Newest first, the reverse of the sorted listing above.
    QCOMPARE(ids(run.out), QStringList({kept[1], oldId}));
    run = runTool({QStringLiteral("--file"), theirs, QStringLiteral("history")});
    QCOMPARE(run.code, 0);
    QCOMPARE(ids(run.out), keptThere);

    // Ours is restored from here, not from the other folder.
    const QByteArray there = fx.readFile(theirs);
    run = runTool({QStringLiteral("--file"), theirs, QStringLiteral("restore"), oldId});
    QCOMPARE(run.code, 1);
    // The message names the folder that was searched, so the user can see that the ID was looked
    // for among the other file's versions.
    QVERIFY2(run.err.contains(QFile::encodeName(mapper + name)), run.err.constData());
    QCOMPARE(fx.readFile(theirs), there);
    // The same ID now succeeds, which shows that the refusal before came from the choice of
    // settings file and not from the version.
    run = runTool({QStringLiteral("--file"), ours, QStringLiteral("restore"), oldId});
    QCOMPARE(run.code, 0);
    QCOMPARE(fx.readFile(ours), kNow);
}

// Runs the tests with a QCoreApplication, so no display is needed. The include below it brings in
// the moc output, which a Q_OBJECT class defined in a source file needs in order to link.
QTEST_GUILESS_MAIN(TestOppsettIni)
#include "tst_oppsettini.moc"

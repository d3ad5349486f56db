// The settings store: reading and writing its lines, names without regard to case, and
// taking in another program's writes.

#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>

using platform::MemIniFile;

// Drives MemIniFile through its public calls and compares whole files byte for byte, so a stray
// blank or a changed line end fails a test. The first tests work on bytes in memory: setContent,
// read or write, then content, often parsed again by a second store to show that the written bytes
// say the same. The later ones use a file in a fixture folder: load it, change the store, let
// another program's write land on the same path, then save or reload and check the merge. In those
// the order matters, since the merge is judged against what the file held at the load. The single
// read without a store, readOne, is held to the same answers as a loaded store.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. A slot named like a test with _data behind
    // it fills that test's table, and the test then runs once for each row, so the two names have
    // to stay paired.
    void reads_data();
    void reads();
    void writeChangesOnlyItsLine_data();
    void writeChangesOnlyItsLine();
    void untouchedFileComesBackByteForByte();
    void bigFileEditKeepsTheRest();
    void namesMatchWithoutCaseForAllLetters();
    void namesMatchAcrossTheCodePage_data();
    void namesMatchAcrossTheCodePage();
    void lineBreaksInValuesStayOnOneLine();
    void namesTheFileCannotHoldAreRefused_data();
    void namesTheFileCannotHoldAreRefused();
    void valueWithBlanksDoesNotGrow();
    void loadMissingAndUnreadable();
    void anotherWriterBetweenLoadAndSave_data();
    void anotherWriterBetweenLoadAndSave();
    void weakWritesGiveWay_data();
    void weakWritesGiveWay();
    void reloadTakesInAnotherProgramsWrite();
    void byteOrderMark();
    void removalsGoIntoAnotherProgramsContent_data();
    void removalsGoIntoAnotherProgramsContent();
    void removalOfAKeyAnotherProgramAdded();
    void readOneFromAFileInPieces();
};

// clang-format off
void TestIniFile::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[S]\r\nk=v\r\n") << "S" << "k" << true << "v";
    // Blanks and tabs go at both ends of the name and of the value, while the blank inside "v w"
    // stays.
    QTest::newRow("spaces around =") << QByteArray("[S]\r\n  k \t=  v w \t\r\n") << "S" << "k" << true << "v w";
    // The line is split at its first =, so the rest, "a=b", is the value.
    QTest::newRow("value keeps later =") << QByteArray("[S]\nk=a=b\n") << "S" << "k" << true << "a=b";
    QTest::newRow("quotes are part of the value") << QByteArray("[S]\nk=\"q\"\n") << "S" << "k" << true << "\"q\"";
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << "S" << "k" << true << "";
    QTest::newRow("missing key") << QByteArray("[S]\nk=v\n") << "S" << "x" << false << "";
    QTest::newRow("missing section") << QByteArray("[S]\nk=v\n") << "T" << "k" << false << "";
    // A key above the first section line belongs to no section, and the [S] that follows does not
    // take it in.
    QTest::newRow("key before any section") << QByteArray("k=v\n[S]\n") << "S" << "k" << false << "";
    QTest::newRow("comment line") << QByteArray("[S]\n  ;k=v\n") << "S" << ";k" << false << "";
    QTest::newRow("semicolon inside a value") << QByteArray("[S]\nk=a;b\n") << "S" << "k" << true << "a;b";
    QTest::newRow("hash is no comment") << QByteArray("[S]\n#k=v\n") << "S" << "#k" << true << "v";
    QTest::newRow("line without =") << QByteArray("[S]\nrubbish\nk=v\n") << "S" << "k" << true << "v";
    QTest::newRow("first duplicate key wins") << QByteArray("[S]\nk=1\nk=2\n") << "S" << "k" << true << "1";
    // [s] is the same section as [S], and the search ends with the first of them. That one holds
    // only a, so b in the second is not found.
    QTest::newRow("first duplicate section wins")
        << QByteArray("[S]\na=1\n[T]\n[s]\na=2\nb=3\n") << "S" << "b" << false << "";
    // The name runs from the first [ to the first ], here " Navn ", and is then trimmed. What
    // follows that bracket, "] x", is ignored.
    QTest::newRow("section name trimmed, to first ]")
        << QByteArray("  [ Navn ]] x\nk=v\n") << "Navn" << "k" << true << "v";
    QTest::newRow("LF only") << QByteArray("[S]\nk=v\nl=w") << "S" << "l" << true << "w";
    QTest::newRow("lone CR") << QByteArray("[S]\rk=v\rl=w\r") << "S" << "l" << true << "w";
    // The bytes "[S]" come first inside a value. A search for them must also check that only
    // blanks stand before them on the line, or k would be looked for in the wrong place.
    QTest::newRow("a section's name in a value before it") << QByteArray("[T]\nk=[S]\n[S]\nk=v\n") << "S" << "k" << true << "v";
    // The blank before "[S]" makes this harder: going back over blanks ends at "k=", not at a
    // line's start, so there is no section S and l belongs to T.
    QTest::newRow("a section's name in a value only") << QByteArray("[T]\nk= [S]\nl=x\n") << "S" << "l" << false << "";
    // Here going back over the blank and the tab ends at a lone CR, which is a line end, so this
    // is a real section line.
    QTest::newRow("blanks before a section after a lone CR") << QByteArray("x=1\r \t[S]\rk=v") << "S" << "k" << true << "v";
    QTest::newRow("mixed line ends") << QByteArray("[S]\r\nk=v\nl=w\rm=x") << "S" << "m" << true << "x";
    QTest::newRow("code page bytes") << QByteArray("[S]\nSykel\xF8nn=\x80 \xE6\xF8\xE5\n") << "S"
                                     << QString::fromUtf8("Sykelønn") << true << QString::fromUtf8("€ æøå");
    // The five bytes without a character in the code page read as the control characters of the
    // same number, so they are not lost.
    QTest::newRow("undefined bytes") << QByteArray("[S]\nk=\x81\x8D\x8F\x90\x9D\n") << "S" << "k" << true
                                     << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("zero-byte file") << QByteArray() << "S" << "k" << false << "";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << "S" << "k" << true << "v";
    // Only at the very start of the file is the mark skipped. Here its three bytes stand before
    // the [, the line opens no section, and k stays in A.
    QTest::newRow("section line with a byte order mark inside")
        << QByteArray("[A]\n\xEF\xBB\xBF[S]\nk=v\n") << "S" << "k" << false << "";
    // Neither empty lines nor comments end a section, and ";k=1" must not be taken for k. Asking
    // for "s" and "K" tests the match without case at the same time.
    QTest::newRow("blank and comment lines in the section")
        << QByteArray("[S]\r\n\r\n  \t\r\n;k=1\r\n  k = 2\r\n") << "s" << "K" << true << "2";
    QTest::newRow("300 characters kept whole here")
        << (QByteArray("[S]\nk=") + QByteArray(300, 'x') + "\n") << "S" << "k" << true << QString(300, u'x');
}
// clang-format on

void TestIniFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    MemIniFile ini;
    ini.setContent(file);
    QString got;
    // The return value tells a missing key from an empty one: the row "empty value" has found true
    // with "", the row "missing key" has found false.
    QCOMPARE(ini.read(section, key, &got), found);
    if (found)
        QCOMPARE(got, value);
    // Reading must leave the content as it was, also for files with odd line ends or loose text.
    QCOMPARE(ini.content(), file);
    // A single read from the bytes finds the same.
    QString one;
    // readOne gets the bytes themselves and no store, so each row holds both ways of reading to
    // one result.
    QCOMPARE(MemIniFile::readOne(file, section, key, &one), found);
    QCOMPARE(one, found ? value : QString());
}

// clang-format off
void TestIniFile::writeChangesOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // One file with the awkward things together: text before the first section, blanks round a key
    // and behind its value, one LF among CR LF ends, and a last line without a line end.
    const QByteArray messy("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    // The blanks in front of the key and round the = stay. The two behind "old" go with the old
    // value, so the line ends right after "new".
    QTest::newRow("in place, spacing kept")
        << messy << "a" << "Key" << "new"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  new\r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    // The key takes the spelling of the write, while the section line stays [A] though the write
    // said "a".
    QTest::newRow("in place, the writer's spelling")
        << messy << "a" << "KEY" << "new"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  KEY  =  new\r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    // The last key line of A is "other=1", so the new line goes right behind it. That line ends in
    // LF, but the new one gets CR LF because the file's line ends are mixed.
    QTest::newRow("new key after the last key line")
        << messy << "A" << "added" << "v"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\nadded=v\r\n[B]\r\nx=y");
    // "x=y" has no line end, so it is given one first; otherwise the file would hold "x=yz=1" on
    // one line.
    QTest::newRow("new key in the last section without a final line end")
        << messy << "B" << "z" << "1"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\n[B]\r\nx=y\r\nz=1\r\n");
    QTest::newRow("new section at the end")
        << messy << "C" << "k" << "v"
        << (messy + "\r\n[C]\r\nk=v\r\n");
    // With no key line to follow, the new key goes straight after the section line and before the
    // comment.
    QTest::newRow("key in a section with only comments")
        << QByteArray("[A]\n;c\n") << "A" << "k" << "v" << QByteArray("[A]\nk=v\n;c\n");
    // A read takes the first k, so the write has to change that one; a change to the second would
    // not be read back.
    QTest::newRow("first duplicate key is written")
        << QByteArray("[A]\nk=1\nk=2\n") << "A" << "k" << "3" << QByteArray("[A]\nk=3\nk=2\n");
    // The same holds for sections: j goes into the first [A], behind its last key, because a read
    // does not look into the second.
    QTest::newRow("first duplicate section is written")
        << QByteArray("[A]\nk=1\n[A]\nk=2\n") << "a" << "j" << "3" << QByteArray("[A]\nk=1\nj=3\n[A]\nk=2\n");
    QTest::newRow("code page value")
        << QByteArray("[A]\nk=1\n") << "A" << "k" << QString::fromUtf8("Sykelønn €") << QByteArray("[A]\nk=Sykel\xF8nn \x80\n");
    // An empty file has no line ends to copy, so CR LF is used.
    QTest::newRow("empty file") << QByteArray() << "STANDARD" << "k" << "v" << QByteArray("[STANDARD]\r\nk=v\r\n");
    // Writing an empty value leaves the line "k=", which still reads as found. Taking the key away
    // is the work of remove.
    QTest::newRow("empty value keeps the key")
        << QByteArray("[A]\nk=1\n") << "A" << "k" << "" << QByteArray("[A]\nk=\n");
    // New lines take the line end all of the file's lines have; CR LF in a
    // file whose lines end in more than one way.
    QTest::newRow("LF only: a new section") << QByteArray("[A]\nk=1\n") << "B" << "j" << "2"
                                           << QByteArray("[A]\nk=1\n[B]\nj=2\n");
    QTest::newRow("LF only, no line end at the end") << QByteArray("[A]\nk=1\n[B]\nx=y") << "B" << "z" << "1"
                                                    << QByteArray("[A]\nk=1\n[B]\nx=y\nz=1\n");
    QTest::newRow("CR only") << QByteArray("[A]\rk=1\r") << "A" << "j" << "2" << QByteArray("[A]\rk=1\rj=2\r");
    QTest::newRow("CR LF only") << QByteArray("[A]\r\nk=1\r\n") << "A" << "j" << "2"
                                << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
    // One LF and one CR LF are enough to count as mixed, so the new line gets CR LF.
    QTest::newRow("mixed: CR LF") << QByteArray("[A]\nk=1\r\n") << "A" << "j" << "2"
                                  << QByteArray("[A]\nk=1\r\nj=2\r\n");
    QTest::newRow("one line without a line end: CR LF") << QByteArray("[A]") << "A" << "j" << "2"
                                                         << QByteArray("[A]\r\nj=2\r\n");
}
// clang-format on

void TestIniFile::writeChangesOnlyItsLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    MemIniFile ini;
    ini.setContent(file);
    ini.write(section, key, value);
    QCOMPARE(ini.content(), expected);
    // The store must answer with the new value at once, without being saved or parsed again.
    QCOMPARE(ini.readString(section, key), value);

    // What was written reads back the same from the written bytes.
    MemIniFile again;
    again.setContent(ini.content());
    QCOMPARE(again.readString(section, key), value);
}

// A load followed by a save, with no write between them, must not tidy anything in the file.
void TestIniFile::untouchedFileComesBackByteForByte()
{
    testsupport::Fixture fx;
    // Holds what a rewrite could easily disturb: a byte order mark, loose text, all three line
    // ends, a line with an empty name, a key and a section given twice, and bytes the code page
    // leaves undefined.
    QByteArray bytes("\xEF\xBB\xBFjunk\r\n[S]\r\n;c\n\n  a = 1 \r\na=2\r[T]\n=novalue\n[S]\nb=\x81\x9D\xFF\r\n");
    const QString path = fx.path("f.ini");
    fx.writeFile(path, bytes);
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.save(path);
    QCOMPARE(fx.readFile(path), bytes);
}

// An edit in the middle of a file of 80,000 key lines changes that line only, and keys far behind
// it are still found.
void TestIniFile::bigFileEditKeepsTheRest()
{
    testsupport::Fixture fx;
    QByteArray bytes;
    for (int s = 0; s < 400; ++s) {
        bytes += "[Sect" + QByteArray::number(s) + "]\r\n; comment\r\n\r\n";
        for (int k = 0; k < 200; ++k)
            bytes += "Key" + QByteArray::number(k) + " = verdi \xE6\xF8\xE5 " + QByteArray::number(s * k) + "\r\n";
    }
    QVERIFY(bytes.size() > 2'000'000);
    MemIniFile ini;
    ini.setContent(bytes);
    ini.write(QStringLiteral("SECT150"), QStringLiteral("key7"), QStringLiteral("ny"));
    QByteArray expected = bytes;
    // The section line alone would do as an anchor, but the text is taken on to Key0 so that the
    // search below starts where this section's keys begin.
    const QByteArray oldLine = "[Sect150]\r\n; comment\r\n\r\nKey0";
    const qsizetype at = expected.indexOf(oldLine);
    // The blank and = in the pattern keep Key70 and the like from matching. The first hit after
    // the anchor is Key7 of Sect150, whose line is "Key7 = verdi æøå 1050", from 150 * 7.
    const qsizetype lineAt = expected.indexOf("Key7 = ", at);
    const qsizetype lineEnd = expected.indexOf("\r\n", lineAt);
    expected.replace(lineAt, lineEnd - lineAt, "key7 = ny");
    QCOMPARE(ini.content(), expected);
    // Sect199 lies behind the edited line. That line went from 21 bytes to 9, so all after it
    // moved up by 12, and a position remembered from before the write would miss. The value is 199
    // * 199.
    QCOMPARE(ini.readString(QStringLiteral("Sect199"), QStringLiteral("Key199")), QString::fromUtf8("verdi æøå 39601"));
}

void TestIniFile::namesMatchWithoutCaseForAllLetters()
{
    MemIniFile ini;
    // The literal is cut after \xE5 because the b that follows is a hex digit and would be read as
    // part of the escape.
    ini.setContent(QByteArray("[Bl\xE5"
                              "b\xE6r]\nSykel\xF8nnskonto=9\n[standard]\nlogtofile=1\n"));
    QCOMPARE(ini.readString(QString::fromUtf8("BLÅBÆR"), QString::fromUtf8("SYKELØNNSKONTO")), QStringLiteral("9"));
    QCOMPARE(ini.readString(QStringLiteral("STANDARD"), QStringLiteral("LogToFile")), QStringLiteral("1"));
    ini.write(QStringLiteral("Standard"), QStringLiteral("LOGTOFILE"), QStringLiteral("0"));
    QVERIFY(ini.content().endsWith("[standard]\nLOGTOFILE=0\n"));
    // Names are listed in the file's order and in the file's spelling, whatever spelling the reads
    // and the write used.
    QCOMPARE(ini.sectionNames(), QStringList({QString::fromUtf8("Blåbær"), QStringLiteral("standard")}));
}

// clang-format off
void TestIniFile::namesMatchAcrossTheCodePage_data()
{
    QTest::addColumn<QByteArray>("inFile");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    // These capitals are asked for by their small letters, which the code page has at 0x9A, 0x9C
    // and 0x9E. The distance is 0x10, not the 0x20 between A and a, so adding a fixed number to a
    // byte would not match them.
    QTest::newRow("S, OE, Z caron (0x8A 0x8C 0x8E)") << QByteArray("\x8A\x8C\x8E") << QString::fromUtf8("šœž") << true;
    // The capital is byte 0x9F and the small letter 0xFF, in Unicode U+0178 and U+00FF. This pair
    // needs a real case table; the next row asks for it the other way round.
    QTest::newRow("Y diaeresis 0x9F, asked small") << QByteArray("\x9F") << QString::fromUtf8("ÿ") << true;
    QTest::newRow("y diaeresis 0xFF, asked capital") << QByteArray("\xFF") << QString::fromUtf8("Ÿ") << true;
    QTest::newRow("AE O-slash A-ring") << QByteArray("\xC6\xD8\xC5") << QString::fromUtf8("æøå") << true;
    QTest::newRow("euro sign") << QByteArray("pris\x80") << QString::fromUtf8("PRIS€") << true;
    // The micro sign and the capital mu share one small letter in Unicode's case folding. The
    // capital mu has no byte in the code page, so the asked name cannot be encoded first and
    // compared as bytes.
    QTest::newRow("micro sign, asked as capital mu") << QByteArray("\xB5") << QString::fromUtf8("Μ") << true;
    // The Kelvin sign folds to k and likewise has no byte of its own.
    QTest::newRow("K, asked as the Kelvin sign") << QByteArray("K") << QString::fromUtf16(u"\u212A") << true;
    // Names are matched character by character: ß does not become two letters, so six characters
    // never equal the seven of STRASSE. The literal is cut because e is a hex digit.
    QTest::newRow("sharp s is not SS") << QByteArray("stra\xDF" "e") << QStringLiteral("STRASSE") << false;
    QTest::newRow("i is not dotted capital I") << QByteArray("i") << QString::fromUtf16(u"\u0130") << false;
    QTest::newRow("undefined 0x81 is U+0081 only") << QByteArray("\x81") << QString::fromUtf16(u"\u0081") << true;
    // A name that is only the beginning of the asked one is no match.
    QTest::newRow("different length") << QByteArray("ab") << QStringLiteral("abc") << false;
}
// clang-format on

void TestIniFile::namesMatchAcrossTheCodePage()
{
    QFETCH(QByteArray, inFile);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    MemIniFile ini;
    // The same bytes name the section and the key, so each row tests both matches.
    ini.setContent("[" + inFile + "]\r\n" + inFile + "=1\r\n");
    QCOMPARE(ini.hasSection(asked), found);
    QCOMPARE(ini.readString(asked, asked), found ? QStringLiteral("1") : QString());
    // A write finds the same key and changes its line; the name takes the
    // writer's spelling when the file can hold it, the section line stays.
    if (found) {
        ini.write(asked, asked, QStringLiteral("2"));
        // For ÿ asked against byte 0x9F the name can be encoded, so the key line now starts with
        // 0xFF. For the Kelvin sign it cannot, and the K in the file stays.
        const QByteArray name = platform::cp1252::canEncode(asked) ? platform::cp1252::encode(asked) : inFile;
        QCOMPARE(ini.content(), "[" + inFile + "]\r\n" + name + "=2\r\n");
    }
}

// Written as it stands, this value would leave a section line [X] and a key b in the file.
void TestIniFile::lineBreaksInValuesStayOnOneLine()
{
    MemIniFile ini;
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[X]\nb=c"));
    MemIniFile again;
    again.setContent(ini.content());
    QCOMPARE(again.sectionNames(), QStringList{QStringLiteral("S")});
    // Each CR and each LF becomes one blank, so CR LF gives two and the lone LF gives one.
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("a  [X] b=c"));
}

// Found by fuzzing: a new key or section whose name would read back as another
// name was written all the same. A key named "[x" opened a section of its own
// and took the keys added after it; "a=b" came back as key "a".
// clang-format off
void TestIniFile::namesTheFileCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("key with =") << "S" << "a=b" << true;
    QTest::newRow("key opening a section") << "S" << "[x" << true;
    // Written out, ";x=v" would be a comment and the value would never be found again.
    QTest::newRow("key that is a comment") << "S" << ";x" << true;
    // Blanks round a name are trimmed on reading, so " k2" would come back as "k2". The tab in the
    // next row goes the same way.
    QTest::newRow("key with a blank in front") << "S" << " k2" << true;
    QTest::newRow("key with a tab behind") << "S" << "k2\t" << true;
    QTest::newRow("key with a line break") << "S" << "a\nb" << true;
    QTest::newRow("key outside code page 1252") << "S" << QString::fromUtf8("nøkkel中") << true;
    // The name ends at the first ], so "[a]b]" would read back as section "a".
    QTest::newRow("section with ]") << "a]b" << "k" << true;
    QTest::newRow("section with a blank behind") << "T " << "k" << true;
    QTest::newRow("section with a line break") << "T\r" << "k" << true;
    // A bracket opens a section only at the front of a line, so "a[1]" reads back as it is.
    QTest::newRow("brackets inside a key") << "S" << "a[1]" << false;
    QTest::newRow("hash in front of a key") << "S" << "#k" << false;
    QTest::newRow("blank inside a key") << "S" << QString::fromUtf8("ny nøkkel") << false;
    // "=v" reads back as a key with an empty name, so nothing is lost by allowing it.
    QTest::newRow("empty key") << "S" << "" << false;
    // The line is "[[T]". Only the first [ is the opening one, and the name up to the ] is "[T"
    // again.
    QTest::newRow("section starting with [") << "[T" << "k" << false;
    QTest::newRow("section with =") << "a=b" << "k" << false;
    // An existing key is found as a read finds it, whatever the name's characters.
    QTest::newRow("existing key by the Kelvin sign") << "S" << QString::fromUtf16(u"\u212A") << false;
}
// clang-format on

void TestIniFile::namesTheFileCannotHoldAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, refused);
    const QByteArray file("[S]\r\nk=1\r\n; slutt\r\n");
    MemIniFile ini;
    ini.setContent(file);
    if (refused) {
        // A refused write throws before it changes anything: the content must still be the same
        // bytes.
        QVERIFY_THROWS_EXCEPTION(platform::Error, ini.write(section, key, QStringLiteral("v")));
        QCOMPARE(ini.content(), file);
    } else {
        ini.write(section, key, QStringLiteral("v"));
    }
    // Written after both kinds of row, so that a bad name which opened a section of its own would
    // take this key with it and be found out below.
    ini.write(QStringLiteral("S"), QStringLiteral("later"), QStringLiteral("2"));

    MemIniFile again;
    again.setContent(ini.content());
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("later")), QStringLiteral("2"));
    if (!refused)
        QCOMPARE(again.readString(section, key), QStringLiteral("v"));
    else
        QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    // The store and a fresh parse of its bytes must agree on the sections; a name that reads back
    // differently would show here.
    QCOMPARE(again.sectionNames(), ini.sectionNames());
}

void TestIniFile::valueWithBlanksDoesNotGrow()
{
    // A blank time field is stored as "  :  ". Written again and again, and
    // then replaced by a time, the line stays what was written; a "key = value"
    // line keeps its spacing for a value without blanks of its own.
    MemIniFile ini;
    ini.setContent("[A]\r\nt=  :  \r\nk =  1\r\n");
    // If the blanks after the = were kept as spacing and the value's own two put behind them, each
    // round would add two blanks. Three rounds make such growth plain.
    for (int i = 0; i < 3; ++i)
        ini.write(u"A", u"t", u"  :  ");
    ini.write(u"A", u"k", u"2");
    QCOMPARE(ini.content(), QByteArray("[A]\r\nt=  :  \r\nk =  2\r\n"));
    ini.write(u"A", u"t", u"08:00");
    ini.write(u"A", u"k", u" 3");
    // The blanks after "t=" were part of the old value and go with it. For k the value brings its
    // own blank, which replaces the two after the =, while the blank in front of the = stays.
    QCOMPARE(ini.content(), QByteArray("[A]\r\nt=08:00\r\nk = 3\r\n"));
}

void TestIniFile::loadMissingAndUnreadable()
{
    testsupport::Fixture fx;
    MemIniFile ini;
    // Filled first, so that the check below shows that loading a missing file empties the store
    // and does not leave the old content in it.
    ini.setContent("[S]\nk=v\n");
    QCOMPARE(ini.load(fx.path("missing.ini")), MemIniFile::LoadResult::Missing);
    QVERIFY(!ini.hasSection(QStringLiteral("S")));

    // A folder under the file's name exists but cannot be read as a file. That must be told apart
    // from a missing file, and with a reason.
    QDir().mkpath(fx.path("adir.ini"));
    QString reason;
    QCOMPARE(ini.load(fx.path("adir.ini"), &reason), MemIniFile::LoadResult::Unreadable);
    QVERIFY(!reason.isEmpty());
}

// ---- The file shared with other writers ----

// clang-format off
void TestIniFile::anotherWriterBetweenLoadAndSave_data()
{
    QTest::addColumn<QByteArray>("other");      // what the other program writes
    QTest::addColumn<bool>("inPlace");          // over the old file, else a new file renamed
    QTest::addColumn<QByteArray>("expected");   // the file after this program's save
    // In place, with the file's time stamp put back afterwards to what it was
    // at the load (a program that keeps time stamps, cp -p, rsync -t, tar):
    // the time set this long before the load; 0 leaves the times alone.
    QTest::addColumn<qint64>("timeAgeMs");
    // Has to be the same bytes as the file the test writes before its load, since the rows build
    // the other program's version from it.
    const QByteArray base("[STANDARD]\r\nFirma_Navn=Gammel\r\n; kommentar\r\n[ANNET]\r\nTeller=1\r\n");
    // This program changes Firma_Navn and adds [NY]; it writes Teller with
    // the value it loaded, which is no change.
    QTest::newRow("replaced: a key changed and keys and lines added")
        << QByteArray("[STANDARD]\r\nFirma_Navn=Gammel\r\n;  en annen kommentar\r\n[ANNET]\r\nTeller=2\r\nNyNokkel=x\r\n")
        << false
        << QByteArray("[STANDARD]\r\nFirma_Navn=Ny\r\n;  en annen kommentar\r\n[ANNET]\r\nTeller=2\r\nNyNokkel=x\r\n"
                      "[NY]\r\nk=1\r\n")
        << qint64(0);
    // Teller=2 has the length of Teller=1, so the other program's file is as long as the loaded
    // one. This is the merge of it: its Teller, with this program's Firma_Navn and [NY].
    const QByteArray sameSize("[STANDARD]\r\nFirma_Navn=Ny\r\n; kommentar\r\n[ANNET]\r\nTeller=2\r\n[NY]\r\nk=1\r\n");
    QTest::newRow("in place, the same size, at once") << QByteArray(base).replace("Teller=1", "Teller=2") << true
                                                     << sameSize << qint64(0);
    // A stamp of a time ahead of the clock is racy: only the content can tell.
    QTest::newRow("in place, the same size, the time put back")
        << QByteArray(base).replace("Teller=1", "Teller=2") << true << sameSize << qint64(-1000);
    // A settled stamp, and the time put back: the size tells.
    QTest::newRow("in place, another size, an old time put back")
        << QByteArray(base).replace("Teller=1", "Teller=22") << true << QByteArray(sameSize).replace("Teller=2", "Teller=22")
        << qint64(10000);
    // Only the value and the key's spelling come from this program. The section's spelling, the
    // blanks round the = and the LF line ends are the other's, and the new [NY] follows those line
    // ends.
    QTest::newRow("both changed the same key: this program's value wins")
        << QByteArray("[standard]\nfirma_navn = Annen\n[ANNET]\nTeller=1\n") << true
        << QByteArray("[standard]\nFirma_Navn = Ny\n[ANNET]\nTeller=1\n[NY]\nk=1\n") << qint64(0);
    // The changed keys are put back into the empty file in the order they were written. Teller is
    // not among them, because writing the loaded value was no change.
    QTest::newRow("emptied") << QByteArray() << true << QByteArray("[STANDARD]\r\nFirma_Navn=Ny\r\n[NY]\r\nk=1\r\n")
                             << qint64(0);
}
// clang-format on

void TestIniFile::anotherWriterBetweenLoadAndSave()
{
    QFETCH(QByteArray, other);
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, timeAgeMs);
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Gammel\r\n; kommentar\r\n[ANNET]\r\nTeller=1\r\n");
    timespec times[2];
    // With age 0 the array is left unset, so its use further down stands under the same condition.
    if (timeAgeMs != 0) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // All in nanoseconds. An age of 10000 ms gives a time ten seconds back; an age of -1000 ms
        // is subtracted as a negative number and gives one second ahead of the clock.
        const qint64 at = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - timeAgeMs * 1000000;
        times[0].tv_sec = times[1].tv_sec = time_t(at / 1000000000);
        times[0].tv_nsec = times[1].tv_nsec = long(at % 1000000000);
        // Set before the load, so that the store remembers this very stamp and the other program
        // can put it back later.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.write(u"STANDARD", u"Firma_Navn", u"Ny");
    ini.write(u"ANNET", u"Teller", u"1");
    ini.write(u"NY", u"k", u"1");
    // The question is about the file, not the store: three writes are waiting, yet nobody else has
    // touched the file.
    QVERIFY(!ini.changedOnDisk(path));

    if (inPlace) {
        // Within the same moment, so that the time stamp may well not tell.
        QFile f(path);
        // ReadWrite opens the file without emptying it, so it remains the same file and is written
        // over from its start. The resize after it cuts off what is left of a longer old content.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(other), other.size());
        QVERIFY(f.resize(other.size()));
        f.close();
        if (timeAgeMs != 0) {
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
            // Makes sure that the stamp really is the one the store remembers; otherwise the row
            // would pass merely because the time differed.
            QCOMPARE(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, ini.stamp().mtimeNs);
        }
    } else {
        // A new file renamed over the old one, the way many programs save. The path then leads to
        // another file than the one loaded.
        fx.writeFile(path + QStringLiteral(".annen"), other);
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".annen")).constData(),
                         QFile::encodeName(path).constData())
                == 0);
    }
    QVERIFY(ini.changedOnDisk(path));
    ini.save(path);
    QCOMPARE(fx.readFile(path), expected);
    // The store holds what it wrote, and knows the file as it now is.
    QCOMPARE(ini.content(), expected);
    QVERIFY(!ini.hasUnsavedChanges());
    QVERIFY(!ini.changedOnDisk(path));
    // The save must leave nothing beside the file, hidden files included.
    QCOMPARE(QDir(fx.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TOVALDIR.INI")});
    // A key this program adds after the merge gets the line end of the file
    // it went into.
    ini.write(u"NY", u"k2", u"2");
    ini.save(path);
    // [NY] is the last section in every row, so the new line comes at the very end. The files that
    // hold CR LF here hold no other line end, which makes this simple test enough.
    QCOMPARE(fx.readFile(path), expected + (expected.contains("\r\n") ? "k2=2\r\n" : "k2=2\n"));
}

// clang-format off
void TestIniFile::weakWritesGiveWay_data()
{
    QTest::addColumn<QByteArray>("loaded");     // the file when this program loads it
    QTest::addColumn<QStringList>("writes");    // "S key=value" strong, "W key=value" weak, in STANDARD
    QTest::addColumn<QByteArray>("other");      // what another program writes then; null: nothing
    QTest::addColumn<QByteArray>("expected");   // the file after this program's save
    const QByteArray a1("[STANDARD]\r\nA=1\r\n");
    // Without another writer, strength makes no difference, also for B, which is added with an
    // empty value.
    QTest::newRow("no other writer: weak writes go in as strong ones")
        << a1 << QStringList{"W A=2", "W B="} << QByteArray() << QByteArray("[STANDARD]\r\nA=2\r\nB=\r\n");
    // A was 1 at the load and is now 3, so the weak write gives way. Compare the next row, where
    // the file did change but A is still 1.
    QTest::newRow("the other program changed the key: its value stays")
        << a1 << QStringList{"W A=2"} << QByteArray("[STANDARD]\r\nA=3\r\n") << QByteArray("[STANDARD]\r\nA=3\r\n");
    QTest::newRow("the other program changed another key: the weak write goes in")
        << QByteArray("[STANDARD]\r\nA=1\r\nB=1\r\n") << QStringList{"W A=2"}
        << QByteArray("[STANDARD]\r\nA=1\r\nB=5\r\n") << QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\n");
    QTest::newRow("a key missing at load that the other program adds: its value stays")
        << QByteArray("[STANDARD]\r\n") << QStringList{"W Avdeling1="}
        << QByteArray("[STANDARD]\r\nAvdeling1=Salg\r\n") << QByteArray("[STANDARD]\r\nAvdeling1=Salg\r\n");
    QTest::newRow("a key still missing after the other's write: added")
        << QByteArray("[STANDARD]\r\n") << QStringList{"W k=v"} << QByteArray("[STANDARD]\r\nX=1\r\n")
        << QByteArray("[STANDARD]\r\nX=1\r\nk=v\r\n");
    // A key that is gone counts as changed too, so the weak write does not bring it back.
    QTest::newRow("the other program removed the key: it stays removed")
        << QByteArray("[STANDARD]\r\nA=1\r\nB=1\r\n") << QStringList{"W A=2"}
        << QByteArray("[STANDARD]\r\nB=1\r\n") << QByteArray("[STANDARD]\r\nB=1\r\n");
    // The value is compared, not the line: "a = 1" in [standard] still means A is 1, as loaded.
    // The weak write goes in with its own spelling of the key, and the blanks stay.
    QTest::newRow("the same value in the other's spelling: the weak write goes in")
        << a1 << QStringList{"W A=2"} << QByteArray("[standard]\na = 1\n") << QByteArray("[standard]\nA = 2\n");
    QTest::newRow("the same bytes written anew: nothing to take in")
        << a1 << QStringList{"W A=2"} << a1 << QByteArray("[STANDARD]\r\nA=2\r\n");
    QTest::newRow("a strong write wins") << a1 << QStringList{"S A=2"} << QByteArray("[STANDARD]\r\nA=3\r\n")
                                         << QByteArray("[STANDARD]\r\nA=2\r\n");
    QTest::newRow("weak, then strong: strong") << a1 << QStringList{"W A=2", "S A=4"}
                                               << QByteArray("[STANDARD]\r\nA=3\r\n") << QByteArray("[STANDARD]\r\nA=4\r\n");
    // The last value wins, but a key once written strongly stays strong, so 5 goes in over the
    // other program's 3.
    QTest::newRow("strong, then weak: still strong") << a1 << QStringList{"S A=2", "W A=5"}
                                                     << QByteArray("[STANDARD]\r\nA=3\r\n")
                                                     << QByteArray("[STANDARD]\r\nA=5\r\n");
    // The second write brings back the loaded value and the third changes it again. What counts at
    // the save is that the file still says 1, as at the load, not what the store held in between.
    QTest::newRow("weak twice: the value loaded decides") << a1 << QStringList{"W A=2", "W A=1", "W A=6"}
                                                          << QByteArray("[STANDARD]\r\nA=1\r\nC=1\r\n")
                                                          << QByteArray("[STANDARD]\r\nA=6\r\nC=1\r\n");
}
// clang-format on

void TestIniFile::weakWritesGiveWay()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, expected);
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, loaded);
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    for (const QString& w : writes) {
        // From "W A=2", mid(2) drops the letter and the blank, and the part before the = is "A".
        // For "W B=" the value becomes empty.
        const QString key = w.mid(2).section(u'=', 0, 0);
        const QString value = w.section(u'=', 1);
        ini.write(u"STANDARD", key, value,
                  w.startsWith(u'W') ? MemIniFile::Strength::Weak : MemIniFile::Strength::Strong);
    }
    // A null array means that no other program writes. An empty one that is not null would be a
    // real write of an empty file.
    if (!other.isNull()) {
        fx.writeFile(path + QStringLiteral(".annen"), other);
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".annen")).constData(),
                         QFile::encodeName(path).constData())
                == 0);
    }
    ini.save(path);
    QCOMPARE(fx.readFile(path), expected);
    QCOMPARE(ini.content(), expected);
    // The same bytes in a new file do not count as other content.
    QCOMPARE(ini.tookInOtherContent(), !other.isNull() && other != loaded);
}

// A reload takes in what another program wrote, with this run's unsaved
// changes put into it, and writes nothing.
void TestIniFile::reloadTakesInAnotherProgramsWrite()
{
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nA=1\r\nB=1\r\n");
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    // Nothing has happened to the file since the load, so there is nothing to take in.
    QVERIFY(!ini.reload(path));
    ini.write(u"STANDARD", u"A", u"2");
    // B will be 5 in the other program's file, so this weak write gives way. D, written next, is
    // missing both at the load and there, so it goes in.
    ini.write(u"STANDARD", u"B", u"7", MemIniFile::Strength::Weak);
    ini.write(u"STANDARD", u"D", u"8", MemIniFile::Strength::Weak);
    const QByteArray other("[STANDARD]\r\nA=1\r\nB=5\r\nC=1\r\n");
    fx.writeFile(path, other);
    QVERIFY(ini.reload(path));
    QCOMPARE(ini.content(), QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\nC=1\r\nD=8\r\n"));
    QCOMPARE(fx.readFile(path), other);
    // A and D are in the store but not in the file, so they still wait for a save. The file itself
    // is now known, which is why changedOnDisk says no.
    QVERIFY(ini.hasUnsavedChanges());
    QVERIFY(!ini.changedOnDisk(path));
    QVERIFY(!ini.reload(path));
    // The same bytes written anew bring nothing new.
    fx.writeFile(path, other);
    QVERIFY(!ini.reload(path));
    QVERIFY(!ini.changedOnDisk(path));
    // The other program writes once more: the strong change and the weak one
    // that went in are still this run's.
    fx.writeFile(path, "[STANDARD]\r\nA=1\r\nB=5\r\nC=2\r\n");
    ini.save(path);
    // The third content has A=1 and no D. The save puts both changes in again and takes over C=2.
    QCOMPARE(fx.readFile(path), QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\nC=2\r\nD=8\r\n"));
    // Gone: the store stays as it is.
    QVERIFY(QFile::remove(path));
    // A load would have emptied the store here; a reload keeps it.
    QVERIFY(!ini.reload(path));
    QCOMPARE(ini.content(), QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\nC=2\r\nD=8\r\n"));
}

// An editor's UTF-8 mark before the first section hides nothing, and stays.
void TestIniFile::byteOrderMark()
{
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "\xEF\xBB\xBF[STANDARD]\r\nFirma_Navn=Dravelund\r\n[FOLDERS]\r\n");
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    QCOMPARE(ini.readString(u"STANDARD", u"Firma_Navn"), QStringLiteral("Dravelund"));
    QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("STANDARD"), QStringLiteral("FOLDERS")}));
    ini.write(u"STANDARD", u"Firma_Telefon", u"12345678");
    ini.save(path);
    QCOMPARE(fx.readFile(path),
             QByteArray("\xEF\xBB\xBF[STANDARD]\r\nFirma_Navn=Dravelund\r\nFirma_Telefon=12345678\r\n[FOLDERS]\r\n"));
    // A mark anywhere else is text; half a mark is text too.
    ini.setContent("\xEF\xBB[S]\r\nk=1\r\n");
    // Two bytes of the mark stand before the [ and are text, so the line opens no section.
    QVERIFY(!ini.hasSection(u"S"));
}

// This run's removals and writes, in their order, put into what another
// program wrote since the load (it changed C=1 to C=2).
void TestIniFile::removalsGoIntoAnotherProgramsContent_data()
{
    QTest::addColumn<QStringList>("steps"); // "-S.k" removes a key, "-S" a section, "S.k=v" writes
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("a key") << QStringList{"-A.a"} << QByteArray("[A]\r\nC=2\r\n[B]\r\nb=1\r\n");
    // The line of a is changed where it stands, before C. Doing the two steps one by one on the
    // other program's content would have put a=3 behind C=2.
    QTest::newRow("a key, written again")
        << QStringList{"-A.a", "A.a=3"} << QByteArray("[A]\r\na=3\r\nC=2\r\n[B]\r\nb=1\r\n");
    // The removal names the section and key in the other case and must still cancel the write.
    QTest::newRow("a key, written, removed")
        << QStringList{"A.a=3", "-a.A"} << QByteArray("[A]\r\nC=2\r\n[B]\r\nb=1\r\n");
    QTest::newRow("a section") << QStringList{"-b"} << QByteArray("[A]\r\na=1\r\nC=2\r\n");
    QTest::newRow("a section, written before") << QStringList{"B.x=1", "-B"} << QByteArray("[A]\r\na=1\r\nC=2\r\n");
    // The removal takes both b and the earlier x, and the later write starts a new [B] that holds
    // x=2 alone.
    QTest::newRow("a section, written after")
        << QStringList{"B.x=1", "-B", "B.x=2"} << QByteArray("[A]\r\na=1\r\nC=2\r\n[B]\r\nx=2\r\n");
}

void TestIniFile::removalsGoIntoAnotherProgramsContent()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, expected);
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[A]\r\na=1\r\nC=1\r\n[B]\r\nb=1\r\n");
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    for (const QString& step : steps) {
        // "-a.A" gives section "a" and key "A"; "-b" has no dot, so its key is empty and the whole
        // section is removed. A step without the minus also has its value cut off at the =.
        const QString name = step.startsWith(u'-') ? step.mid(1).section(u'=', 0, 0) : step.section(u'=', 0, 0);
        const QString section = name.section(u'.', 0, 0);
        const QString key = name.section(u'.', 1);
        if (!step.startsWith(u'-'))
            ini.write(section, key, step.section(u'=', 1));
        else if (key.isEmpty())
            QVERIFY(ini.removeSection(section));
        else
            QVERIFY(ini.remove(section, key));
    }
    // Differs from the loaded file only in C, which is enough to make the save merge and not just
    // write the store's content.
    fx.writeFile(path + ".annen", "[A]\r\na=1\r\nC=2\r\n[B]\r\nb=1\r\n");
    QVERIFY(::rename(QFile::encodeName(path + ".annen").constData(), QFile::encodeName(path).constData()) == 0);
    ini.save(path);
    QCOMPARE(fx.readFile(path), expected);
    QVERIFY(!ini.hasUnsavedChanges());
}

// A key this run removes that was not there at the load, but another program
// has written since: the save removes it from that program's content too.
void TestIniFile::removalOfAKeyAnotherProgramAdded()
{
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[A]\r\na=1\r\n");
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    // Returns false, as the store has no such key, but the removal has to be remembered all the
    // same for the save below.
    QVERIFY(!ini.remove(u"A", u"n"));
    fx.writeFile(path + ".annen", "[A]\r\na=1\r\nn=9\r\n");
    QVERIFY(::rename(QFile::encodeName(path + ".annen").constData(), QFile::encodeName(path).constData()) == 0);
    ini.save(path);
    QCOMPARE(fx.readFile(path), QByteArray("[A]\r\na=1\r\n"));
}

// A file read in pieces of 64 KB: lines of every kind of line end, also across
// the pieces' borders, read as a load reads them.
void TestIniFile::readOneFromAFileInPieces()
{
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    QByteArray file("\xEF\xBB\xBF[S0]\r\n");
    // Has to be the size of the pieces readOne reads in, or the keys collected as crossing a
    // border would be the wrong ones.
    constexpr qsizetype kPiece = 64 * 1024;
    QList<QPair<QString, QString>> across; // the keys whose lines cross a border
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int s = 0; s < 80; ++s) {
        if (s > 0)
            file += "[S" + QByteArray::number(s) + "]" + ends[s % 3];
        for (int k = 0; k < 100; ++k) {
            const qsizetype start = file.size();
            // The values hold 0 to 54 letters and the line ends take turns, so the borders fall at
            // different places in the lines.
            file += "  k" + QByteArray::number(k) + " = " + QByteArray(k % 7 * 9, 'v') + QByteArray::number(s)
                + ends[(s + k) % 3];
            // Compares the piece of the line's first byte with that of its last, line end
            // included. A line from byte 65530 to byte 65545 starts in piece 0 and ends in piece
            // 1. A CR LF split by the border counts as well.
            if (start / kPiece != (file.size() - 1) / kPiece)
                across.append(qMakePair(QStringLiteral("S%1").arg(s), QStringLiteral("k%1").arg(k)));
        }
    }
    // [s7] is S7 once more, so k1 must still come from the first one.
    file += "[s7]\nk1=duplikat\n[Slutt]\nsiste=1"; // no line end at the end
    // Guards the test itself: with a smaller file there would be hardly any borders to cross.
    QVERIFY(across.size() >= 4);
    fx.writeFile(path, file);
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    QStringList sections = ini.sectionNames();
    sections.append(QStringLiteral("mangler"));
    int checked = 0;
    int n = 0;
    for (const QString& section : sections) {
        // k100 is in no section, so each one also gets a read that finds nothing, and so does the
        // section "mangler".
        for (const QString& key : ini.keyNames(section) + QStringList{QStringLiteral("k100")}) {
            // Some keys of every section (each read goes through the file
            // from its start), and its last ones.
            if (++n % 7 != 0 && key != QLatin1String("k99") && key != QLatin1String("k100")
                && !across.contains(qMakePair(section, key)))
                continue;
            QString expected;
            // The loaded store gives the expected answer, and readOne has to match it.
            const bool there = ini.read(section, key, &expected);
            QString value;
            bool found = false;
            // Asking with small letters shows that the read in pieces ignores case in section
            // names too.
            QCOMPARE(MemIniFile::readOne(path, section.toLower(), key, &value, &found), platform::ReadStatus::Read);
            QCOMPARE(found, there);
            QCOMPARE(value, expected);
            ++checked;
        }
    }
    // 80 sections with 101 names each make 8,080 pairs, and a seventh of those is about 1,150. The
    // check fails if the filter above ever skips nearly everything.
    QVERIFY(checked > 1000);
    QString value;
    // Starts as true, so that the check below proves readOne sets it to false for a missing file.
    bool found = true;
    QCOMPARE(MemIniFile::readOne(fx.path("mangler.ini"), u"S", u"k", &value, &found), platform::ReadStatus::Missing);
    QVERIFY(!found);
}

// Makes a main with a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

// The code page table, the in-memory settings file, the native paths and the
// registry reader.

#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/gui/guard.h"
#include "platform/core/filewatch.h"
#include "platform/core/folderwalk.h"
#include "platform/core/inifile.h"
#include "platform/core/keepcopy.h"
#include "platform/core/paths.h"
#include "platform/core/program.h"
#include "platform/core/reasons.h"
#include "platform/core/sharedfile.h"
#include "platform/core/registry.h"
#include "platform/core/textfiles.h"
#include "platform/gui/ui.h"
#include "support/fixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTest>
#include <QThread>

#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <random>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <ctime>
#include <fcntl.h>

using platform::MemIniFile;

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void everyByteSurvivesDecodeAndEncode();
    void codePageCharacters_data();
    void codePageCharacters();
    void unencodableCharacters();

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
    void saveIsAtomicWhenTheFolderIsGone();
    void saveRefusesAReadOnlyFile();
    void saveKeepsPermissions();
    void saveIntoFullFileSystem_data();
    void saveIntoFullFileSystem();
    void anotherWriterBetweenLoadAndSave_data();
    void anotherWriterBetweenLoadAndSave();
    void weakWritesGiveWay_data();
    void weakWritesGiveWay();
    void reloadTakesInAnotherProgramsWrite();
    void copyKeptBeside_data();
    void copyKeptBeside();
    void fileWatchSignalsOnceABurst();
    void racyStampsFollowTheTimeStamps_data();
    void racyStampsFollowTheTimeStamps();
    void twoCopiesSaveAtOnce();
    void byteOrderMark();
    void specialFilesAreNeitherReadNorReplaced_data();
    void specialFilesAreNeitherReadNorReplaced();
    void saveSurvivesSigkill_data();
    void saveSurvivesSigkill();

    void textFileBytes_data();
    void textFileBytes();
    void textFileReadFailures();
    void textFileWriteFailuresLeaveTheOldFile_data();
    void textFileWriteFailuresLeaveTheOldFile();
    void textFileIntoFullFileSystem_data();
    void textFileIntoFullFileSystem();

    void reasonsAreNorwegian_data();
    void reasonsAreNorwegian();
    void guardShowsTheErrorText();
    void pathHelpers();
    void systemTrees_data();
    void systemTrees();
    void userDataFolder_data();
    void userDataFolder();
    void openedFolderIsTheOneResolved_data();
    void openedFolderIsTheOneResolved();
    void walkStaysInATreeThatChanges_data();
    void walkStaysInATreeThatChanges();
    void walkHoldsFewFoldersOpen();

    void memRegistry();
    void closedKeyReadsNothing();
    void resolverDomain_data();
    void resolverDomain();
    void systemRegistryAnswersFromTheMachine();
};

void TestPlatform::everyByteSurvivesDecodeAndEncode()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = platform::cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    QVERIFY(platform::cp1252::canEncode(text));
    QCOMPARE(platform::cp1252::encode(text), all);
}

void TestPlatform::codePageCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("undefined 81") << 0x81 << 0x0081;
    QTest::newRow("undefined 8D") << 0x8D << 0x008D;
    QTest::newRow("undefined 8F") << 0x8F << 0x008F;
    QTest::newRow("undefined 90") << 0x90 << 0x0090;
    QTest::newRow("undefined 9D") << 0x9D << 0x009D;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("left quote") << 0x91 << 0x2018;
    QTest::newRow("en dash") << 0x96 << 0x2013;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("nbsp") << 0xA0 << 0x00A0;
    QTest::newRow("ae") << 0xE6 << 0x00E6;
    QTest::newRow("o slash") << 0xF8 << 0x00F8;
    QTest::newRow("A ring") << 0xC5 << 0x00C5;
    QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
}

void TestPlatform::codePageCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(platform::cp1252::toUnicode(static_cast<unsigned char>(byte))), unicode);
    unsigned char back = 0;
    QVERIFY(platform::cp1252::fromUnicode(char32_t(unicode), &back));
    QCOMPARE(int(back), byte);
}

void TestPlatform::unencodableCharacters()
{
    // U+0080 is not the euro sign's character and has no byte; nor has a CJK
    // character or an emoji (one "?" for the whole surrogate pair).
    const QString text = QStringLiteral("a\u0080b\u4E2Dc") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("d");
    QVERIFY(!platform::cp1252::canEncode(text));
    QCOMPARE(platform::cp1252::encode(text), QByteArray("a?b?c?d"));
    QVERIFY(platform::cp1252::canEncode(QStringLiteral("Sykelønn æøå ÆØÅ €")));
    // The same in a text file, with its line ends, and in a value, whose line
    // breaks become blanks (in place and in a new key).
    const QString lines = QStringLiteral("a\u4E2D\n") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\n\nø");
    QCOMPARE(platform::TextToFileBytes(lines), QByteArray("a?\r\n?\r\n\r\n\xF8"));
    MemIniFile ini;
    ini.setContent("[A]\nk = 1\n");
    ini.write(u"A", u"k", lines);
    ini.write(u"A", u"ny", QStringLiteral("x\r\ny"));
    QCOMPARE(ini.content(), QByteArray("[A]\nk = a? ?  \xF8\nny=x  y\n"));
}

void TestPlatform::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[S]\r\nk=v\r\n") << "S" << "k" << true << "v";
    QTest::newRow("spaces around =") << QByteArray("[S]\r\n  k \t=  v w \t\r\n") << "S" << "k" << true << "v w";
    QTest::newRow("value keeps later =") << QByteArray("[S]\nk=a=b\n") << "S" << "k" << true << "a=b";
    QTest::newRow("quotes are part of the value") << QByteArray("[S]\nk=\"q\"\n") << "S" << "k" << true << "\"q\"";
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << "S" << "k" << true << "";
    QTest::newRow("missing key") << QByteArray("[S]\nk=v\n") << "S" << "x" << false << "";
    QTest::newRow("missing section") << QByteArray("[S]\nk=v\n") << "T" << "k" << false << "";
    QTest::newRow("key before any section") << QByteArray("k=v\n[S]\n") << "S" << "k" << false << "";
    QTest::newRow("comment line") << QByteArray("[S]\n  ;k=v\n") << "S" << ";k" << false << "";
    QTest::newRow("semicolon inside a value") << QByteArray("[S]\nk=a;b\n") << "S" << "k" << true << "a;b";
    QTest::newRow("hash is no comment") << QByteArray("[S]\n#k=v\n") << "S" << "#k" << true << "v";
    QTest::newRow("line without =") << QByteArray("[S]\nrubbish\nk=v\n") << "S" << "k" << true << "v";
    QTest::newRow("first duplicate key wins") << QByteArray("[S]\nk=1\nk=2\n") << "S" << "k" << true << "1";
    QTest::newRow("first duplicate section wins")
        << QByteArray("[S]\na=1\n[T]\n[s]\na=2\nb=3\n") << "S" << "b" << false << "";
    QTest::newRow("section name trimmed, to first ]")
        << QByteArray("  [ Navn ]] x\nk=v\n") << "Navn" << "k" << true << "v";
    QTest::newRow("LF only") << QByteArray("[S]\nk=v\nl=w") << "S" << "l" << true << "w";
    QTest::newRow("lone CR") << QByteArray("[S]\rk=v\rl=w\r") << "S" << "l" << true << "w";
    QTest::newRow("mixed line ends") << QByteArray("[S]\r\nk=v\nl=w\rm=x") << "S" << "m" << true << "x";
    QTest::newRow("code page bytes") << QByteArray("[S]\nSykel\xF8nn=\x80 \xE6\xF8\xE5\n") << "S"
                                     << QString::fromUtf8("Sykelønn") << true << QString::fromUtf8("€ æøå");
    QTest::newRow("undefined bytes") << QByteArray("[S]\nk=\x81\x8D\x8F\x90\x9D\n") << "S" << "k" << true
                                     << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("zero-byte file") << QByteArray() << "S" << "k" << false << "";
    QTest::newRow("300 characters kept whole here")
        << (QByteArray("[S]\nk=") + QByteArray(300, 'x') + "\n") << "S" << "k" << true << QString(300, u'x');
}

void TestPlatform::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    MemIniFile ini;
    ini.setContent(file);
    QString got;
    QCOMPARE(ini.read(section, key, &got), found);
    if (found)
        QCOMPARE(got, value);
    QCOMPARE(ini.content(), file);
}

void TestPlatform::writeChangesOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray messy("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    QTest::newRow("in place, spacing kept")
        << messy << "a" << "Key" << "new"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  new\r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    QTest::newRow("in place, the writer's spelling")
        << messy << "a" << "KEY" << "new"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  KEY  =  new\r\n; c\r\n\r\nother=1\n[B]\r\nx=y");
    QTest::newRow("new key after the last key line")
        << messy << "A" << "added" << "v"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\nadded=v\r\n[B]\r\nx=y");
    QTest::newRow("new key in the last section without a final line end")
        << messy << "B" << "z" << "1"
        << QByteArray("; header comment\r\nloose text\r\n[A]\r\n  Key  =  old  \r\n; c\r\n\r\nother=1\n[B]\r\nx=y\r\nz=1\r\n");
    QTest::newRow("new section at the end")
        << messy << "C" << "k" << "v"
        << (messy + "\r\n[C]\r\nk=v\r\n");
    QTest::newRow("key in a section with only comments")
        << QByteArray("[A]\n;c\n") << "A" << "k" << "v" << QByteArray("[A]\nk=v\n;c\n");
    QTest::newRow("first duplicate key is written")
        << QByteArray("[A]\nk=1\nk=2\n") << "A" << "k" << "3" << QByteArray("[A]\nk=3\nk=2\n");
    QTest::newRow("first duplicate section is written")
        << QByteArray("[A]\nk=1\n[A]\nk=2\n") << "a" << "j" << "3" << QByteArray("[A]\nk=1\nj=3\n[A]\nk=2\n");
    QTest::newRow("code page value")
        << QByteArray("[A]\nk=1\n") << "A" << "k" << QString::fromUtf8("Sykelønn €") << QByteArray("[A]\nk=Sykel\xF8nn \x80\n");
    QTest::newRow("empty file") << QByteArray() << "STANDARD" << "k" << "v" << QByteArray("[STANDARD]\r\nk=v\r\n");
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
    QTest::newRow("mixed: CR LF") << QByteArray("[A]\nk=1\r\n") << "A" << "j" << "2"
                                  << QByteArray("[A]\nk=1\r\nj=2\r\n");
    QTest::newRow("one line without a line end: CR LF") << QByteArray("[A]") << "A" << "j" << "2"
                                                         << QByteArray("[A]\r\nj=2\r\n");
}

void TestPlatform::writeChangesOnlyItsLine()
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
    QCOMPARE(ini.readString(section, key), value);

    // What was written reads back the same from the written bytes.
    MemIniFile again;
    again.setContent(ini.content());
    QCOMPARE(again.readString(section, key), value);
}

void TestPlatform::untouchedFileComesBackByteForByte()
{
    testsupport::Fixture fx;
    QByteArray bytes("\xEF\xBB\xBFjunk\r\n[S]\r\n;c\n\n  a = 1 \r\na=2\r[T]\n=novalue\n[S]\nb=\x81\x9D\xFF\r\n");
    const QString path = fx.path("f.ini");
    fx.writeFile(path, bytes);
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.save(path);
    QCOMPARE(fx.readFile(path), bytes);
}

void TestPlatform::bigFileEditKeepsTheRest()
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
    const QByteArray oldLine = "[Sect150]\r\n; comment\r\n\r\nKey0";
    const qsizetype at = expected.indexOf(oldLine);
    const qsizetype lineAt = expected.indexOf("Key7 = ", at);
    const qsizetype lineEnd = expected.indexOf("\r\n", lineAt);
    expected.replace(lineAt, lineEnd - lineAt, "key7 = ny");
    QCOMPARE(ini.content(), expected);
    QCOMPARE(ini.readString(QStringLiteral("Sect199"), QStringLiteral("Key199")),
             QString::fromUtf8("verdi æøå 39601"));
}

void TestPlatform::namesMatchWithoutCaseForAllLetters()
{
    MemIniFile ini;
    ini.setContent(QByteArray("[Bl\xE5" "b\xE6r]\nSykel\xF8nnskonto=9\n[standard]\nlogtofile=1\n"));
    QCOMPARE(ini.readString(QString::fromUtf8("BLÅBÆR"), QString::fromUtf8("SYKELØNNSKONTO")), QStringLiteral("9"));
    QCOMPARE(ini.readString(QStringLiteral("STANDARD"), QStringLiteral("LogToFile")), QStringLiteral("1"));
    ini.write(QStringLiteral("Standard"), QStringLiteral("LOGTOFILE"), QStringLiteral("0"));
    QVERIFY(ini.content().endsWith("[standard]\nLOGTOFILE=0\n"));
    QCOMPARE(ini.sectionNames(), QStringList({QString::fromUtf8("Blåbær"), QStringLiteral("standard")}));
}

void TestPlatform::namesMatchAcrossTheCodePage_data()
{
    QTest::addColumn<QByteArray>("inFile");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QTest::newRow("S, OE, Z caron (0x8A 0x8C 0x8E)") << QByteArray("\x8A\x8C\x8E") << QString::fromUtf8("šœž") << true;
    QTest::newRow("Y diaeresis 0x9F, asked small") << QByteArray("\x9F") << QString::fromUtf8("ÿ") << true;
    QTest::newRow("y diaeresis 0xFF, asked capital") << QByteArray("\xFF") << QString::fromUtf8("Ÿ") << true;
    QTest::newRow("AE O-slash A-ring") << QByteArray("\xC6\xD8\xC5") << QString::fromUtf8("æøå") << true;
    QTest::newRow("euro sign") << QByteArray("pris\x80") << QString::fromUtf8("PRIS€") << true;
    QTest::newRow("micro sign, asked as capital mu") << QByteArray("\xB5") << QString::fromUtf8("Μ") << true;
    QTest::newRow("K, asked as the Kelvin sign") << QByteArray("K") << QString::fromUtf16(u"\u212A") << true;
    QTest::newRow("sharp s is not SS") << QByteArray("stra\xDF" "e") << QStringLiteral("STRASSE") << false;
    QTest::newRow("i is not dotted capital I") << QByteArray("i") << QString::fromUtf16(u"\u0130") << false;
    QTest::newRow("undefined 0x81 is U+0081 only") << QByteArray("\x81") << QString::fromUtf16(u"\u0081") << true;
    QTest::newRow("different length") << QByteArray("ab") << QStringLiteral("abc") << false;
}

void TestPlatform::namesMatchAcrossTheCodePage()
{
    QFETCH(QByteArray, inFile);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    MemIniFile ini;
    ini.setContent("[" + inFile + "]\r\n" + inFile + "=1\r\n");
    QCOMPARE(ini.hasSection(asked), found);
    QCOMPARE(ini.readString(asked, asked), found ? QStringLiteral("1") : QString());
    // A write finds the same key and changes its line; the name takes the
    // writer's spelling when the file can hold it, the section line stays.
    if (found) {
        ini.write(asked, asked, QStringLiteral("2"));
        const QByteArray name = platform::cp1252::canEncode(asked) ? platform::cp1252::encode(asked) : inFile;
        QCOMPARE(ini.content(), "[" + inFile + "]\r\n" + name + "=2\r\n");
    }
}

void TestPlatform::lineBreaksInValuesStayOnOneLine()
{
    MemIniFile ini;
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[X]\nb=c"));
    MemIniFile again;
    again.setContent(ini.content());
    QCOMPARE(again.sectionNames(), QStringList{QStringLiteral("S")});
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("a  [X] b=c"));
}

// Found by fuzzing: a new key or section whose name would read back as another
// name was written all the same. A key named "[x" opened a section of its own
// and took the keys added after it; "a=b" came back as key "a".
void TestPlatform::namesTheFileCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("key with =") << "S" << "a=b" << true;
    QTest::newRow("key opening a section") << "S" << "[x" << true;
    QTest::newRow("key that is a comment") << "S" << ";x" << true;
    QTest::newRow("key with a blank in front") << "S" << " k2" << true;
    QTest::newRow("key with a tab behind") << "S" << "k2\t" << true;
    QTest::newRow("key with a line break") << "S" << "a\nb" << true;
    QTest::newRow("key outside code page 1252") << "S" << QString::fromUtf8("nøkkel中") << true;
    QTest::newRow("section with ]") << "a]b" << "k" << true;
    QTest::newRow("section with a blank behind") << "T " << "k" << true;
    QTest::newRow("section with a line break") << "T\r" << "k" << true;
    QTest::newRow("brackets inside a key") << "S" << "a[1]" << false;
    QTest::newRow("hash in front of a key") << "S" << "#k" << false;
    QTest::newRow("blank inside a key") << "S" << QString::fromUtf8("ny nøkkel") << false;
    QTest::newRow("empty key") << "S" << "" << false;
    QTest::newRow("section starting with [") << "[T" << "k" << false;
    QTest::newRow("section with =") << "a=b" << "k" << false;
    // An existing key is found as a read finds it, whatever the name's characters.
    QTest::newRow("existing key by the Kelvin sign") << "S" << QString::fromUtf16(u"\u212A") << false;
}

void TestPlatform::namesTheFileCannotHoldAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, refused);
    const QByteArray file("[S]\r\nk=1\r\n; slutt\r\n");
    MemIniFile ini;
    ini.setContent(file);
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(platform::Error, ini.write(section, key, QStringLiteral("v")));
        QCOMPARE(ini.content(), file);
    } else {
        ini.write(section, key, QStringLiteral("v"));
    }
    ini.write(QStringLiteral("S"), QStringLiteral("later"), QStringLiteral("2"));

    MemIniFile again;
    again.setContent(ini.content());
    QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("later")), QStringLiteral("2"));
    if (!refused)
        QCOMPARE(again.readString(section, key), QStringLiteral("v"));
    else
        QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    QCOMPARE(again.sectionNames(), ini.sectionNames());
}

void TestPlatform::valueWithBlanksDoesNotGrow()
{
    // A blank time field is stored as "  :  ". Written again and again, and
    // then replaced by a time, the line stays what was written; a "key = value"
    // line keeps its spacing for a value without blanks of its own.
    MemIniFile ini;
    ini.setContent("[A]\r\nt=  :  \r\nk =  1\r\n");
    for (int i = 0; i < 3; ++i)
        ini.write(u"A", u"t", u"  :  ");
    ini.write(u"A", u"k", u"2");
    QCOMPARE(ini.content(), QByteArray("[A]\r\nt=  :  \r\nk =  2\r\n"));
    ini.write(u"A", u"t", u"08:00");
    ini.write(u"A", u"k", u" 3");
    QCOMPARE(ini.content(), QByteArray("[A]\r\nt=08:00\r\nk = 3\r\n"));
}

void TestPlatform::loadMissingAndUnreadable()
{
    testsupport::Fixture fx;
    MemIniFile ini;
    ini.setContent("[S]\nk=v\n");
    QCOMPARE(ini.load(fx.path("missing.ini")), MemIniFile::LoadResult::Missing);
    QVERIFY(!ini.hasSection(QStringLiteral("S")));

    QDir().mkpath(fx.path("adir.ini"));
    QString reason;
    QCOMPARE(ini.load(fx.path("adir.ini"), &reason), MemIniFile::LoadResult::Unreadable);
    QVERIFY(!reason.isEmpty());
}

// ---- The file shared with other writers ----

void TestPlatform::anotherWriterBetweenLoadAndSave_data()
{
    QTest::addColumn<QByteArray>("other");      // what the other program writes
    QTest::addColumn<bool>("inPlace");          // over the old file, else a new file renamed
    QTest::addColumn<QByteArray>("expected");   // the file after this program's save
    // In place, with the file's time stamp put back afterwards to what it was
    // at the load (a program that keeps time stamps, cp -p, rsync -t, tar):
    // the time set this long before the load; 0 leaves the times alone.
    QTest::addColumn<qint64>("timeAgeMs");
    const QByteArray base("[STANDARD]\r\nFirma_Navn=Gammel\r\n; kommentar\r\n[ANNET]\r\nTeller=1\r\n");
    // This program changes Firma_Navn and adds [NY]; it writes Teller with
    // the value it loaded, which is no change.
    QTest::newRow("replaced: a key changed and keys and lines added")
        << QByteArray("[STANDARD]\r\nFirma_Navn=Gammel\r\n;  en annen kommentar\r\n[ANNET]\r\nTeller=2\r\nNyNokkel=x\r\n")
        << false
        << QByteArray("[STANDARD]\r\nFirma_Navn=Ny\r\n;  en annen kommentar\r\n[ANNET]\r\nTeller=2\r\nNyNokkel=x\r\n"
                      "[NY]\r\nk=1\r\n")
        << qint64(0);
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
    QTest::newRow("both changed the same key: this program's value wins")
        << QByteArray("[standard]\nfirma_navn = Annen\n[ANNET]\nTeller=1\n") << true
        << QByteArray("[standard]\nFirma_Navn = Ny\n[ANNET]\nTeller=1\n[NY]\nk=1\n") << qint64(0);
    QTest::newRow("emptied") << QByteArray() << true << QByteArray("[STANDARD]\r\nFirma_Navn=Ny\r\n[NY]\r\nk=1\r\n")
                             << qint64(0);
}

void TestPlatform::anotherWriterBetweenLoadAndSave()
{
    QFETCH(QByteArray, other);
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, timeAgeMs);
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Gammel\r\n; kommentar\r\n[ANNET]\r\nTeller=1\r\n");
    timespec times[2];
    if (timeAgeMs != 0) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 at = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - timeAgeMs * 1000000;
        times[0].tv_sec = times[1].tv_sec = time_t(at / 1000000000);
        times[0].tv_nsec = times[1].tv_nsec = long(at % 1000000000);
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.write(u"STANDARD", u"Firma_Navn", u"Ny");
    ini.write(u"ANNET", u"Teller", u"1");
    ini.write(u"NY", u"k", u"1");
    QVERIFY(!ini.changedOnDisk(path));

    if (inPlace) {
        // Within the same moment, so that the time stamp may well not tell.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(other), other.size());
        QVERIFY(f.resize(other.size()));
        f.close();
        if (timeAgeMs != 0) {
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
            QCOMPARE(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, ini.stamp().mtimeNs);
        }
    } else {
        fx.writeFile(path + QStringLiteral(".annen"), other);
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".annen")).constData(),
                         QFile::encodeName(path).constData()) == 0);
    }
    QVERIFY(ini.changedOnDisk(path));
    ini.save(path);
    QCOMPARE(fx.readFile(path), expected);
    // The store holds what it wrote, and knows the file as it now is.
    QCOMPARE(ini.content(), expected);
    QVERIFY(!ini.hasUnsavedChanges());
    QVERIFY(!ini.changedOnDisk(path));
    QCOMPARE(QDir(fx.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TOVALDIR.INI")});
    // A key this program adds after the merge gets the line end of the file
    // it went into.
    ini.write(u"NY", u"k2", u"2");
    ini.save(path);
    QCOMPARE(fx.readFile(path), expected + (expected.contains("\r\n") ? "k2=2\r\n" : "k2=2\n"));
}

void TestPlatform::weakWritesGiveWay_data()
{
    QTest::addColumn<QByteArray>("loaded");     // the file when this program loads it
    QTest::addColumn<QStringList>("writes");    // "S key=value" strong, "W key=value" weak, in STANDARD
    QTest::addColumn<QByteArray>("other");      // what another program writes then; null: nothing
    QTest::addColumn<QByteArray>("expected");   // the file after this program's save
    const QByteArray a1("[STANDARD]\r\nA=1\r\n");
    QTest::newRow("no other writer: weak writes go in as strong ones")
        << a1 << QStringList{"W A=2", "W B="} << QByteArray() << QByteArray("[STANDARD]\r\nA=2\r\nB=\r\n");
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
    QTest::newRow("the other program removed the key: it stays removed")
        << QByteArray("[STANDARD]\r\nA=1\r\nB=1\r\n") << QStringList{"W A=2"}
        << QByteArray("[STANDARD]\r\nB=1\r\n") << QByteArray("[STANDARD]\r\nB=1\r\n");
    QTest::newRow("the same value in the other's spelling: the weak write goes in")
        << a1 << QStringList{"W A=2"} << QByteArray("[standard]\na = 1\n") << QByteArray("[standard]\nA = 2\n");
    QTest::newRow("the same bytes written anew: nothing to take in")
        << a1 << QStringList{"W A=2"} << a1 << QByteArray("[STANDARD]\r\nA=2\r\n");
    QTest::newRow("a strong write wins") << a1 << QStringList{"S A=2"} << QByteArray("[STANDARD]\r\nA=3\r\n")
                                         << QByteArray("[STANDARD]\r\nA=2\r\n");
    QTest::newRow("weak, then strong: strong") << a1 << QStringList{"W A=2", "S A=4"}
                                               << QByteArray("[STANDARD]\r\nA=3\r\n") << QByteArray("[STANDARD]\r\nA=4\r\n");
    QTest::newRow("strong, then weak: still strong") << a1 << QStringList{"S A=2", "W A=5"}
                                                     << QByteArray("[STANDARD]\r\nA=3\r\n")
                                                     << QByteArray("[STANDARD]\r\nA=5\r\n");
    QTest::newRow("weak twice: the value loaded decides") << a1 << QStringList{"W A=2", "W A=1", "W A=6"}
                                                          << QByteArray("[STANDARD]\r\nA=1\r\nC=1\r\n")
                                                          << QByteArray("[STANDARD]\r\nA=6\r\nC=1\r\n");
}

void TestPlatform::weakWritesGiveWay()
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
        const QString key = w.mid(2).section(u'=', 0, 0);
        const QString value = w.section(u'=', 1);
        ini.write(u"STANDARD", key, value, w.startsWith(u'W') ? MemIniFile::Strength::Weak : MemIniFile::Strength::Strong);
    }
    if (!other.isNull()) {
        fx.writeFile(path + QStringLiteral(".annen"), other);
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".annen")).constData(),
                         QFile::encodeName(path).constData()) == 0);
    }
    ini.save(path);
    QCOMPARE(fx.readFile(path), expected);
    QCOMPARE(ini.content(), expected);
    QCOMPARE(ini.tookInOtherContent(), !other.isNull() && other != loaded);
}

// A reload takes in what another program wrote, with this run's unsaved
// changes put into it, and writes nothing.
void TestPlatform::reloadTakesInAnotherProgramsWrite()
{
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nA=1\r\nB=1\r\n");
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    QVERIFY(!ini.reload(path));
    ini.write(u"STANDARD", u"A", u"2");
    ini.write(u"STANDARD", u"B", u"7", MemIniFile::Strength::Weak);
    ini.write(u"STANDARD", u"D", u"8", MemIniFile::Strength::Weak);
    const QByteArray other("[STANDARD]\r\nA=1\r\nB=5\r\nC=1\r\n");
    fx.writeFile(path, other);
    QVERIFY(ini.reload(path));
    QCOMPARE(ini.content(), QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\nC=1\r\nD=8\r\n"));
    QCOMPARE(fx.readFile(path), other);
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
    QCOMPARE(fx.readFile(path), QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\nC=2\r\nD=8\r\n"));
    // Gone: the store stays as it is.
    QVERIFY(QFile::remove(path));
    QVERIFY(!ini.reload(path));
    QCOMPARE(ini.content(), QByteArray("[STANDARD]\r\nA=2\r\nB=5\r\nC=2\r\nD=8\r\n"));
}

void TestPlatform::copyKeptBeside_data()
{
    QTest::addColumn<QString>("inTheWay");   // what lies at the first name: "", "file", "link", "folder"; or "full"
    QTest::newRow("a free name") << "";
    QTest::newRow("a file of that name") << "file";
    QTest::newRow("a link of that name to another file") << "link";
    QTest::newRow("a folder of that name") << "folder";
    QTest::newRow("no room on the disk for the copy") << "full";
}

// The copy is a new file: nothing at its name is written over or followed.
void TestPlatform::copyKeptBeside()
{
    QFETCH(QString, inTheWay);
    testsupport::Fixture fx;
    if (inTheWay == u"full") {
        // Half a copy is no copy: it goes, and the error says why.
        if (!testsupport::RunningAsRoot())
            QSKIP("a small tmpfs needs root: a copy onto a full disk is not tried");
        testsupport::MountedTmpfs fs(fx.path("full"), QStringLiteral("size=64k"));
        if (!fs.mounted())
            QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1)").arg(fs.error())));
        const QString path = fx.path("full/FIRMA.TXV");
        fx.writeFile(path, "min");
        try {
            platform::KeepCopyBeside(path, QStringLiteral(".annet-1"), QByteArray(200 * 1024, 'x'));
            QFAIL("a copy larger than the disk");
        } catch (const platform::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Kan ikke lagre filen ") + path
                                      + QStringLiteral(".annet-1: det er ikke mer plass på disken"));
        }
        QCOMPARE(QDir(fx.path("full")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FIRMA.TXV")});
        return;
    }
    const QString path = fx.path("FIRMA.TXV");
    fx.writeFile(path, "min");
    // The other users who may read the file may read its copy.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString first = path + QStringLiteral(".annet-1");
    const QString decoy = fx.path("decoy");
    fx.writeFile(decoy, "decoy");
    if (inTheWay == u"file")
        fx.writeFile(first, "eldre kopi");
    else if (inTheWay == u"link")
        QVERIFY(QFile::link(decoy, first));
    else if (inTheWay == u"folder")
        QVERIFY(QDir().mkdir(first));

    const QString copy = platform::KeepCopyBeside(path, QStringLiteral(".annet-1"), "annen\r\ntekst");
    QCOMPARE(copy, inTheWay.isEmpty() ? first : first + QStringLiteral("-2"));
    QCOMPARE(fx.readFile(copy), QByteArray("annen\r\ntekst"));
    QCOMPARE(QFileInfo(copy).permissions() & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    QCOMPARE(fx.readFile(decoy), QByteArray("decoy"));
    if (inTheWay == u"file")
        QCOMPARE(fx.readFile(first), QByteArray("eldre kopi"));
    if (inTheWay == u"link")
        QCOMPARE(QFileInfo(first).symLinkTarget(), decoy);

    // No folder to put it in: an error naming the copy and the reason.
    try {
        platform::KeepCopyBeside(fx.path("gone/FIRMA.TXV"), QStringLiteral(".annet-1"), "x");
        QFAIL("a copy into a missing folder");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Kan ikke lagre filen ") + fx.path("gone/FIRMA.TXV.annet-1: ")),
                 qPrintable(e.message()));
    }
}

// A burst of writes gives one signal, the file is still watched after another
// program replaced it by rename, and two signals lie at least the gap apart.
void TestPlatform::fileWatchSignalsOnceABurst()
{
    testsupport::Fixture fx;
    const QString path = fx.path("etc/TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\n");
    platform::FileWatch watch(nullptr, 1000);
    watch.watch({path, fx.path("etc/FIRMA.TXV")});
    QSignalSpy spy(&watch, &platform::FileWatch::changed);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> at;   // when each signal came
    QObject::connect(&watch, &platform::FileWatch::changed, [&] { at.append(clock.elapsed()); });
    // As a save by rename does it: a new file, renamed over the old one; then a text file comes.
    for (int i = 0; i < 5; ++i) {
        fx.writeFile(path + QStringLiteral(".tmp"), "[STANDARD]\r\nk=" + QByteArray::number(i) + "\r\n");
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(), QFile::encodeName(path).constData()) == 0);
    }
    fx.writeFile(fx.path("etc/FIRMA.TXV"), "tekst");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    // In place, into the file the rename put there.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write("[STANDARD]\r\nk=9\r\n"), qint64(17));
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 3000);
    QVERIFY2(at[1] - at[0] >= 1000, qPrintable(QString::number(at[1] - at[0])));
}

// A stamp is racy (the next check reads the file) only while a later write of
// the same size could still carry the same time: on a file system with fine
// time stamps a few ticks, on one with whole seconds two seconds.
void TestPlatform::racyStampsFollowTheTimeStamps_data()
{
    QTest::addColumn<qint64>("ageMs");          // how long before the read the file's time lies
    QTest::addColumn<bool>("wholeSecond");      // the time has no nanoseconds
    QTest::addColumn<bool>("racy");
    // As a file written a moment ago, without depending on how fast this runs.
    QTest::newRow("a second ahead of the clock") << qint64(-1000) << false << true;
    QTest::newRow("a second ago") << qint64(1000) << false << false;
    QTest::newRow("a second ago, a whole second") << qint64(1000) << true << true;
    QTest::newRow("three seconds ago, a whole second") << qint64(3000) << true << false;
}

void TestPlatform::racyStampsFollowTheTimeStamps()
{
    QFETCH(qint64, ageMs);
    QFETCH(bool, wholeSecond);
    QFETCH(bool, racy);
    testsupport::Fixture fx;
    struct statfs fs;
    QVERIFY(::statfs(QFile::encodeName(fx.root()).constData(), &fs) == 0);
    if (fs.f_type != 0xEF53 && fs.f_type != 0x01021994)
        QSKIP("the test folder is neither on ext4 nor on a tmpfs");
    const QString path = fx.path("TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Gammel\r\n");
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 at = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - ageMs * 1000000;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(at / 1000000000);
        times[0].tv_nsec = times[1].tv_nsec = wholeSecond ? 0 : long(at % 1000000000) | 1;
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
    platform::FileStamp stamp;
    QCOMPARE(platform::ReadSharedFile(path, nullptr, nullptr, &stamp), platform::ReadStatus::Read);
    QCOMPARE(stamp.racy, racy);
    QVERIFY(!platform::ChangedSince(path, stamp));
    // Whatever the stamp, another program's write of the same size is seen.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray other("[STANDARD]\r\nFirma_Navn=Gammal\r\n");
    QCOMPARE(f.write(other), other.size());
    f.close();
    QVERIFY(platform::ChangedSince(path, stamp));
}

// Two copies of the program save different keys of the same file, each many
// times, at once: the lock keeps every key of both.
void TestPlatform::twoCopiesSaveAtOnce()
{
    testsupport::Fixture fx;
    const QString path = fx.path("etc/TOVALDIR.INI");
    fx.writeFile(path, "[STANDARD]\r\nFirma_Navn=Delt\r\n");
    const int rounds = 60;
    QProcess a;
    QProcess b;
    for (auto [child, prefix] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
        child->start(QStringLiteral(SAVE_LOOP_EXE), {QStringLiteral("own"), path, QLatin1String(prefix),
                                                     QString::number(rounds)});
        QVERIFY2(child->waitForStarted(-1), qPrintable(child->errorString()));
    }
    for (QProcess* child : {&a, &b}) {
        QVERIFY(child->waitForFinished(60000));
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                 child->readAllStandardError().constData());
    }
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    QCOMPARE(ini.readString(u"STANDARD", u"Firma_Navn"), QStringLiteral("Delt"));
    QStringList missing;
    for (const char* prefix : {"A", "B"}) {
        for (int round = 0; round < rounds; ++round) {
            const QString key = QLatin1String(prefix) + QString::number(round);
            if (ini.readString(u"STANDARD", key) != QString::number(round))
                missing.append(key);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    QCOMPARE(ini.keyNames(u"STANDARD").size(), 1 + 2 * rounds);
}

// An editor's UTF-8 mark before the first section hides nothing, and stays.
void TestPlatform::byteOrderMark()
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
    QVERIFY(!ini.hasSection(u"S"));
}

void TestPlatform::specialFilesAreNeitherReadNorReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");   // a part of the reason given
    QTest::newRow("FIFO") << "fifo" << "FIFO";
    QTest::newRow("character device") << "device" << "enhet";
    QTest::newRow("link to a character device") << "link to device" << "enhet";
    QTest::newRow("socket") << "socket" << "sokkel";
    QTest::newRow("folder") << "folder" << "mappe";
    QTest::newRow("link loop") << "loop" << "løkke";
    QTest::newRow("link to nothing") << "dangling" << "ikke finnes";
    QTest::newRow("sparse file of 300 MiB") << "sparse" << "større enn 256 MiB";
}

// Nothing but a regular file is read or replaced: not the settings file, not
// a text file. (tst_startup runs the whole program against the same table.)
void TestPlatform::specialFilesAreNeitherReadNorReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    testsupport::Fixture fx;
    const QString path = fx.path("TOVALDIR.INI");
    QString why;
    if (!testsupport::MakeSpecialFile(path, kind, &why))
        QSKIP(qPrintable(why));
    const testsupport::FileIdentity before = testsupport::IdentityOf(path);

    MemIniFile ini;
    ini.write(u"STANDARD", u"k", u"v");
    QString loadReason;
    QCOMPARE(ini.load(path, &loadReason), MemIniFile::LoadResult::Unreadable);
    QVERIFY2(loadReason.contains(reason), qPrintable(loadReason));
    QVERIFY(!ini.hasSection(u"STANDARD"));
    QString text;
    QVERIFY(!platform::ReadTextFile(path, &text, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));

    ini.write(u"STANDARD", u"k", u"v");
    try {
        ini.save(path);
        QFAIL("the save replaced it");
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Kan ikke lagre filen ") + path + QStringLiteral(": ")) &&
                     e.message().contains(reason),
                 qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(platform::Error, platform::WriteTextFile(path, QStringLiteral("tekst")));
    QVERIFY(testsupport::IdentityOf(path) == before);
    QCOMPARE(QDir(fx.root()).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.lock")},
                                       QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

void TestPlatform::saveIsAtomicWhenTheFolderIsGone()
{
    testsupport::Fixture fx;
    MemIniFile ini;
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    try {
        ini.save(fx.path("gone/f.ini"));
        QFAIL("saving into a missing folder succeeded");
    } catch (const platform::Error& e) {
        QVERIFY(e.message().contains(fx.path("gone/f.ini")));
    }

    // A folder in the way of the file: the save fails and the folder stays.
    QDir().mkpath(fx.path("blocked.ini"));
    QVERIFY_THROWS_EXCEPTION(platform::Error, ini.save(fx.path("blocked.ini")));
    QVERIFY(QFileInfo(fx.path("blocked.ini")).isDir());
}

void TestPlatform::saveRefusesAReadOnlyFile()
{
    testsupport::Fixture fx;
    const QString path = fx.path("ro.ini");
    fx.writeFile(path, "[S]\nk=old\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QVERIFY(platform::paths::isReadOnlyFile(path));
    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    QVERIFY_THROWS_EXCEPTION(platform::Error, ini.save(path));
    QCOMPARE(fx.readFile(path), QByteArray("[S]\nk=old\n"));
}

void TestPlatform::saveKeepsPermissions()
{
    testsupport::Fixture fx;
    const QString path = fx.path("perm.ini");
    fx.writeFile(path, "[S]\nk=old\n");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(path, perms);
    MemIniFile ini;
    ini.load(path);
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    ini.save(path);
    QCOMPARE(fx.readFile(path), QByteArray("[S]\nk=new\n"));
    const auto unixBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & unixBits, perms);
}

void TestPlatform::saveIntoFullFileSystem_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("oldKeys");
    QTest::addColumn<int>("newKeys");
    QTest::addColumn<bool>("fillUp");   // fill the rest of the file system first
    QTest::addColumn<bool>("saved");    // in place, for want of an inode for a new file
    // tmpfs counts whole pages: 64 KB are 16 of them.
    QTest::newRow("no room for the new content") << "size=64k" << 1 << 600 << false << false;
    QTest::newRow("room for the new content, not beside the old") << "size=64k" << 180 << 200 << false << false;
    // No new file at all: the save goes in place, and the old content comes
    // back when the new one does not fit.
    QTest::newRow("no inode for a temporary file: saved in place") << "size=64k,nr_inodes=2" << 1 << 2 << false << true;
    QTest::newRow("no inode, and no room in place") << "size=64k,nr_inodes=2" << 1 << 600 << false << false;
    QTest::newRow("no inode, a shorter content in place") << "size=64k,nr_inodes=2" << 250 << 3 << false << true;
    // A small file is written in one piece when the save ends, not while it is
    // written: this one once came back empty.
    QTest::newRow("a small file on a full file system") << "size=64k" << 1 << 2 << true << false;
}

void TestPlatform::saveIntoFullFileSystem()
{
    QFETCH(QString, options);
    QFETCH(int, oldKeys);
    QFETCH(int, newKeys);
    QFETCH(bool, fillUp);
    QFETCH(bool, saved);
    if (!testsupport::RunningAsRoot())
        QSKIP("a small tmpfs needs root: the saves into a full file system are not tried");
    testsupport::Fixture fx;
    const QString folder = fx.path("full");
    testsupport::MountedTmpfs fs(folder, options);
    if (!fs.mounted())
        QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1): the saves into a full file system are not tried")
                             .arg(fs.error())));
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    QByteArray old("[S]\r\n");
    for (int i = 0; i < oldKeys; ++i)
        old += "k" + QByteArray::number(i) + "=" + QByteArray(200, 'o') + "\r\n";
    fx.writeFile(path, old);
    QStringList files{QStringLiteral("TOVALDIR.INI")};
    if (fillUp) {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'x')) == 4096) {
        }
        files.append(QStringLiteral("filler"));
    }

    MemIniFile ini;
    QCOMPARE(ini.load(path), MemIniFile::LoadResult::Loaded);
    for (int i = 0; i < newKeys; ++i)
        ini.write(QStringLiteral("S"), QStringLiteral("k%1").arg(i), QString(200, u'n'));
    QString message;
    try {
        ini.save(path);
    } catch (const platform::Error& e) {
        message = e.message();
    }
    QStringList left = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    left.sort();
    files.sort();
    QCOMPARE(left, files);
    // No recovery copy stays behind: the file is whole, old or new.
    QCOMPARE(QDir(fx.path("xdg_state_home/Tovaldir")).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (saved) {
        QCOMPARE(message, QString());
        QCOMPARE(fx.readFile(path), ini.content());
        return;
    }
    // The error names the file and the system's reason; the old file is whole,
    // and no temporary file is left beside it.
    QVERIFY2(message.startsWith(QStringLiteral("Kan ikke lagre filen ") + path + QStringLiteral(": ")), qPrintable(message));
    QCOMPARE(message.mid(QStringLiteral("Kan ikke lagre filen ").size() + path.size() + 2),
             QStringLiteral("det er ikke mer plass på disken"));
    QCOMPARE(fx.readFile(path), old);
}

namespace {

// The file the save loop starts from, and what it holds after a save of the
// value a or b in every key (tests/platform/save_loop.cpp does the same).
QByteArray saveLoopFile(int keys, char value, int length = 40)
{
    QByteArray bytes("; lagret i ring\r\n[STANDARD]\r\n");
    for (int i = 0; i < keys; ++i) {
        if (i % 10 == 0)
            bytes += "; kommentar\r\n";
        bytes += "N\xF8kkel" + QByteArray::number(i) + " = " + QByteArray(length, value) + "\r\n";
    }
    return bytes;
}

} // namespace

void TestPlatform::saveSurvivesSigkill_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("atomic") << false;
    QTest::newRow("in place, the folder takes no new file") << true;
}

// The save loop is killed in the middle of a save, again and again: each kill
// follows the child's word that a save has begun, after a random part of the
// time its last save took. The file is always the old content or the new; in
// place it is never shorter than both, and the next start's recovery makes it
// whole.
void TestPlatform::saveSurvivesSigkill()
{
    QFETCH(bool, inPlace);
    testsupport::Fixture fx;
    const QString folder = fx.path("etc");
    const QString path = folder + QStringLiteral("/TOVALDIR.INI");
    const int keys = 4000;
    // In place the two contents differ in length, so a cut shows.
    const int lengthB = inPlace ? 20 : 40;
    const QByteArray contents[2] = {saveLoopFile(keys, 'a'), saveLoopFile(keys, 'b', lengthB)};
    QByteArray expected = saveLoopFile(keys, '0');

    std::unique_ptr<testsupport::MountedTmpfs> mount;
    QDir().mkpath(folder);
    if (inPlace && testsupport::RunningAsRoot()) {
        // Root makes files in any folder: a file system without a free inode
        // takes no new file, as a folder without write permission does.
        mount = std::make_unique<testsupport::MountedTmpfs>(folder, QStringLiteral("size=4m,nr_inodes=2"));
        if (!mount->mounted())
            QSKIP(qPrintable(QStringLiteral("no small tmpfs here (%1)").arg(mount->error())));
    }
    fx.writeFile(path, expected);
    if (inPlace && !mount)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    const unsigned seed = unsigned(QDateTime::currentMSecsSinceEpoch());
    std::mt19937 rng(seed);
    int insideASave = 0;
    int recovered = 0;   // in place: saves the recovery copy finished
    // In place, few kills fall where a recovery copy is whole and the file is
    // not yet: more rounds, so that some do.
    const int rounds = inPlace ? 600 : 300;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.start(QStringLiteral(SAVE_LOOP_EXE), {path, QString::number(keys), QString::number(lengthB)});
        // No time limit of its own for the start (ctest's holds): a loaded
        // machine or a sanitizer build can take long to start a process.
        QVERIFY2(child.waitForStarted(-1), qPrintable(child.errorString()));
        // Wait for a save to begin once one has ended (its time known), then
        // kill within about as long as that one took.
        qint64 lastMicros = 0;
        QList<QByteArray> said;
        for (bool begun = false; !begun;) {
            while (!child.canReadLine())
                QVERIFY2(child.waitForReadyRead(20000),
                         qPrintable(QStringLiteral("the save loop said nothing (exit %1: %2)")
                                        .arg(child.exitCode())
                                        .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
            const QByteArray line = child.readLine().trimmed();
            said.append(line);
            if (line.startsWith("saved "))
                lastMicros = std::max<qint64>(1, line.split(' ').value(2).toLongLong());
            begun = line.startsWith("saving ") && lastMicros > 0;
        }
        QThread::usleep(unsigned(rng() % std::uint64_t(lastMicros)));
        child.kill();   // SIGKILL
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // After "saved N" the file is save N's content; after "saving N" it is
        // that of the save before or of save N, whichever the kill allowed.
        const QByteArray rest = child.readAllStandardOutput().trimmed();
        if (!rest.isEmpty())
            said += rest.split('\n');
        const QByteArray last = said.last();
        QList<QByteArray> allowed;
        if (last.startsWith("saved ")) {
            allowed = {contents[last.split(' ').value(1).toInt() % 2]};
        } else {
            QVERIFY2(last.startsWith("saving "), last.constData());
            const int n = last.mid(7).toInt();
            allowed = {contents[(n - 1) % 2], contents[n % 2]};
            ++insideASave;
        }
        const QString context = QStringLiteral("round %1 (seed %2), killed after \"%3\"")
                                    .arg(round)
                                    .arg(seed)
                                    .arg(QString::fromLatin1(last));
        QByteArray now = fx.readFile(path);
        if (inPlace) {
            const qsizetype shortest = std::min(allowed.first().size(), allowed.last().size());
            QVERIFY2(now.size() >= shortest, qPrintable(context + QStringLiteral(": the file was cut")));
            // What a start does first: a save cut short is finished.
            if (platform::RecoverInterruptedSave(path).outcome == platform::Recovery::Outcome::Finished)
                ++recovered;
            now = fx.readFile(path);
            QVERIFY2(!QFile::exists(platform::RecoveryCopyPath(path)), qPrintable(context));
        }
        QVERIFY2(allowed.contains(now), qPrintable(context + QStringLiteral(": the file is not wholly the old or the "
                                                                            "new content (%1 bytes)")
                                                                 .arg(now.size())));
        expected = now;
        // A kill between naming and renaming the temporary file may leave it
        // behind (and a kill in a save leaves its lock); the next save clears
        // the temporary files, so there is never more than the last one.
        int temporary = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (name == QLatin1String("TOVALDIR.INI") || name == QLatin1String("TOVALDIR.INI.oppsett.lock"))
                continue;
            QVERIFY2(name.startsWith(QLatin1String("TOVALDIR.INI.oppsett-")) && name.endsWith(QLatin1String(".tmp")),
                     qPrintable(name));
            ++temporary;
        }
        QVERIFY2(temporary <= 1, qPrintable(context + QStringLiteral(": %1 temporary files").arg(temporary)));
        if (inPlace) {
            // Likewise a recovery copy or its note cut short while it was
            // written: the start's recovery (and the next save in place) removes them.
            const QFileInfo copy(platform::RecoveryCopyPath(path));
            const QStringList unfinished = QDir(copy.absolutePath())
                                               .entryList({copy.fileName() + QStringLiteral(".??????"),
                                                           copy.fileName() + QStringLiteral(".sti.??????")},
                                                          QDir::Files);
            QVERIFY2(unfinished.isEmpty(),
                     qPrintable(context + QStringLiteral(": unfinished recovery copies %1").arg(unfinished.join(u' '))));
        }
    }
    // Enough of the kills fell inside a save, not only between saves.
    QVERIFY2(insideASave >= 30,
             qPrintable(QStringLiteral("only %1 of %2 kills fell inside a save").arg(insideASave).arg(rounds)));
    qInfo("%d of %d kills fell inside a save", insideASave, rounds);
    if (inPlace) {
        // The saves went in place, and some kills fell inside their writes.
        QVERIFY(recovered > 0);
        qInfo("%d saves cut short were finished from their recovery copy", recovered);
    }
}

void TestPlatform::textFileBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF") << QByteArray("en\r\nto") << "en\nto" << QByteArray("en\r\nto");
    QTest::newRow("lone LF") << QByteArray("en\nto\n") << "en\nto\n" << QByteArray("en\r\nto\r\n");
    QTest::newRow("lone CR") << QByteArray("en\rto") << "en\nto" << QByteArray("en\r\nto");
    QTest::newRow("LF CR is two breaks") << QByteArray("en\n\rto") << "en\n\nto" << QByteArray("en\r\n\r\nto");
    QTest::newRow("mixed, blank lines kept") << QByteArray("a\r\n\r\nb\rc\n\nd") << "a\n\nb\nc\n\nd"
                                              << QByteArray("a\r\n\r\nb\r\nc\r\n\r\nd");
    QTest::newRow("no line end added") << QByteArray("Linje") << "Linje" << QByteArray("Linje");
    QTest::newRow("a last line end kept") << QByteArray("Linje\r\n") << "Linje\n" << QByteArray("Linje\r\n");
    QTest::newRow("empty") << QByteArray() << "" << QByteArray();
    {
        QByteArray big;
        for (int i = 0; i < 1000; ++i)
            big += "Linje " + QByteArray::number(i) + ' ' + QByteArray(90, 'x') + "\r\n";
        QTest::newRow("larger than the writer's buffer")
            << big << QString::fromLatin1(QByteArray(big).replace("\r\n", "\n")) << big;
    }
    QTest::newRow("code page 1252") << QByteArray("\xe6\xf8\xe5 \x80 \xa0|\x81") << QStringLiteral("æøå € \u00a0|\u0081")
                                    << QByteArray("\xe6\xf8\xe5 \x80 \xa0|\x81");
}

void TestPlatform::textFileBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    testsupport::Fixture fx;
    const QString path = fx.path("FIRMA.TXB");
    fx.writeFile(path, file);
    QString read;
    QVERIFY(platform::ReadTextFile(path, &read));
    QCOMPARE(read, text);
    platform::WriteTextFile(path, read);
    QCOMPARE(fx.readFile(path), written);
}

void TestPlatform::textFileReadFailures()
{
    testsupport::Fixture fx;
    QString text = QStringLiteral("urørt");
    QString reason;
    QVERIFY(!platform::ReadTextFile(fx.path("missing.TXT"), &text, &reason));
    QVERIFY(!reason.isEmpty());
    QDir().mkpath(fx.path("adir.TXT"));
    reason.clear();
    QVERIFY(!platform::ReadTextFile(fx.path("adir.TXT"), &text, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(text, QStringLiteral("urørt"));
}

void TestPlatform::textFileWriteFailuresLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "folder missing" << "filen eller mappen finnes ikke";
    QTest::newRow("a folder in the file's place") << "folder in place" << "er en mappe";
    QTest::newRow("read-only file") << "read-only" << "filen er skrivebeskyttet";
}

void TestPlatform::textFileWriteFailuresLeaveTheOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    testsupport::Fixture fx;
    QString path = fx.path("etc/FIRMA.TXP");
    const QByteArray old("gammel\r\ntekst");
    if (fault == u"folder missing") {
        path = fx.path("gone/FIRMA.TXP");
    } else if (fault == u"folder in place") {
        QDir().mkpath(path);
    } else {
        fx.writeFile(path, old);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    }
    try {
        platform::WriteTextFile(path, QStringLiteral("ny\ntekst"));
        QFAIL("the write succeeded");
    } catch (const platform::Error& e) {
        // The reason in Norwegian.
        QCOMPARE(e.message(), QStringLiteral("Kan ikke lagre filen ") + path + QStringLiteral(": ") + reason);
    }
    if (fault == u"read-only")
        QCOMPARE(fx.readFile(path), old);
    else if (fault == u"folder in place")
        QVERIFY(QFileInfo(path).isDir());
    // No temporary file is left behind.
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("FIRMA.TXP")}, qPrintable(left.join(u' ')));
}

void TestPlatform::textFileIntoFullFileSystem_data()
{
    QTest::addColumn<int>("newSize");
    QTest::addColumn<bool>("fillUp");   // fill the rest of the file system first
    QTest::newRow("no room for the new text") << 200 * 1024 << false;
    // A small text reaches the disk only when the write ends: it once came back empty.
    QTest::newRow("a small text on a full file system") << 20 << true;
}

void TestPlatform::textFileIntoFullFileSystem()
{
    QFETCH(int, newSize);
    QFETCH(bool, fillUp);
    if (!testsupport::RunningAsRoot())
        QSKIP("a small tmpfs needs root; the full-disk write is not tried");
    testsupport::Fixture fx;
    const QString mount = fx.path("full");
    testsupport::MountedTmpfs fs(mount, QStringLiteral("size=64k"));
    if (!fs.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1)").arg(fs.error())));
    const QString path = mount + QStringLiteral("/FIRMA.TXV");
    const QByteArray old("gammel\r\ntekst");
    fx.writeFile(path, old);
    QStringList files{QStringLiteral("FIRMA.TXV")};
    if (fillUp) {
        QFile filler(mount + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'x')) == 4096) {
        }
        files.append(QStringLiteral("filler"));
    }
    bool failed = false;
    try {
        platform::WriteTextFile(path, QString(newSize, u'x'));
    } catch (const platform::Error&) {
        failed = true;
    }
    QCOMPARE(fx.readFile(path), old);
    QVERIFY(failed);
    QStringList left = QDir(mount).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    files.sort();
    QCOMPARE(left, files);
}

void TestPlatform::reasonsAreNorwegian_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");
    using platform::SystemReason;
    QTest::newRow("no space") << SystemReason(ENOSPC) << "det er ikke mer plass på disken";
    QTest::newRow("no access") << SystemReason(EACCES) << "ingen tilgang";
    QTest::newRow("read-only") << SystemReason(EROFS) << "filsystemet er skrivebeskyttet";
    QTest::newRow("missing") << SystemReason(ENOENT) << "filen eller mappen finnes ikke";
    QTest::newRow("folder") << SystemReason(EISDIR) << "er en mappe";
    QTest::newRow("unknown errno") << SystemReason(9999) << "systemfeil nr. 9999";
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

void TestPlatform::guardShowsTheErrorText()
{
    testsupport::Fixture fx;
    platform::Guarded([] { throw platform::Error(QStringLiteral("Kan ikke lagre filen x: borte")); });
    platform::Guarded([] {});
    platform::Guarded([] { throw std::bad_alloc(); });
    platform::Guarded([] { throw std::system_error(ENOSPC, std::generic_category()); });
    platform::Guarded([] { throw std::out_of_range("vector::at"); });
    QCOMPARE(fx.messages,
             (QStringList{QStringLiteral("FEIL|Kan ikke lagre filen x: borte"),
                          QStringLiteral("FEIL|Handlingen ble avbrutt: ikke nok minne"),
                          QStringLiteral("FEIL|Handlingen ble avbrutt: ") + platform::SystemReason(ENOSPC),
                          QStringLiteral("FEIL|Handlingen ble avbrutt av en uventet feil i programmet (vector::at)")}));
}

void TestPlatform::pathHelpers()
{
    using namespace platform::paths;
    QCOMPARE(withTrailingSeparator(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    QCOMPARE(withTrailingSeparator(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    QCOMPARE(withTrailingSeparator(QString()), QString());
    QCOMPARE(folderNameToPath(QStringLiteral("export\\html\\varer")), QStringLiteral("export/html/varer"));
    QCOMPARE(fileName(QStringLiteral("/x/y/TOVALDIR.INI")), QStringLiteral("TOVALDIR.INI"));
    QCOMPARE(folderOf(QStringLiteral("/x/y/TOVALDIR.INI")), QStringLiteral("/x/y/"));
    QCOMPARE(normalise(QStringLiteral("/x/./y/../z/")), QStringLiteral("/x/z/"));
}

void TestPlatform::systemTrees_data()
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
    QTest::newRow("a spool folder whose name starts alike") << "/var/spool/cups-pdf/SPOOL" << "/var";
    QTest::newRow("another spool folder") << "/var/spool/cron" << "/var";
    QTest::newRow("a name that starts as /usr does") << "/usrlocal/tmp" << "";
    QTest::newRow("a home folder") << "/home/kari/tmp" << "";
}

void TestPlatform::systemTrees()
{
    QFETCH(QString, path);
    QFETCH(QString, tree);
    QCOMPARE(platform::paths::SystemTreeOf(path), tree);
}

void TestPlatform::userDataFolder_data()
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

// The data folder never depends on the working directory while a home folder is known.
void TestPlatform::userDataFolder()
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
        if (value == u"-")
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    QVERIFY(!platform::AccountHomeFolder().isEmpty());
    bool found = false;
    QCOMPARE(platform::paths::UserDataFolder(&found), QString(folder).replace(QStringLiteral("@A"), platform::AccountHomeFolder()));
    QVERIFY(found);
}

void TestPlatform::openedFolderIsTheOneResolved_data()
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

// The folder opened is the one resolved: a link or anything else put on the
// way in between is refused, never followed.
void TestPlatform::openedFolderIsTheOneResolved()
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
    platform::OpenedFolder folder =
        platform::OpenedFolder::openReal(fx.path("boxlink/a/./tmp/"), &realPath, &got, &error);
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
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// What the walk told, step by step; `entering` runs as each folder is about
// to be opened, where a test changes the tree.
class RecordedWalk : public platform::FolderWalkReport {
public:
    QStringList steps;
    std::function<void(const QString&)> entering;
    int mostOpen = 0;   // descriptors open at once, at the folders' opening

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

void TestPlatform::walkStaysInATreeThatChanges_data()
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

// The walk empties the tree it was given and nothing outside it, however the
// tree changes under it, and says where it could not go on.
void TestPlatform::walkStaysInATreeThatChanges()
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
    QStringList notes = report.steps.filter(QRegularExpression(QStringLiteral("^(moved|folder not removed|file not removed|other)")));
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
void TestPlatform::walkHoldsFewFoldersOpen()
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

void TestPlatform::memRegistry()
{
    platform::MemRegistry reg;
    reg.AddKey(QStringLiteral("System\\A\\Zeta"));
    reg.SetString(QStringLiteral("system\\a\\Alpha"), QStringLiteral("Name"), QStringLiteral("first"));
    reg.SetOther(QStringLiteral("System\\A\\Alpha"), QStringLiteral("List"));
    reg.SetString(QStringLiteral("SYSTEM\\A\\ALPHA"), QStringLiteral("NAME"), QStringLiteral("second"));
    reg.AddKey(QStringLiteral("System\\A\\Mid"));

    // Parents exist, names match without case, subkeys keep the order they came in.
    QVERIFY(reg.KeyExists(QStringLiteral("System")));
    QVERIFY(reg.KeyExists(QStringLiteral("system\\a")));
    QVERIFY(!reg.KeyExists(QStringLiteral("System\\B")));
    QCOMPARE(reg.SubkeyNames(QStringLiteral("System\\A")),
             QStringList({QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Mid")}));
    QCOMPARE(reg.SubkeyNames(QStringLiteral("System\\Nowhere")), QStringList());

    platform::SetLocalMachine(std::make_shared<platform::MemRegistry>(reg));
    platform::RegistryKey key;
    QVERIFY(key.OpenKeyReadOnly(QStringLiteral("System\\A\\alpha")));
    QCOMPARE(key.Value(QStringLiteral("name")).type, platform::RegistryValue::Type::String);
    QCOMPARE(key.ReadString(QStringLiteral("name")), QStringLiteral("second"));
    QCOMPARE(key.Value(QStringLiteral("List")).type, platform::RegistryValue::Type::Other);
    QCOMPARE(key.ReadString(QStringLiteral("List")), QString());
    QCOMPARE(key.Value(QStringLiteral("None")).type, platform::RegistryValue::Type::Missing);
    QCOMPARE(key.SubkeyNames(), QStringList());
    // An opened key keeps the backend it was opened on.
    platform::SetLocalMachine(nullptr);
    QCOMPARE(key.ReadString(QStringLiteral("Name")), QStringLiteral("second"));
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("System\\A\\Alpha")));
}

void TestPlatform::closedKeyReadsNothing()
{
    auto reg = std::make_shared<platform::MemRegistry>();
    reg->SetString(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("x"));
    reg->AddKey(QStringLiteral("K\\Sub"));
    platform::SetLocalMachine(reg);
    platform::RegistryKey key;
    QVERIFY(!key.IsOpen());
    QCOMPARE(key.Value(QStringLiteral("v")).type, platform::RegistryValue::Type::Missing);
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("K\\Other")));
    QCOMPARE(key.ReadString(QStringLiteral("v")), QString());
    QCOMPARE(key.SubkeyNames(), QStringList());
    QVERIFY(key.OpenKeyReadOnly(QStringLiteral("K")));
    QCOMPARE(key.SubkeyNames(), QStringList{QStringLiteral("Sub")});
    platform::SetLocalMachine(nullptr);
}

void TestPlatform::resolverDomain_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("domain");
    QTest::newRow("domain line") << QByteArray("nameserver 10.0.0.1\ndomain firma.no\n") << "pc1" << "firma.no";
    QTest::newRow("search gives its first name")
        << QByteArray("search kontor.firma.no firma.no\nnameserver ::1\n") << "pc1" << "kontor.firma.no";
    QTest::newRow("the last of domain and search wins")
        << QByteArray("domain a.no\nsearch b.no c.no\n") << "pc1.x.no" << "b.no";
    QTest::newRow("tabs and blanks") << QByteArray("domain\t  lan.local  \r\n") << "pc1" << "lan.local";
    QTest::newRow("comments are not read") << QByteArray("# domain no.no\n; search nei.no\n") << "pc1.hjemme.no"
                                            << "hjemme.no";
    QTest::newRow("keyword without a name is not read") << QByteArray("domain\n") << "pc1" << "";
    QTest::newRow("host name after its first dot") << QByteArray() << "pc1.avd.firma.no" << "avd.firma.no";
    QTest::newRow("nothing known") << QByteArray("nameserver 1.1.1.1\n") << "pc1" << "";
}

void TestPlatform::resolverDomain()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, host);
    QFETCH(QString, domain);
    QCOMPARE(platform::registry::ResolverDomain(conf, host), domain);
}

// The system backend on this machine, against what Qt finds by its own means.
void TestPlatform::systemRegistryAnswersFromTheMachine()
{
    platform::SetLocalMachine(nullptr);
    const QString parameters = QStringLiteral("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
    platform::RegistryKey key;
    QVERIFY(key.OpenKeyReadOnly(QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName")));
    const QString host = QSysInfo::machineHostName();
    QCOMPARE(key.ReadString(QStringLiteral("ComputerName")), host.section(u'.', 0, 0));

    QVERIFY(key.OpenKeyReadOnly(parameters));
    QFile conf(QStringLiteral("/etc/resolv.conf"));
    const QByteArray confText = conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    QCOMPARE(key.ReadString(QStringLiteral("Domain")), platform::registry::ResolverDomain(confText, host));

    QStringList expected;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if ((i.flags() & QNetworkInterface::IsUp) && !(i.flags() & QNetworkInterface::IsLoopBack))
            expected.append(i.name());
    }
    QVERIFY(key.OpenKeyReadOnly(parameters + QStringLiteral("\\Interfaces")));
    QStringList names = key.SubkeyNames();
    QStringList sortedNames = names;
    sortedNames.sort();
    expected.sort();
    QCOMPARE(sortedNames, expected);
    // However the key is spelt.
    platform::RegistryKey spelt;
    QVERIFY(spelt.OpenKeyReadOnly(parameters.toLower() + QStringLiteral("\\\\INTERFACES\\")));
    QCOMPARE(spelt.SubkeyNames(), names);
    for (const QString& name : names) {
        QStringList v4;
        for (const QNetworkAddressEntry& e : QNetworkInterface::interfaceFromName(name).addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                v4.append(e.ip().toString());
        }
        platform::RegistryKey one;
        QVERIFY(one.OpenKeyReadOnly(parameters + QStringLiteral("\\Interfaces\\") + name));
        const platform::RegistryValue ip = one.Value(QStringLiteral("IPAddress"));
        if (v4.isEmpty()) {
            QCOMPARE(ip.type, platform::RegistryValue::Type::Missing);
        } else {
            QCOMPARE(ip.type, platform::RegistryValue::Type::String);
            QVERIFY2(v4.contains(ip.text), qPrintable(name + u' ' + ip.text));
        }
    }
    // Neither a spool folder nor a logon key.
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("Network\\Logon")));
    QVERIFY(!key.OpenKeyReadOnly(QStringLiteral("System\\CurrentControlSet\\Control\\Print\\Printers")));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"

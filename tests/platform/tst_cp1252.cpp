// The code page of the suite's files, byte for byte.

#include "platform/core/cp1252.h"
#include "platform/core/inifile.h"
#include "platform/core/textfiles.h"

#include <QTest>

using platform::MemIniFile;

class TestCp1252 : public QObject {
    Q_OBJECT
private slots:
    void everyByteSurvivesDecodeAndEncode();
    void codePageCharacters_data();
    void codePageCharacters();
    void unencodableCharacters();
};

void TestCp1252::everyByteSurvivesDecodeAndEncode()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = platform::cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    QVERIFY(platform::cp1252::canEncode(text));
    QCOMPARE(platform::cp1252::encode(text), all);
}

// clang-format off
void TestCp1252::codePageCharacters_data()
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
// clang-format on

void TestCp1252::codePageCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(platform::cp1252::toUnicode(static_cast<unsigned char>(byte))), unicode);
    unsigned char back = 0;
    QVERIFY(platform::cp1252::fromUnicode(char32_t(unicode), &back));
    QCOMPARE(int(back), byte);
}

void TestCp1252::unencodableCharacters()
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

QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"

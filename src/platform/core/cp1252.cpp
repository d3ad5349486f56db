/*
 * Converts between code page 1252 bytes and UTF-16 text. Only 0x80 to 0x9F need the table:
 * decoding indexes it, encoding searches it. The encoding functions share appendBytes, which never
 * fails but puts "?" for what has no byte; canEncode tells beforehand whether that would happen.
 */
#include "platform/core/cp1252.h"

namespace platform::cp1252 {

namespace {

// 0x80 to 0x9F; every other byte is the character of the same number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool highByteFor(char32_t ch, unsigned char* byte)
{
    // The position gives the byte: U+2122 stands at index 25, so it becomes 0x99. When nothing
    // matches, the caller's byte is left untouched.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

bool fromUnicode(char32_t ch, unsigned char* byte)
{
    // U+0080 to U+009F go through the table: U+0081 is found there, U+0080 is not and gives false.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        *byte = static_cast<unsigned char>(ch);
        return true;
    }
    return highByteFor(ch, byte);
}

bool canEncode(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Half a surrogate pair is never in the table, so characters beyond U+FFFF give false.
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            continue;
        unsigned char b;
        if (!highByteFor(c, &b))
            return false;
    }
    return true;
}

QString decode(const char* data, qsizetype size)
{
    // May start uninitialised because the loop fills every position, one character a byte.
    QString out(size, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = src[i];
        dst[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b;
    }
    return out;
}

namespace {

// The bytes of the text, at most two a character (CR LF for "\n" when asked).
template <bool kCrLf> void appendBytes(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    // Makes room for the longest result, so the loop can write without checks; the last resize
    // trims it. "a\nb" with CR LF reserves 6 bytes and uses 4.
    out.resize(start + (kCrLf ? 2 : 1) * text.size());
    char* dst = out.data() + start;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        unsigned char b;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<unsigned char>(c);
            if (kCrLf && c == u'\n')
                dst[n++] = '\r';
        } else if (!highByteFor(c, &b)) {
            b = '?';
            // Skips the second half, so a pair gives one "?"; a lone half also gives one.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
                ++i;
        }
        dst[n++] = static_cast<char>(b);
    }
    out.resize(start + n);
}

} // namespace

void appendEncoded(QByteArray& out, QStringView text) { appendBytes<false>(out, text); }

QByteArray encodeWithCrLf(QStringView text)
{
    QByteArray out;
    appendBytes<true>(out, text);
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    appendEncoded(out, text);
    return out;
}

} // namespace platform::cp1252

#pragma once
// Windows code page 1252, as an exact 256-entry table.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to U+0081 and so on, so every byte of a file survives a decode and an encode.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform::cp1252 {

// The character for one byte.
char16_t toUnicode(unsigned char byte);

// The byte for one character; false when code page 1252 cannot hold it.
bool fromUnicode(char32_t ch, unsigned char* byte);

// True when every character of the text has a byte in code page 1252.
bool canEncode(QStringView text);

QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

// Characters without a byte become "?" (one per character, also for a surrogate pair).
QByteArray encode(QStringView text);
void appendEncoded(QByteArray& out, QStringView text);
// The same with every "\n" as CR LF.
QByteArray encodeWithCrLf(QStringView text);

} // namespace platform::cp1252

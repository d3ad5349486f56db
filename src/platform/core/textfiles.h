#pragma once
// Whole text files in code page 1252, as the standard text files beside the
// settings file are kept: lines separated by CR LF, no line end added after
// the last line, no header. Inside the program a text has "\n" between lines.

#include <QByteArray>
#include <QString>

namespace platform {

// The file's bytes as a text: CR LF, a lone CR and a lone LF each end a line.
QString TextFromFileBytes(const QByteArray& bytes);
// The text as the file's bytes: every "\n" becomes CR LF. Characters code page
// 1252 cannot hold become "?" (the program's text fields refuse them at input).
QByteArray TextToFileBytes(const QString& text);

// Reads the whole file. False, with the reason, when it cannot be read (a
// missing file included; the caller tests for one first when that is normal),
// and for anything but a regular file within kMaxSharedFileSize (see
// sharedfile.h).
bool ReadTextFile(const QString& path, QString* text, QString* reason = nullptr);

// Writes the whole text, creating the file or replacing its content, as
// SharedFileWriter writes (by rename, or in place with a recovery copy): when
// anything fails the old file stays as it was and no partly written file is
// left. A file whose owner has no write permission, or that this user may not
// write, is not written, and neither is anything but a regular file. Throws
// Error with a text naming the file and the reason.
void WriteTextFile(const QString& path, const QString& text);

} // namespace platform

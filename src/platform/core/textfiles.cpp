#include "platform/core/textfiles.h"

#include "platform/core/cp1252.h"
#include "platform/core/sharedfile.h"

#include <cerrno>

namespace platform {

QString TextFromFileBytes(const QByteArray& bytes)
{
    QString text = cp1252::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QByteArray TextToFileBytes(const QString& text) { return cp1252::encodeWithCrLf(text); }

bool ReadTextFile(const QString& path, QString* text, QString* reason)
{
    QByteArray bytes;
    switch (ReadSharedFile(path, &bytes, reason)) {
    case ReadStatus::Read:
        break;
    case ReadStatus::Missing:
        if (reason)
            *reason = QStringLiteral("filen finnes ikke");
        return false;
    case ReadStatus::Unreadable:
        return false;
    }
    if (text)
        *text = TextFromFileBytes(bytes);
    return true;
}

void WriteTextFile(const QString& path, const QString& text)
{
    // As the settings file: by rename where the new file can be what the old
    // one was to everyone else, else in place with a recovery copy.
    SharedFileWriter file(path);
    file.open();
    file.write(TextToFileBytes(text));
    file.commit();
}

} // namespace platform

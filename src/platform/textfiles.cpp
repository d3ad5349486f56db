#include "textfiles.h"

#include "cp1252.h"
#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    const QFileInfo info(path);
    if (info.isDir()) {
        if (reason)
            *reason = QStringLiteral("stien er en mappe");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    if (text)
        *text = TextFromFileBytes(bytes);
    return true;
}

void WriteTextFile(const QString& path, const QString& text)
{
    auto fail = [&](const QString& reason) {
        throw Error(QStringLiteral("Kan ikke lagre filen %1: %2").arg(path, reason));
    };
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && !(info.permissions() & QFileDevice::WriteOwner))
        fail(QStringLiteral("filen er skrivebeskyttet"));
    // No direct-write fallback: a file that cannot be replaced whole is not
    // written at all, so a failure never leaves half a file behind.
    // Unbuffered, and flush() checked: QSaveFile (Qt 6.4) ignores a failure of
    // the flush in commit(), so a buffered small text on a full disk replaced
    // the old file with an empty one (see MemIniFile::save).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    const QByteArray bytes = TextToFileBytes(text);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit())
        fail(file.errorString());
}

} // namespace platform

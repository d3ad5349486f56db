#include "textfiles.h"

#include "cp1252.h"
#include "error.h"
#include "reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    const QFileInfo info(path);
    if (info.isDir()) {
        if (reason)
            *reason = QStringLiteral("stien er en mappe");
        return false;
    }
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        if (reason)
            *reason = FileReason(file, error);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int error = errno;
        if (reason)
            *reason = FileReason(file, error);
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
    if (info.isDir())
        fail(SystemReason(EISDIR));
    // Each reason from the errno of the call that failed.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(FileReason(file, errno));
    const QByteArray bytes = TextToFileBytes(text);
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = FileReason(file, errno);
        file.cancelWriting();
        fail(reason);
    }
    errno = 0;
    if (!file.commit())
        fail(FileReason(file, errno));
}

} // namespace platform

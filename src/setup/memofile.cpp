#include "setup/memofile.h"

#include "setup/bindings.h"
#include "log/logfile.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/keepcopy.h"
#include "platform/core/reasons.h"
#include "platform/core/textfiles.h"
#include "platform/gui/ui.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace binding {

namespace {

// Whether the bytes are exactly what a save of the text writes (CR LF for
// each line break, code page 1252), without making those bytes.
bool encodesTo(QStringView text, QByteArrayView bytes)
{
    const char16_t* c = text.utf16();
    const char16_t* const end = c + text.size();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const bytesEnd = b + bytes.size();
    for (; c < end; ++c, ++b) {
        if (b == bytesEnd)
            return false;
        if (*c == u'\n') {
            if (*b != '\r' || ++b == bytesEnd || *b != '\n')
                return false;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(*c);
        if (!(*c < 0x80 || (*c >= 0xA0 && *c <= 0xFF)) && !platform::cp1252::fromUnicode(*c, &byte))
            return false;
        if (*b != byte)
            return false;
    }
    return b == bytesEnd;
}

bool holds(const MemoFile::Disk& disk, const QString& text)
{
    return disk.status == platform::ReadStatus::Read && encodesTo(text, disk.bytes);
}

} // namespace

MemoFile::Disk MemoFile::read(const QString& path)
{
    Disk disk;
    disk.status = platform::ReadSharedFile(path, &disk.bytes, &disk.reason);
    // As the load has always tested for the file: nothing there that exists
    // (a link to nothing, a link loop) is a missing file.
    if (disk.status == platform::ReadStatus::Unreadable && !QFileInfo::exists(path))
        disk.status = platform::ReadStatus::Missing;
    return disk;
}

bool MemoFile::show(QPlainTextEdit* memo, const QByteArray& bytes)
{
    const QString text = platform::TextFromFileBytes(bytes);
    // The same text again keeps the cursor and the scrolled position.
    const bool other = text != convert::memoText(memo);
    if (other)
        memo->setPlainText(text);
    SetLoadedValue(memo, -1, convert::memoText(memo));
    return other;
}

bool MemoFile::unchangedSinceLoad(const Disk& now) const { return wrote_ ? holds(now, written_) : now == loaded_; }

void MemoFile::load(QPlainTextEdit* memo, const QString& path, const std::function<void()>& unreadable)
{
    leftToOther_ = false;
    wrote_ = false;
    loaded_ = read(path);
    unread_.clear();
    if (loaded_.status == platform::ReadStatus::Unreadable)
        unread_ = loaded_.reason.isEmpty() ? platform::SystemReason(0) : loaded_.reason;
    if (loaded_.status == platform::ReadStatus::Read) {
        show(memo, loaded_.bytes);
        return;
    }
    if (loaded_.status == platform::ReadStatus::Unreadable && unreadable)
        unreadable();
    // The memo keeps its text: what the user typed into it stays the user's
    // change; a memo never loaded counts as loaded with what it holds.
    if (!LoadedValue(memo, -1).isValid())
        SetLoadedValue(memo, -1, convert::memoText(memo));
}

bool MemoFile::reload(QPlainTextEdit* memo, const QString& path, bool afterSave)
{
    if (afterSave && !leftToOther_)
        return false;
    Disk now = read(path);
    // A file that went away, or cannot be read now, is left to the save: an
    // untouched memo does not bring it back.
    if (now.status != platform::ReadStatus::Read || unchangedSinceLoad(now))
        return false;
    leftToOther_ = false;
    wrote_ = false;
    unread_.clear();
    loaded_ = std::move(now);
    return show(memo, loaded_.bytes);
}

void MemoFile::save(QPlainTextEdit* memo, const QString& path)
{
    // What could not be read is never written over.
    if (!unread_.isEmpty() && QFileInfo::exists(path))
        throw platform::Error(QStringLiteral("Kan ikke lagre filen %1: filen kunne ikke leses (%2), og blir "
                                             "ikke skrevet over.")
                                  .arg(path, unread_));
    const QString text = convert::memoText(memo);
    const QVariant loadedText = LoadedValue(memo, -1);
    const bool touched = !loadedText.isValid() || loadedText.toString() != text;
    const Disk now = read(path);
    const bool changedOnDisk = !unchangedSinceLoad(now);
    if (!touched && changedOnDisk) {
        leftToOther_ = true; // the other program's text stays, and shows after the save
        return;
    }
    // Untouched: written only where that changes the file (a missing file,
    // other line ends).
    if (!touched && holds(now, text))
        return;

    // Both changed it: the other program's text is kept before it is written over.
    QString copy;
    if (touched && changedOnDisk && now.status == platform::ReadStatus::Read && !now.bytes.isEmpty()
        && !holds(now, text)) {
        copy = platform::KeepCopyBeside(
            path, QStringLiteral(".annet-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
            now.bytes);
        textfil::WriteLog(QStringLiteral("ADVARSEL: %1 ble endret av et annet program mens oppsettet var åpent; "
                                         "teksten i oppsettet er lagret, den andre er tatt vare på i %2")
                              .arg(path, copy));
    }
    platform::WriteTextFile(path, text);
    leftToOther_ = false;
    wrote_ = true;
    written_ = text;
    SetLoadedValue(memo, -1, text);
    if (!copy.isEmpty())
        platform::ShowMessage(QStringLiteral("Advarsel"),
                              QStringLiteral("Et annet program endret filen %1 mens du redigerte teksten.\n"
                                             "Teksten din er lagret i filen. Teksten det andre programmet "
                                             "skrev, er tatt vare på i %2.")
                                  .arg(path, copy));
}

} // namespace binding

#include "memofile.h"

#include "bindings.h"
#include "log/textfil.h"
#include "platform/keepcopy.h"
#include "platform/textfiles.h"
#include "platform/ui.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace binding {

MemoFile::Disk MemoFile::read(const QString& path)
{
    Disk disk;
    // As the load has always tested for the file: nothing there that exists
    // (a link to nothing included) is a missing file.
    if (!QFileInfo::exists(path))
        return disk;
    disk.status = platform::ReadSharedFile(path, &disk.bytes);
    return disk;
}

void MemoFile::show(QPlainTextEdit* memo, const QByteArray& bytes)
{
    const QString text = platform::TextFromFileBytes(bytes);
    // The same text again keeps the cursor and the scrolled position.
    if (text != convert::memoText(memo))
        memo->setPlainText(text);
    SetLoadedValue(memo, -1, convert::memoText(memo));
}

void MemoFile::load(QPlainTextEdit* memo, const QString& path, const std::function<void()>& unreadable)
{
    loaded_ = read(path);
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

void MemoFile::reload(QPlainTextEdit* memo, const QString& path)
{
    Disk now = read(path);
    // A file that went away, or cannot be read now, is left to the save: an
    // untouched memo does not bring it back.
    if (now.status != platform::ReadStatus::Read || now == loaded_)
        return;
    loaded_ = std::move(now);
    show(memo, loaded_.bytes);
}

void MemoFile::save(QPlainTextEdit* memo, const QString& path)
{
    const QString text = convert::memoText(memo);
    const QVariant loadedText = LoadedValue(memo, -1);
    const bool touched = !loadedText.isValid() || loadedText.toString() != text;
    const Disk now = read(path);
    const bool changedOnDisk = !(now == loaded_);
    const QByteArray bytes = platform::TextToFileBytes(text);
    if (!touched && (changedOnDisk || (now.status == platform::ReadStatus::Read && now.bytes == bytes)))
        return;

    // Both changed it: the other program's text is kept before it is written over.
    QString copy;
    if (touched && changedOnDisk && now.status == platform::ReadStatus::Read && !now.bytes.isEmpty()
        && now.bytes != bytes) {
        copy = platform::KeepCopyBeside(
            path, QStringLiteral(".annet-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
            now.bytes);
        textfil::WriteLog(QStringLiteral("ADVARSEL: %1 ble endret av et annet program mens oppsettet var åpent; "
                                         "teksten i oppsettet er lagret, den andre er tatt vare på i %2")
                              .arg(path, copy));
    }
    platform::WriteTextFile(path, text);
    loaded_ = Disk{platform::ReadStatus::Read, bytes};
    SetLoadedValue(memo, -1, text);
    if (!copy.isEmpty())
        platform::ShowMessage(QStringLiteral("Advarsel"),
                              QStringLiteral("Et annet program endret filen %1 mens du redigerte teksten.\n"
                                             "Teksten din er lagret i filen. Teksten det andre programmet "
                                             "skrev, er tatt vare på i %2.")
                                  .arg(path, copy));
}

} // namespace binding

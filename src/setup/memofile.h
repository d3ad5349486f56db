#pragma once
// A memo of the "Tekster" tab bound to a whole text file. It remembers what
// the file held when the memo was last loaded or saved, so that a save never
// writes over a text another program put there meanwhile:
//
// - a memo the user has not changed is written only when the file is as it
//   was loaded (or still missing) and would change (a file that is missing, or
//   has other line ends); when another program changed the file, its text
//   stays, and the memo shows it after the save;
// - a changed memo is written; when another program changed the file too, its
//   text is first kept beside it as "<file>.annet-<date>-<time>", which one log
//   line and a message name;
// - a file that exists and could not be read at the last load is never
//   written: the save stops at it with a message naming it and the reason.

#include "platform/core/sharedfile.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QPlainTextEdit;

namespace binding {

class MemoFile {
public:
    // The file's text into the memo. A missing file leaves the memo as it is;
    // so does one that cannot be read, after `unreadable` (when given) has run.
    void load(QPlainTextEdit* memo, const QString& path, const std::function<void()>& unreadable);
    // The same, for an untouched memo whose file has changed since: only a
    // file that can be read, and without any message; afterSave: only when the
    // last save left the file to another program. True when the memo shows
    // another text now.
    bool reload(QPlainTextEdit* memo, const QString& path, bool afterSave);
    // Writes the memo to the file as above. Throws platform::Error when the
    // file, or the copy of the other program's text, cannot be written, and
    // when the file is there but could not be read at the last load.
    void save(QPlainTextEdit* memo, const QString& path);

    struct Disk {
        platform::ReadStatus status = platform::ReadStatus::Missing;
        QByteArray bytes;
        QString reason; // why it could not be read
        bool operator==(const Disk& other) const { return status == other.status && bytes == other.bytes; }
    };

private:
    static Disk read(const QString& path);
    static bool show(QPlainTextEdit* memo, const QByteArray& bytes);
    bool unchangedSinceLoad(const Disk& now) const;

    Disk loaded_;        // the file as the last load or reload read it
    bool wrote_ = false; // the last save wrote the file since: it holds written_
    QString written_;
    QString unread_;           // why the file could not be read at the last load
    bool leftToOther_ = false; // the last save did not write over another program's text
};

} // namespace binding

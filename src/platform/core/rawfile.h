#pragma once
// Files written with the system's own calls and its own result codes: the log,
// which the suite's programs open, append one line to and close again, and a
// download's temporary file, which must be a new file of the program's own.
// Neither is ever written through a link.

#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

// One file opened for writing. Every result is 0 or the system's error number
// (or kNotARegularFile); nothing raises an error.
class RawFile {
public:
    enum class Mode {
        Append,  // written at its end; the file must exist
        Rewrite, // created, or emptied when it exists
    };

    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens `path` (closing what was open before, quietly). Only a regular
    // file with one name is opened, never through a symbolic link: a FIFO,
    // device, socket or folder in its place is never opened in a way that
    // waits, and neither it, a link (dangling or not) nor a file with a second
    // name is ever created, emptied or written (EISDIR for a folder,
    // kSymbolicLink, kSeveralNames, kNotARegularFile for the rest).
    int open(const QString& path, Mode mode);
    // The size of the open file; -1 when nothing is open or it cannot be told.
    qint64 size() const;
    // Writes all of `bytes`, going on after an interrupted call. `written`
    // gets how many of them reached the file, also when the write failed.
    int write(const QByteArray& bytes, qsizetype* written);
    // EBADF when nothing is open; the file counts as closed afterwards in any case.
    int close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens `path` for writing as a new, empty regular file of this program's own,
// and hands it to `file` (which closes it). A regular file already there is
// removed first; a symbolic link, a folder or anything else there is left as
// it is and refused with kNotARegularFile (EISDIR for a folder). A link is
// never followed and no file that another name shares is ever written.
int CreateFreshFile(QFile& file, const QString& path);

// Opens `path` for reading and hands it to `file` (which closes it). Only a
// regular file, or a link to one, is opened: a FIFO, device, socket or folder
// in its place is never opened in a way that waits, and never read (EISDIR
// for a folder, kNotARegularFile for the rest). 0 or the system's error number.
int OpenRegularFileForReading(QFile& file, const QString& path);

} // namespace platform

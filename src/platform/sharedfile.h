#pragma once
// The files this program shares with the suite's other programs (the settings
// file, the standard text files): read and replaced only when they are regular
// files, or symbolic links to regular files, of a sane size.
//
// Anything else in their place (a folder, FIFO, device, socket, a link loop
// or a link to nothing) is never opened in a way that blocks, never read
// without bound and never replaced: it is unreadable, with a reason.
//
// A new content is written to a temporary file beside the old one, which is
// then renamed over it. The temporary files are named "<name>.oppsett-XXXXXX.tmp",
// so a stray one a killed save left behind is plainly this program's. Where the
// folder takes no new file, a writer that allows it writes in place instead:
// a recovery copy of the new content goes to the user's state folder first,
// the old content is written over and cut only at the end, and on a failure
// the old content is put back. The copy is removed once the file is whole;
// RecoverInterruptedSave finishes a save a kill cut short.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace platform {

// A settings or text file larger than this is not read, and not written over.
constexpr qint64 kMaxSharedFileSize = qint64(256) * 1024 * 1024;

// What a file was like when this program last read or wrote it: enough to tell
// by one stat whether it has changed since.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    std::uint64_t checksum = 0;   // of the content
    // The modification time lies so near the moment of the stamp that a later
    // write of the same size could carry the same time: only the content can
    // then tell (read once, when asked, and settled after that).
    bool racy = false;
};

// A checksum of a file's content, fed in pieces (any split gives the same).
class ContentChecksum {
public:
    void add(const char* data, qsizetype n);
    std::uint64_t value() const;

private:
    static constexpr int kBlock = 32;   // four words, one to each lane
    void mixBlock(const unsigned char* block);
    std::uint64_t h_[4] = {14695981039346656037ull, 0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                           0xA4093822299F31D0ull};
    std::uint64_t total_ = 0;
    unsigned char pending_[kBlock];   // the bytes of a block not yet complete
    int pendingCount_ = 0;
};

enum class ReadStatus { Read, Missing, Unreadable };

// Reads the whole file. Missing when nothing is at the path; Unreadable, with a
// reason in Norwegian, for anything but a regular file within the bound or a
// file that cannot be read.
ReadStatus ReadSharedFile(const QString& path, QByteArray* bytes, QString* reason = nullptr,
                          FileStamp* stamp = nullptr);

// Whether the file at the path is no longer what the stamp describes (made,
// replaced, changed, grown, removed). Costs one stat, and one read of the file
// only when the stamp is racy.
bool ChangedSince(const QString& path, FileStamp& stamp);

// Writes a shared file's new content, streamed through write(). Nothing the
// caller sees changes until commit(); a writer destroyed without a commit
// removes what it made. Every failure throws Error with a text naming the file
// and the system's reason.
class SharedFileWriter {
public:
    enum class Mode { AtomicOnly, InPlaceWhenNeeded };

    SharedFileWriter(const QString& path, Mode mode);
    ~SharedFileWriter();
    SharedFileWriter(const SharedFileWriter&) = delete;
    SharedFileWriter& operator=(const SharedFileWriter&) = delete;

    // Checks the path (missing, or a writable regular file or link to one) and
    // opens the temporary file or the recovery copy. Removes this program's
    // stray temporary files of the same name beside the file when asked (the
    // caller holds the lock that keeps other copies of the program out).
    void open(bool removeStrayTemporaryFiles = false);
    void write(QByteArrayView bytes);
    // The file holds the new content; its stamp.
    FileStamp commit();
    bool inPlace() const { return inPlace_; }

private:
    [[noreturn]] void fail(const QString& reason);
    [[noreturn]] void failErrno(int savedErrno);
    void flushBuffer();
    void discard();
    FileStamp commitInPlace();

    QString path_;     // as the caller names it
    QString target_;   // the regular file it leads to
    Mode mode_;
    bool inPlace_ = false;
    bool targetExists_ = false;
    int fd_ = -1;
    QByteArray tempName_;      // encoded; the temporary file or the recovery copy's
    QByteArray recoveryName_;  // in place: the recovery copy once complete
    QByteArray buffer_;
    qint64 written_ = 0;
    ContentChecksum checksum_;
};

// Called at start-up for the settings file: when a recovery copy shows that an
// in-place save of this file did not finish, writes the copy's content into the
// file and removes the copy. Returns the log line that says what happened, or
// an empty text when there was nothing to do.
QString RecoverInterruptedSave(const QString& path);

// Where the recovery copy of the path's in-place save lives ($XDG_STATE_HOME,
// else ~/.local/state, below Tovaldir/).
QString RecoveryCopyPath(const QString& path);

// A lock for one read-merge-write of a shared file: a lock file beside it where
// the folder takes one, else in the user's runtime folder, keyed by the file's
// path. A lock a dead process left is taken over. Throws Error when another
// live process holds it for longer than a save takes.
class SharedFileLock {
public:
    explicit SharedFileLock(const QString& path);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

private:
    struct Impl;
    Impl* d_;
};

} // namespace platform

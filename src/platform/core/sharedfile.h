#pragma once
// The files this program shares with the suite's other programs (the settings
// file, the standard text files): read and replaced only when they are regular
// files, or symbolic links to regular files, of a sane size.
//
// Anything else in their place (a folder, FIFO, device, socket, a link loop
// or a link to nothing) is never opened in a way that blocks, never read
// without bound and never replaced: it is unreadable, with a reason.
//
// Several users of one office share the folder. A new content replaces the
// old file by rename only when the new file can be exactly what the old one
// was to everyone else: this user may write the old file, its owner and group
// can be kept, its ACL and extended attributes copied, and it has no second
// name. The temporary file beside it is named "<name>.oppsett-XXXXXX.tmp", so a
// stray one a killed save left behind is plainly this program's. Otherwise,
// and where the folder takes no new file, the new content is written in place:
// a recovery copy of it goes to the user's state folder first, with a note of
// what the file was (device, inode, size, time stamp and content); the old
// content is written over and cut only at the end, and on a failure it is put
// back. The copy is removed once the file is whole; RecoverInterruptedSave
// finishes a save a kill cut short, when the file is still as the save left it.
// A file this user may not write is never written.

#include "platform/core/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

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
    std::uint64_t checksum = 0; // of the content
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
    static constexpr int kBlock = 32; // four words, one to each lane
    void mixBlock(const unsigned char* block);
    std::uint64_t h_[4] = {14695981039346656037ull, 0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                           0xA4093822299F31D0ull};
    std::uint64_t total_ = 0;
    unsigned char pending_[kBlock]; // the bytes of a block not yet complete
    int pendingCount_ = 0;
};

enum class ReadStatus { Read, Missing, Unreadable };

// Reads the whole file. Missing when nothing is at the path; Unreadable, with a
// reason in Norwegian, for anything but a regular file within the bound or a
// file that cannot be read.
ReadStatus ReadSharedFile(const QString& path, QByteArray* bytes, QString* reason = nullptr,
                          FileStamp* stamp = nullptr);

// The same file read as ReadSharedFile reads it, handed to the sink in pieces
// as they come (never held whole); the sink returns false to stop reading.
ReadStatus ReadSharedFilePieces(const QString& path, const std::function<bool(const char*, qsizetype)>& sink,
                                QString* reason = nullptr);

// Whether the file at the path is no longer what the stamp describes (made,
// replaced, changed, grown, removed). Costs one stat, and one read of the file
// only when the stamp is racy.
bool ChangedSince(const QString& path, FileStamp& stamp);

// Reads the whole file as ReadSharedFile does, for a merge into another
// program's latest content. When the file changes while it is read (its size
// or time stamp differs before and after), or it ends in the middle of a line
// where `endedWithLineEnd` says it used to end with a line end, it waits
// briefly and reads again, until two reads in a row agree and end as the
// file used to, for about two seconds at most (then it takes what is there).
// A wait is said in the log (see SharedFileHooks).
ReadStatus ReadSettledFile(const QString& path, QByteArray* bytes, bool endedWithLineEnd, QString* reason = nullptr);

// What this layer tells the rest of the program: a line for the log, and that
// a save begins (true) or has done (false) waiting for a lock another program
// holds, for a busy cursor. Set once at start-up; either may be empty.
struct SharedFileHooks {
    std::function<void(const QString&)> note;
    std::function<void(bool)> waiting;
};
void SetSharedFileHooks(SharedFileHooks hooks);

// How long a lock another live process holds is waited for: about as long as
// a save can take (the user sees a busy cursor), half a second (as long as a
// save usually takes; nothing shown), or not at all.
enum class LockWait { Bounded, Brief, None };

// The lock is held by another live process (beyond the wait asked for).
class LockBusy : public Error {
public:
    using Error::Error;
};

// A lock for one read-merge-write of a shared file, one for every user and
// every machine that opens the file's folder: an open-file-description record
// lock (which NFS and SMB clients pass to the server) on the lock file
// "<name>.oppsett.lock" beside it. The lock file gets the file's permissions,
// group and ACL, so every user who may write the file may open it for writing
// and take the lock exclusively; a user who can open an existing lock file
// only for reading takes it shared, which still keeps out every writer. Only
// where no lock beside the file can be had at all, a private lock in the
// user's runtime folder ($XDG_RUNTIME_DIR, else a folder of this user's own,
// 0700, in the system's temporary folder) stands in: it keeps out the other
// copies of the program this user runs, not other users, and the log says so
// once. A lock a dead process left is free at once. Throws LockBusy when
// another live process holds the lock beyond the wait, Error (with the
// system's reason) when no lock can be had.
class SharedFileLock {
public:
    explicit SharedFileLock(const QString& path, LockWait wait = LockWait::Bounded);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

private:
    struct Impl;
    Impl* d_;
};

// Tests: called by SharedFileLock between two of its steps on a lock file,
// with the step and the lock file's name: "found" when a lock file is there
// already (before it is opened), "locked" when the lock on an opened lock file
// is set (before it is checked to be still the file at that name). An empty
// hook: nothing is called.
using LockStepHook = std::function<void(const char* step, const QByteArray& lockFile)>;
void SetLockStepHook(LockStepHook hook);

// Called by SharedFileWriter::commit once the new content is whole and
// flushed, just before it replaces a file that exists (by rename or in
// place): the path as the writer was given it, the regular file it leads to,
// and the new content's size and checksum. Whatever the hook does, the save
// goes on (it is not to throw; what it throws is dropped). Set once at
// start-up; empty: nothing is called.
using ReplaceHook = std::function<void(const QString& path, const QString& target, qint64 size, std::uint64_t checksum)>;
void SetReplaceHook(ReplaceHook hook);

// Writes a shared file's new content, streamed through write(). Nothing the
// caller sees changes until commit(); a writer destroyed without a commit
// removes what it made. Every failure throws Error with a text naming the file
// and the system's reason.
class SharedFileWriter {
public:
    explicit SharedFileWriter(const QString& path);
    ~SharedFileWriter();
    SharedFileWriter(const SharedFileWriter&) = delete;
    SharedFileWriter& operator=(const SharedFileWriter&) = delete;

    // Checks the path (missing, or a regular file or a link to one that this
    // user may write), chooses between rename and in place, and opens the
    // temporary file or the recovery copy. `underLock`: the caller holds the
    // file's SharedFileLock, and this program's stray temporary files of the
    // file's name beside it are removed; without it, a save in place takes the
    // lock itself.
    void open(bool underLock = false);
    void write(QByteArrayView bytes);
    // The file holds the new content; its stamp.
    FileStamp commit();
    bool inPlace() const { return inPlace_; }

private:
    [[noreturn]] void fail(const QString& reason);
    [[noreturn]] void failErrno(int savedErrno);
    void beginInPlace(bool underLock);
    void flushBuffer();
    void discard();
    void beforeReplacing();
    FileStamp commitInPlace();

    QString path_;   // as the caller names it
    QString target_; // the regular file it leads to
    bool inPlace_ = false;
    bool targetExists_ = false;
    int fd_ = -1;
    QByteArray tempName_;     // encoded; the temporary file or the recovery copy's
    QByteArray recoveryName_; // in place: the recovery copy once complete
    QByteArray buffer_;
    qint64 written_ = 0;
    ContentChecksum checksum_;
    std::optional<SharedFileLock> lock_; // in place, when the caller holds none
};

// What RecoverInterruptedSave found and did.
struct Recovery {
    enum class Outcome {
        Nothing,  // no save of the file was cut short
        Finished, // the file was still as the cut save left it, and is whole now
        Kept,     // another program changed or replaced the file since: the copy is kept aside
        Failed,   // the copy could not be read or put in
    };
    Outcome outcome = Outcome::Nothing;
    QString text; // the log line; for Kept and Failed also the user's message
};

// Called at start-up for each shared file, under the file's lock (and left
// alone while another copy of the program holds it): when a recovery copy
// shows that an in-place save of the file did not finish, puts the copy's
// content into the file only when the file is still as that save left it (the
// same file, holding the start of the new content and the rest of the old).
// Otherwise the copy is moved aside, where no later save touches it, and the
// text says where it lies. Removes the stray temporary files of the recovery
// copy that killed saves left.
Recovery RecoverInterruptedSave(const QString& path);

// Where the recovery copy of the path's in-place save lives ($XDG_STATE_HOME,
// else ~/.local/state, below Tovaldir/).
QString RecoveryCopyPath(const QString& path);

} // namespace platform

#pragma once
// The settings file held in memory as its lines.
//
// A line that no write touches is written back byte for byte: comments, blank
// lines, spacing, text before the first section, lines that cannot be parsed,
// duplicate keys and the file's own line ends. A write changes the key's line in
// place and keeps the key's spelling; a new key goes after the last key line of
// its section; a new section goes at the end. A new line gets the line end the
// file's own lines use (CR LF in a new file and in one with mixed line ends).
//
// Reading follows what the suite's Windows programs see: a section line is a
// trimmed line starting with "[", its name runs to the first "]" and is trimmed;
// ";" after leading blanks starts a comment line; a key line splits at its first
// "=", name and value trimmed of blanks and tabs; quotes are part of the value.
// Names match without regard to case, for all letters. The first of duplicate
// keys or sections wins, for reads and for writes. A UTF-8 byte order mark at
// the start is no part of the first line's text, and is written back.
//
// The file is shared with the suite's other programs. The store remembers the
// values this program has changed since it last loaded or saved the file; when
// a save finds the file changed on disk, it reads the file again, puts those
// changes into it (this program's value wins a key both changed) and writes
// that. Everything else keeps the other program's bytes.
//
// A change is strong or weak. A strong one (what the user changed) always goes
// in. A weak one (a value written only because every value is written) gives
// way: where the file on disk no longer holds what this store held for the key
// when the change was made (another program changed it, or added a key this
// store did not have), the other program's value stays.

#include "platform/core/sharedfile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace platform {

class MemIniFile {
public:
    enum class LoadResult { Loaded, Missing, Unreadable };
    enum class Strength { Strong, Weak };

    MemIniFile();
    MemIniFile(const MemIniFile&) = delete;
    MemIniFile& operator=(const MemIniFile&) = delete;
    MemIniFile(MemIniFile&&) noexcept = default;
    MemIniFile& operator=(MemIniFile&&) noexcept = default;

    // Reads the whole file. A missing file gives an empty store; a file that
    // exists and cannot be read gives an empty store, Unreadable and the reason
    // (also anything but a regular file, and a file beyond kMaxSharedFileSize).
    LoadResult load(const QString& path, QString* reason = nullptr);

    // Replaces the whole content with the given bytes, as if loaded from a
    // file that does not exist.
    void setContent(const QByteArray& bytes);
    // The file as it would be written.
    QByteArray content() const;

    // Writes the file, under the lock that keeps other copies of this program
    // out (see SharedFileLock; `wait` as it says). When the file on disk is no
    // longer what this store last loaded or saved, this run's changes go into
    // its new content, read once it has settled (which the store then holds).
    // The write is atomic, or in place without ever cutting the file (see
    // SharedFileWriter): on a failure the old file stays whole. Refuses
    // anything but a regular file, a file whose owner has no write permission
    // and one this user may not write. Throws Error (LockBusy when the lock is
    // held elsewhere).
    void save(const QString& path, LockWait wait = LockWait::Bounded);

    // Whether the last save found the file changed on disk and took in its new
    // content: the store may then hold values that another program wrote.
    bool tookInOtherContent() const { return tookInOther_; }

    // When the file on disk is no longer what this store last loaded or saved,
    // reads it and puts this run's changes into it as a save would, without
    // writing anything; the changes stay to be saved (a weak one that gives way
    // is dropped). True when the store took in the file's new content; false
    // when the file is unchanged, gone or unreadable (the store stays as it was).
    bool reload(const QString& path);

    // Whether values have been changed since the last load or save.
    bool hasUnsavedChanges() const { return !changes_.empty(); }
    // Whether the file on disk is no longer what this store last loaded or
    // saved: one stat, as a rule (see ChangedSince).
    bool changedOnDisk(const QString& path) { return ChangedSince(path, stamp_); }
    // The file as this store last loaded, reloaded or saved it.
    const FileStamp& stamp() const { return stamp_; }

    // False when the key (or its section) is missing.
    bool read(QStringView section, QStringView key, QString* value) const;
    QString readString(QStringView section, QStringView key, const QString& fallback = {}) const;
    // One value read from a file's bytes as a load and read() would find it,
    // without building a store (a single read of a large file).
    static bool readOne(QByteArrayView bytes, QStringView section, QStringView key, QString* value);
    // The same from the file, read in pieces as ReadSharedFilePieces reads it,
    // up to the line that settles it.
    static ReadStatus readOne(const QString& path, QStringView section, QStringView key, QString* value, bool* found,
                              QString* reason = nullptr);
    // A value's line breaks become blanks, and characters code page 1252 lacks
    // "?". A new section or key whose name would not read back as written
    // (outside code page 1252, a line break, a blank or tab at either end, "]" in
    // a section name, "=" in a key name or "[" or ";" in front of it) throws
    // Error and changes nothing; an existing one is found as a read finds it.
    // A weak write of a key this run has written strongly stays strong.
    void write(QStringView section, QStringView key, QStringView value, Strength strength = Strength::Strong);

    // Removes every line of the key in the section (a read finds the first
    // of duplicate keys, so all of them go, and a read then finds none), and
    // the whole section: its line and every line up to the next section, of
    // every section of that name. Recorded as changes, put into another
    // program's content as a write is. False when there was nothing to remove.
    bool remove(QStringView section, QStringView key);
    bool removeSection(QStringView section);

    bool hasSection(QStringView section) const;
    // Names as spelled in the file, first occurrences only, in file order.
    QStringList sectionNames() const;
    QStringList keyNames(QStringView section) const;

    void clear();

private:
    enum : std::uint8_t { EolNone, EolLf, EolCrLf, EolCr };

    // A line of the file, 8 bytes: its text (without its line end) is either a
    // piece of buffer_ or a text of its own in owned_ (a line this program wrote).
    struct Line {
        std::uint32_t at;   // where the text starts in buffer_, or its index in owned_
        std::uint32_t bits; // the size in buffer_ << 3 | kOwned | the line end
    };
    static constexpr std::uint32_t kEolMask = 3;
    static constexpr std::uint32_t kOwned = 4;
    static constexpr int kSizeShift = 3;
    static constexpr qsizetype kMaxViewed = qsizetype(0xFFFFFFFFu >> kSizeShift);

    // An open-addressing table of names: each cell holds the name's hash and
    // where the name is (a line of a section, or a section). The names
    // themselves stay in the lines, so loading a file makes no string per key.
    struct Cell {
        std::uint32_t hash;
        int at; // -1: empty
    };
    struct NameTable {
        std::vector<Cell> cells; // empty, or a power of two in size
        int count = 0;
    };

    struct Section {
        QString name;
        std::vector<Line> lines; // lines[0] is the section line, except in the preamble
        NameTable keys;          // first occurrence of each key: index into lines
        int lastKeyLine = 0;     // where a new key goes after; 0 when there is no key line
        bool indexed = false;    // false for the preamble and for duplicate sections
    };

    // A value this program wrote, to be put into the file's latest content.
    enum class ChangeKind : std::uint8_t { Set, RemoveKey, RemoveSection };
    struct Change {
        QString section;
        QString key;
        QString value;
        ChangeKind kind = ChangeKind::Set;
        bool strong = true;
        // For a weak change: what the key held in this store before it (the
        // file as last loaded or saved), which the file must still hold.
        bool hadBase = false;
        QString base;
    };

    template <class Sink> void forEachPiece(Sink&& sink) const;
    void recordChange(QStringView section, QStringView key, QStringView value, Strength strength, const QString* base);
    void takeIn(const QByteArray& disk);
    bool removeLines(QStringView section, const QString* key);
    void indexChanges();
    bool sameAsStamp(const QByteArray& disk) const;
    bool endsWithLineEnd() const;
    const Section* findSection(QStringView name) const;
    int findSectionNumber(QStringView name) const;
    int findKey(const Section& s, QStringView key) const;
    QByteArrayView textOf(const Line& line) const;
    Line ownedLine(const QByteArray& text, std::uint8_t eol);
    void setText(Line& line, const QByteArray& text);

    QByteArray buffer_;               // the loaded bytes that unchanged lines point into
    std::vector<QByteArray> owned_;   // the texts of the lines written since
    std::vector<Section> sections_;   // sections_[0]: the lines before the first section
    NameTable sectionIndex_;          // first occurrence of each section: index into sections_
    std::uint8_t newEol_ = EolCrLf;   // the line end of new lines
    FileStamp stamp_;                 // the file as last loaded or saved
    std::vector<Change> changes_;     // in the order of their first write
    QHash<QString, int> changeIndex_; // folded "section\0key": index into changes_
    bool tookInOther_ = false;        // the last save took in another program's content
};

} // namespace platform

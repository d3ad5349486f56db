#pragma once
// Dated versions of the shared files, kept in a folder of the user's own so
// that any change of the settings file or of a standard text file can be
// undone, and what two contents of them differ in.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One kept version of a shared file.
struct Version {
    QString id;       // its file name in the versions folder, stable: what oppsett-ini prints and takes
    QString fileName; // the file it is a version of: "TOVALDIR.INI", "FIRMA.TXV", ...
    QDateTime when;   // UTC, to the second: when it was replaced
    QString who;      // the tag of who replaced it: "dialog", "fetch", "ini" or "restore"
    qint64 size = 0;
    QString folder; // the versions folder it lies in (set by list and find)
};

struct VersionLimits {
    int count = 50;                          // versions of each file
    qint64 bytes = qint64(20) * 1024 * 1024; // all versions of all files of the folder together
};

// The versions folder: "<name>.<YYYYMMDD>T<HHMMSS>Z[-N].<who>" files, 0600, in a
// folder of the user's own (made 0700 when missing; a link or a folder that is
// not this user's own is refused). Written as the shared files are: temporary
// file, flush, rename, folder flushed. Every failure throws Error (Norwegian).
//
// Only names of that pattern that are regular files are looked at or removed;
// nothing else in the folder is touched, and no link in it is ever followed.
class VersionFolder {
public:
    explicit VersionFolder(const QString& folder); // ends in a separator
    // A versions folder some steps below another one (`base`, ending in a
    // separator, which `folder` starts with): `base` is opened as above, and
    // every step below it as its last step is (never through a link, this
    // user's own, made 0700 when missing).
    VersionFolder(const QString& folder, const QString& base);
    struct KeepResult {
        bool kept = false; // false: the content is the newest kept version's
        QString id;
        int removed = 0; // old versions removed for the limits
    };
    // Keeps the content as the newest version of fileName unless it is byte for
    // byte the newest kept version of that file; then removes the oldest
    // versions beyond the limits (count per file, bytes over all files). A
    // limit of 0 keeps none. A content larger than limits.bytes is not kept
    // (Error). A name taken already (a second version in the same second)
    // gets "-2", "-3" ...; no version is ever written over.
    KeepResult keep(const QString& fileName, QByteArrayView content, const QString& who, const VersionLimits& limits,
                    const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());
    // Newest first. A missing folder has none.
    QList<Version> list(const QString& fileName) const;
    std::optional<Version> find(const QString& id) const;
    QByteArray read(const Version& version) const;

    // The version a file name in the folder stands for; nothing for any other
    // name.
    static std::optional<Version> parseName(const QString& id);

    QString folder() const { return folder_; }

private:
    KeepResult keepIn(const QString& fileName, QByteArrayView content, const QString& who, const VersionLimits& limits,
                      const QDateTime& nowUtc);
    QString folder_;
    QString base_;      // the folder opened by its path
    QStringList steps_; // the folders below it, one by one
};

// A key whose value differs between two contents of the settings file (also a
// key that only one of them holds: the other side is empty then), read as the
// store reads (names without regard to case, first of duplicates).
struct KeyDifference {
    QString section;
    QString key;
    std::optional<QString> then; // in the first content
    std::optional<QString> now;  // in the second
};
// In the order of the first content, then the keys only the second holds.
QList<KeyDifference> IniDifferences(const QByteArray& then, const QByteArray& now);

// The lines of two texts (as TextFromFileBytes reads them) that are not in
// the other, as many times as they are missing there: those only the first
// holds in its order, then those only the second holds in its order. An empty
// text has no lines.
struct LinesThatDiffer {
    QStringList removed; // only in the first
    QStringList added;   // only in the second
};
LinesThatDiffer DifferingLines(const QString& then, const QString& now);
// How many lines differ: a count for the versions' lists of the text files.
int LineDifferences(const QString& then, const QString& now);

} // namespace platform

/*
 * Carries out the commands that list, show, compare and restore kept versions. RunVersionCommand
 * checks the number of words and dispatches, and the handlers that take an ID rely on that check
 * when they read w[1]. diff and restore find the version, map it to its file with fileOf and
 * compare contents through differences, by key for the settings file and by line for a text file.
 * Results go to the Output buffer, failures are thrown as Failure, and the return value is kDone
 * or kNotFound.
 */
#include "tool/iniversions.h"

#include "environment/hs_reg.h"
#include "environment/versions.h"
#include "platform/core/cp1252.h"
#include "platform/core/error.h"
#include "platform/core/paths.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "platform/core/versionstore.h"
#include "tool/inioutput.h"
#include "tool/toolerror.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <optional>

namespace oppsettini {

namespace {

const QString kHistory = QStringLiteral("history");
const QString kShow = QStringLiteral("show");
const QString kDiff = QStringLiteral("diff");
const QString kRestore = QStringLiteral("restore");

Failure usage(const QString& text) { return Failure{kUsage, text + QStringLiteral("\nSe «oppsett-ini --help».")}; }

// The path of the versioned file of that name ("FIRMA.TXV"), without regard
// to case; empty when none has it.
QString versionedFile(const QString& name)
{
    for (const QString& file : hs_reg::VersionedFiles()) {
        if (platform::paths::fileName(file).compare(name, Qt::CaseInsensitive) == 0)
            return file;
    }
    return {};
}

// An exact compare: a path spelled otherwise than SettingsPath() spells it would be compared by
// lines instead of keys.
bool isSettingsFile(const QString& path) { return path == hs_reg::SettingsPath(); }

// The file's content now; empty for a missing file.
QByteArray currentContent(const QString& path)
{
    QByteArray bytes;
    QString reason;
    // An unreadable file must not pass as empty, or a comparison would show all its keys or lines
    // as gone.
    if (platform::ReadSharedFile(path, &bytes, &reason) == platform::ReadStatus::Unreadable)
        throw Failure{kFileError, QStringLiteral("Filen %1 kan ikke leses: %2").arg(path, reason)};
    return bytes;
}

// An ID names a version of the settings file worked on, or of a text file
// beside it: it is looked for in their versions folder only.
platform::Version findVersion(const QString& id)
{
    const QString folder = hs_reg::VersionsFolderOf(hs_reg::SettingsPath());
    std::optional<platform::Version> v;
    try {
        if (!folder.isEmpty())
            v = platform::VersionFolder(folder, hs_reg::VersionsFolder()).find(id);
    } catch (const platform::Error& e) {
        throw Failure{kFileError, e.message()};
    }
    if (!v)
        throw Failure{kNotFound, QStringLiteral("Fant ingen versjon med ID %1 i %2.").arg(id, folder)};
    return *v;
}

// Turns a failed read into kFileError, which ends the command. history calls hs_reg::ReadVersion
// itself instead, so that one bad version costs only its own count.
QByteArray readVersion(const platform::Version& v)
{
    try {
        return hs_reg::ReadVersion(v);
    } catch (const platform::Error& e) {
        throw Failure{kFileError, e.message()};
    }
}

// The file a version is a version of.
QString fileOf(const platform::Version& v)
{
    const QString path = versionedFile(v.fileName);
    // versionedFile ignores case, so the second test asks for the exact spelling: a version of
    // "firma.txv" is not taken for one of "FIRMA.TXV".
    if (path.isEmpty() || platform::paths::fileName(path) != v.fileName)
        throw Failure{kUsage,
                      QStringLiteral("Versjonen %1 er en versjon av %2, som ikke er innstillingsfilen %3 "
                                     "eller en av tekstfilene ved siden av den.")
                          .arg(v.id, v.fileName, hs_reg::SettingsPath())};
    return path;
}

QString shown(const std::optional<QString>& value) { return value ? *value : kMissingValue; }

// What differs from `then` to `now`: "SECTION.KEY: then -> now" for the
// settings file, "-" and "+" lines for a text file.
QStringList differences(const QString& path, const QByteArray& then, const QByteArray& now)
{
    // The order of the arguments sets the direction: a dry run of restore passes the file's
    // content as `then` and the version as `now`, so the arrows show what the restore would do.
    QStringList lines;
    if (isSettingsFile(path)) {
        for (const platform::KeyDifference& d : platform::IniDifferences(then, now))
            lines << ChangeLine(d.section, d.key, shown(d.then), shown(d.now));
        return lines;
    }
    const platform::LinesThatDiffer d = platform::DifferingLines(platform::TextFromFileBytes(then),
                                                                 platform::TextFromFileBytes(now));
    for (const QString& line : d.removed)
        lines << u'-' + line;
    for (const QString& line : d.added)
        lines << u'+' + line;
    return lines;
}

int changeCount(const QString& path, const QByteArray& then, const QByteArray& now)
{
    if (isSettingsFile(path))
        return int(platform::IniDifferences(then, now).size());
    return platform::LineDifferences(platform::TextFromFileBytes(then), platform::TextFromFileBytes(now));
}

int history(const QStringList& w, Output& out)
{
    QString path = hs_reg::SettingsPath();
    if (w.size() > 1) {
        path = versionedFile(platform::paths::fileName(w[1]));
        if (path.isEmpty()) {
            QStringList names;
            for (const QString& file : hs_reg::VersionedFiles())
                names << platform::paths::fileName(file);
            throw usage(QStringLiteral("Det finnes ingen versjoner av %1: bare av %2.").arg(w[1], names.join(u", ")));
        }
    }
    QList<platform::Version> versions;
    try {
        versions = hs_reg::VersionsOf(path);
    } catch (const platform::Error& e) {
        throw Failure{kFileError, e.message()};
    }
    if (versions.isEmpty()) {
        Complain(QStringLiteral("Ingen versjoner av %1 er tatt vare på (i %2).")
                     .arg(platform::paths::fileName(path), hs_reg::VersionsFolderOf(path)));
        return kNotFound;
    }
    // Read once, so that the rows are counted against the same content even if the file changes
    // meanwhile.
    const QByteArray now = currentContent(path);
    QList<QStringList> rows{
        {QStringLiteral("ID"), QStringLiteral("TID"), QStringLiteral("HVEM"), QStringLiteral("ENDRINGER")}};
    for (const platform::Version& v : versions) {
        QString changes;
        try {
            changes = QString::number(changeCount(path, hs_reg::ReadVersion(v), now));
        } catch (const platform::Error&) {
            changes = QStringLiteral("?"); // one that cannot be read: the rest are listed
        }
        rows << QStringList{v.id, v.when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), v.who, changes};
    }
    // Each column is as wide as its longest cell, heading included: with IDs of 10 characters,
    // "ID" gets 8 blanks and then the 2 between columns. The last cell is added unpadded, so no
    // line is filled out with blanks.
    QList<qsizetype> widths(4, 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < 3; ++c)
            line += row[c].leftJustified(widths[c]) + QStringLiteral("  ");
        out.line(line + row[3]);
    }
    return kDone;
}

int show(const QStringList& w, const VersionOptions& o, Output& out)
{
    // fileOf is not asked here, so a version of a file outside the known list can still be shown.
    // The content goes out through bytes(), which adds no line feed of its own.
    const QByteArray bytes = readVersion(findVersion(w[1]));
    out.bytes(o.raw ? bytes : platform::cp1252::decode(bytes).toUtf8());
    return kDone;
}

int diff(const QStringList& w, Output& out)
{
    const platform::Version v = findVersion(w[1]);
    const QString path = fileOf(v);
    QByteArray now;
    if (w.size() > 2) {
        const platform::Version other = findVersion(w[2]);
        // The first version's file decides how both contents are parsed, so the second has to
        // belong to the same file.
        if (other.fileName != v.fileName)
            throw usage(QStringLiteral("%1 og %2 er versjoner av to forskjellige filer (%3 og %4).")
                            .arg(v.id, other.id, v.fileName, other.fileName));
        now = readVersion(other);
    } else {
        now = currentContent(path);
    }
    const QStringList lines = differences(path, readVersion(v), now);
    for (const QString& line : lines)
        out.line(line);
    // kNotFound here means that something differs. Settings that differ only in comments or
    // spacing give no lines and so kDone.
    return lines.isEmpty() ? kDone : kNotFound;
}

int restore(const QStringList& w, const VersionOptions& o, Output& out, QStringList* logged)
{
    const platform::Version v = findVersion(w[1]);
    const QString path = fileOf(v);
    // Read for a real restore too, though only the dry run uses the bytes: an unreadable version
    // fails here, before the lock is tried.
    const QByteArray bytes = readVersion(v);
    if (o.dryRun) {
        const QByteArray now = currentContent(path);
        // Bytes are compared before keys, so a change in comments alone still counts: `lines` is
        // then empty, the note below is printed and the result is kNotFound.
        if (now == bytes)
            return kDone;
        const QStringList lines = differences(path, now, bytes);
        for (const QString& line : lines)
            out.line(line);
        if (lines.isEmpty())
            out.line(QStringLiteral("(ingen nøkler endres, bare filens kommentarer, mellomrom eller linjeslutt)"));
        return kNotFound;
    }
    // The lock is waited for as a save waits for it (--wait).
    QElapsedTimer clock;
    clock.start();
    // Each attempt asks for no waiting, and the loop sleeps 50 ms after a busy one; other errors
    // end it at once. The clock is read only after a busy attempt, so a wait of 0 still tries
    // once, and a wait of 1 gives up at the first busy attempt from 1000 ms on.
    for (;;) {
        try {
            // A false result also ends as kDone but leaves no log entry.
            if (hs_reg::RestoreVersion(v, path, platform::LockWait::None))
                logged->append(QStringLiteral("%1 gjenopprettet fra versjonen %2").arg(path, v.id));
            return kDone;
        } catch (const platform::LockBusy& e) {
            if (clock.elapsed() >= qint64(o.waitSeconds * 1000))
                throw Failure{kLockBusy, e.message()};
            QThread::msleep(50);
        } catch (const platform::Error& e) {
            throw Failure{kFileError, e.message()};
        }
    }
}

} // namespace

QStringList VersionedFilesBeside(const QString& settingsPath)
{
    const QString folder = platform::paths::folderOf(settingsPath);
    QStringList files{settingsPath, folder + QStringLiteral("oppsett.TXT")};
    for (const char* name : {"FIRMA.TXV", "FIRMA.TXP", "FIRMA.TXB", "FIRMA.TXL"})
        files << folder + QLatin1String(name);
    return files;
}

bool IsVersionCommand(const QString& command)
{
    // The match is exact, case included. It has to come before RunVersionCommand, which treats any
    // word other than the first three commands as a restore.
    return command == kHistory || command == kShow || command == kDiff || command == kRestore;
}

int RunVersionCommand(const QStringList& w, const VersionOptions& o, Output& out, QStringList* logged)
{
    const QString& command = w[0];
    // w[0] is the command, so the limits count the words after it: need(1, 2) lets "diff A" and
    // "diff A B" through and refuses "diff" alone.
    const auto need = [&](qsizetype least, qsizetype most, const char* form) {
        if (w.size() - 1 < least || w.size() - 1 > most)
            throw usage(QStringLiteral("Bruk: oppsett-ini %1").arg(QString::fromUtf8(form)));
    };
    if (command == kHistory) {
        need(0, 1, "history [FIL]");
        return history(w, out);
    }
    if (command == kShow) {
        need(1, 1, "show ID");
        return show(w, o, out);
    }
    if (command == kDiff) {
        need(1, 2, "diff ID [ID2]");
        return diff(w, out);
    }
    need(1, 1, "restore ID");
    return restore(w, o, out, logged);
}

} // namespace oppsettini

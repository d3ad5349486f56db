/*
 * Keeps the old content of the settings and text files when they are replaced, and puts a kept
 * version back on request. StartKeepingVersions hangs beforeReplace on the shared writer; the hook
 * checks the path against VersionedFiles, reads the old bytes and, if they differ from the new
 * ones, hands them to keepContent, which stores them in the folder VersionsFolderOf gives.
 * KeepVersionOf does the same for callers that ask directly. RestoreVersion writes through the
 * same writer, so while versions are kept, the content it replaces becomes a version too.
 */
#include "environment/versions.h"

#include "environment/hs_reg.h"
#include "environment/internal.h"
#include "log/logfile.h"
#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/sharedfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>
#include <vector>

namespace hs_reg {

namespace {

const QString kSection = QStringLiteral("OPPSETT");
const QString kCountKey = QStringLiteral("Versjoner");
const QString kMiBKey = QStringLiteral("VersjonerMiB");

struct State {
    // Gates both beforeReplace and KeepVersionOf; off until StartKeepingVersions and again after
    // ResetVersions.
    bool keeping = false;
    QString maker = QStringLiteral("dialog");
    std::vector<QString> makers; // the VersionMakers open, innermost last
    QStringList files;           // VersionedFiles named by the program; empty: the default
    std::function<void(const QString&)> log;
};

State& state()
{
    static State s;
    return s;
}

// A function set with SetVersionLog gets the line instead of the log file, not as well.
void log(const QString& line)
{
    if (state().log)
        state().log(line);
    else
        textfil::WriteLog(line);
}

// Starts from the defaults of VersionLimits and replaces only what is a whole number of 0 or more.
// " 10 " gives 10; "abc", "-3" and a number too large for an int all end below 0 and leave the
// default.
platform::VersionLimits limitsFrom(const std::optional<QString>& count, const std::optional<QString>& mib)
{
    platform::VersionLimits limits;
    if (count) {
        const int n = TextToInt(count->trimmed(), -1);
        if (n >= 0)
            limits.count = n;
    }
    if (mib) {
        const int n = TextToInt(mib->trimmed(), -1);
        // Widened before the multiplication: 3000 MiB is 3145728000 bytes, more than an int holds.
        if (n >= 0)
            limits.bytes = qint64(n) * 1024 * 1024;
    }
    return limits;
}

// Keeps the content a change replaces in the versions folder of the file
// `path`; a failure is one log line.
void keepContent(const QString& path, const QString& name, const QByteArray& content,
                 const platform::VersionLimits& limits)
{
    // Empty when there is no maker folder; then nothing is kept and nothing is logged.
    const QString folder = VersionsFolderOf(path);
    if (folder.isEmpty())
        return;
    // The errors caught here stop at the log, so a version that cannot be kept does not hold up
    // the save that replaces the file.
    try {
        platform::VersionFolder store(folder, VersionsFolder());
        const platform::VersionFolder::KeepResult result = store.keep(name, content, CurrentVersionMaker(), limits);
        if (result.removed > 0) {
            log(QStringLiteral("Versjoner: fjernet %1 eldre %2 i %3 (grensene er %4 per fil og %5 MiB i alt)")
                    .arg(result.removed)
                    .arg(result.removed == 1 ? QStringLiteral("versjon") : QStringLiteral("versjoner"), folder)
                    .arg(limits.count)
                    .arg(limits.bytes / (1024 * 1024)));
        }
    } catch (const platform::Error& e) {
        log(QStringLiteral("FEIL: ") + e.message());
    } catch (const std::exception& e) {
        log(QStringLiteral("FEIL: Kan ikke ta vare på den forrige versjonen av %1: %2")
                .arg(name, QString::fromLocal8Bit(e.what())));
    }
}

// Reads the file a change replaces; nothing when it is missing (a failure to
// read it is one log line).
std::optional<QByteArray> currentContent(const QString& name, const QString& path)
{
    QByteArray bytes;
    QString reason;
    switch (platform::ReadSharedFile(path, &bytes, &reason)) {
    case platform::ReadStatus::Read:
        return bytes;
    case platform::ReadStatus::Missing:
        return std::nullopt;
    case platform::ReadStatus::Unreadable:
        break;
    }
    log(QStringLiteral("FEIL: Kan ikke ta vare på den forrige versjonen av %1: filen %2 kan ikke leses: %3")
            .arg(name, path, reason));
    return std::nullopt;
}

bool isSettingsName(const QString& name) { return name == platform::paths::fileName(SettingsPath()); }

void keepReplaced(const QString& path, const QString& name, const QByteArray& old)
{
    // The settings file brings its own limits, taken from the bytes about to be replaced; for the
    // other files the limits are read from the settings file on disk.
    keepContent(path, name, old, isSettingsName(name) ? VersionLimitsFrom(old) : VersionLimitsFromSettings());
}

// The file a path leads to; for a missing file, the path made absolute.
QString canonical(const QString& path)
{
    if (path.isEmpty())
        return {};
    // canonicalFilePath is empty for a file that does not exist, so a missing file is compared by
    // its normalised path instead.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? platform::paths::normalise(path) : real;
}

// The versioned file (of VersionedFiles) the path is, by its name or through a
// link; empty for any other file.
QString versionedPath(const QString& path)
{
    const QString name = platform::paths::fileName(path);
    const QStringList files = VersionedFiles();
    // By name first: a save of any other file costs no look at the folders.
    QString wanted;
    // With the same file name in several folders the last one stays in wanted; the loop further
    // down still finds the others by their real path.
    for (const QString& f : files) {
        if (!f.isEmpty() && platform::paths::fileName(f) == name)
            wanted = f;
    }
    const QString real = canonical(path);
    if (real.isEmpty())
        return {};
    if (!wanted.isEmpty() && canonical(wanted) == real)
        return wanted;
    // Through a link: the file a versioned name leads to.
    for (const QString& f : files) {
        // The answer is the path as listed, not the one asked about, so a link shares name and
        // versions with the file it leads to.
        if (!f.isEmpty() && canonical(f) == real)
            return f;
    }
    return {};
}

// The real path of the folder a file lies in (the file itself may be a link
// to elsewhere: its versions lie with those of the files beside it), without
// a trailing separator; for a missing folder, the path made absolute.
QString realFolderOf(const QString& path)
{
    QString folder = platform::paths::folderOf(platform::paths::normalise(path));
    // The size check leaves a lone separator, the root folder, as it is.
    while (folder.size() > 1 && folder.endsWith(platform::paths::kSep))
        folder.chop(1);
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? folder : real;
}

// The shared writer's hook: before a versioned file is replaced with other bytes.
void beforeReplace(const QString& path, const QString& target, qint64 size, std::uint64_t checksum)
{
    if (!state().keeping)
        return;
    const QString versioned = versionedPath(path);
    if (versioned.isEmpty())
        return;
    // The name comes from the listed file, but the bytes are read from target.
    const QString name = platform::paths::fileName(versioned);
    const std::optional<QByteArray> old = currentContent(name, target);
    if (!old)
        return;
    // The checksum is worked out only when the sizes agree; a different size already means
    // different content.
    if (old->size() == size) {
        platform::ContentChecksum sum;
        sum.add(old->constData(), old->size());
        if (sum.value() == checksum)
            return; // the same bytes again: nothing changes
    }
    keepReplaced(versioned, name, *old);
}


} // namespace

namespace internal {

void ResetVersions()
{
    State& s = state();
    // Drops open makers as well; this is why ~VersionMaker checks for an empty list.
    s = State{};
}

} // namespace internal

QString VersionsFolder()
{
    const QString maker = MakerFolder();
    // Joined without a separator: the maker folder has to end with one.
    return maker.isEmpty() ? QString() : maker + QStringLiteral("backup/oppsett/");
}

QString VersionsFolderName(const QString& folder)
{
    QString readable = folder;
    // The percent sign goes first; the other way round, the %2F made from a slash would become
    // %252F. The folder /srv/a%b gives %2Fsrv%2Fa%25b.
    readable.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F"));
    const QByteArray name = QFile::encodeName(readable);
    // Both lengths count encoded bytes, not characters. A name of 300 bytes is cut to its last 120
    // at most, and with 16 hash digits and the tilde comes to no more than 137.
    constexpr qsizetype kLongest = 200;
    constexpr qsizetype kTail = 120;
    if (name.size() <= kLongest)
        return readable;
    // The end of the path tells the folder apart best; the hash, the rest.
    qsizetype from = name.size() - kTail;
    while (from < name.size() && (quint8(name[from]) & 0xC0) == 0x80)
        ++from; // not in the middle of a character
    // Each percent sign in the name starts an escape of three characters, so a look two places
    // back is enough. If the tail would start at the F of %2Fdata, the sign is two back and one
    // step gives "data". A name this long puts from at 81 or more, so both looks stay inside it.
    if (name[from - 1] == '%')
        from += 2; // nor of an escape
    else if (name[from - 2] == '%')
        from += 1;
    // Hashed from the whole folder path, so two long paths with the same tail get different names.
    // The result names a folder on disk: after a change to this scheme, versions already kept
    // would no longer be found.
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(hash) + u'~' + QFile::decodeName(name.mid(from));
}

QString VersionsFolderOf(const QString& path)
{
    const QString base = VersionsFolder();
    if (base.isEmpty() || path.isEmpty())
        return base;
    const QString versioned = versionedPath(path);
    const QString folder = realFolderOf(versioned.isEmpty() ? path : versioned);
    // Only the folders are compared, so each file beside the maker folder's TOVALDIR.INI has its
    // versions directly in the base. A file in /srv/b has them in mapper/%2Fsrv%2Fb below it.
    if (folder == realFolderOf(MakerFolder() + QStringLiteral("etc/") + QStringLiteral("TOVALDIR.INI")))
        return base;
    return base + QStringLiteral("mapper/") + VersionsFolderName(folder) + platform::paths::kSep;
}

platform::VersionLimits VersionLimitsFrom(const QByteArray& settingsBytes)
{
    std::optional<QString> count;
    std::optional<QString> mib;
    QString value;
    if (platform::MemIniFile::readOne(settingsBytes, kSection, kCountKey, &value))
        count = value;
    if (platform::MemIniFile::readOne(settingsBytes, kSection, kMiBKey, &value))
        mib = value;
    return limitsFrom(count, mib);
}

// Reads the file on disk, not the loaded store, so a limit changed but not yet saved does not
// count. Without a path, a readable file or the key, the default holds.
platform::VersionLimits VersionLimitsFromSettings()
{
    std::optional<QString> count;
    std::optional<QString> mib;
    QString value;
    bool found = false;
    const QString path = SettingsPath();
    if (!path.isEmpty()) {
        if (platform::MemIniFile::readOne(path, kSection, kCountKey, &value, &found) == platform::ReadStatus::Read
            && found)
            count = value;
        if (platform::MemIniFile::readOne(path, kSection, kMiBKey, &value, &found) == platform::ReadStatus::Read
            && found)
            mib = value;
    }
    return limitsFrom(count, mib);
}

// Sets the name used when no VersionMaker is open; an open one goes before it.
void SetVersionMaker(const QString& who) { state().maker = who; }

QString CurrentVersionMaker() { return state().makers.empty() ? state().maker : state().makers.back(); }

VersionMaker::VersionMaker(const QString& who) { state().makers.push_back(who); }

// Takes off the last name whoever put it there, so VersionMakers have to close in the reverse
// order of opening, as locals in nested blocks do.
VersionMaker::~VersionMaker()
{
    if (!state().makers.empty())
        state().makers.pop_back();
}

QStringList VersionedFiles()
{
    if (!state().files.isEmpty())
        return state().files;
    // Put together at each call, so it follows SetSettingsPath. With no settings path the first
    // entry is empty, and versionedPath skips it.
    return QStringList{SettingsPath()} + StandardTextFiles();
}

void SetVersionedFiles(const QStringList& paths) { state().files = paths; }

QString VersionedNameOf(const QString& path)
{
    const QString versioned = versionedPath(path);
    return versioned.isEmpty() ? QString() : platform::paths::fileName(versioned);
}

void SetVersionLog(std::function<void(const QString&)> log) { state().log = std::move(log); }

void StartKeepingVersions()
{
    platform::SetReplaceHook(beforeReplace);
    state().keeping = true;
}

// The hook stays in place and returns at once while the flag is off.
void StopKeepingVersions() { state().keeping = false; }

void KeepVersionOf(const QString& path, const QString& replacement)
{
    if (!state().keeping)
        return;
    try {
        const QString versioned = versionedPath(path);
        if (versioned.isEmpty())
            return;
        const QString name = platform::paths::fileName(versioned);
        const std::optional<QByteArray> old = currentContent(name, path);
        if (!old)
            return;
        // The replacement is the path of a file with the new content. If it equals the old,
        // nothing is kept; if it cannot be read, the old content is kept all the same.
        if (!replacement.isEmpty()) {
            QByteArray fresh;
            if (platform::ReadSharedFile(replacement, &fresh) == platform::ReadStatus::Read && fresh == *old)
                return;
        }
        keepReplaced(versioned, name, *old);
    } catch (...) {
        log(QStringLiteral("FEIL: Kan ikke ta vare på den forrige versjonen av %1").arg(path));
    }
}

QList<platform::Version> VersionsOf(const QString& path)
{
    const QString folder = VersionsFolderOf(path);
    // A file that is not among the versioned ones is looked up by its own name.
    QString name = VersionedNameOf(path);
    if (name.isEmpty())
        name = platform::paths::fileName(path);
    if (folder.isEmpty() || name.isEmpty())
        return {};
    return platform::VersionFolder(folder, VersionsFolder()).list(name);
}

QByteArray ReadVersion(const platform::Version& version)
{
    const QString base = VersionsFolder();
    if (base.isEmpty())
        throw platform::Error(QStringLiteral("Kan ikke lese versjonen %1: det er ingen mappe for versjoner (%2).")
                                  .arg(version.id, MakerFolderNotFound()));
    // The version's own folder goes first; the base serves a version that names none.
    return platform::VersionFolder(version.folder.isEmpty() ? base : version.folder, base).read(version);
}

// Gives true when the file was written and false when it already held these bytes; all else is an
// exception. LockBusy is passed on as its own type, so a caller can tell "try again" from a
// refusal.
bool RestoreVersion(const platform::Version& version, const QString& path, platform::LockWait wait)
{
    // Always throws, so the code after a call to it can count on the check having held.
    const auto refuse = [&](const QString& reason) {
        throw platform::Error(QStringLiteral("Kan ikke gjenopprette %1: %2").arg(path, reason));
    };
    const QString settings = canonical(SettingsPath());
    const bool isSettings = !settings.isEmpty() && canonical(path) == settings;
    const QString name = VersionedNameOf(path);
    if (name.isEmpty() || name != version.fileName)
        refuse(
            QStringLiteral("versjonen %1 er en versjon av %2, ikke av denne filen").arg(version.id, version.fileName));
    const QString folder = version.folder.isEmpty() ? VersionsFolder() : version.folder;
    // The name alone is not enough: a settings file of the same name in another folder has its
    // versions elsewhere.
    if (folder != VersionsFolderOf(path))
        refuse(QStringLiteral("versjonen %1 er en versjon av %2 i en annen mappe for innstillinger (versjonene av "
                              "denne filen ligger i %3)")
                   .arg(version.id, version.fileName, VersionsFolderOf(path)));
    // For the loaded settings this also covers a file that could not be read at load, which the
    // two checks below do not look at.
    if (isSettings && IniFileLoaded() && SettingsFileProtected())
        refuse(QStringLiteral("programmet skriver ikke denne filen (den er skrivebeskyttet, denne brukeren har ikke "
                              "skrivetilgang til den, eller den kunne ikke leses)"));
    if (platform::paths::isReadOnlyFile(path))
        refuse(QStringLiteral("filen er skrivebeskyttet"));
    if (platform::paths::isNotWritableByThisUser(path))
        refuse(QStringLiteral("denne brukeren har ikke skrivetilgang til filen"));
    // Read before anything is written or locked, so a version that cannot be read leaves the file
    // as it was.
    const QByteArray bytes = ReadVersion(version);
    // The folder keys waiting to be written go into the content replaced.
    if (isSettings)
        WriteCollectedNow();
    std::optional<platform::SharedFileLock> lock;
    try {
        lock.emplace(path, wait);
    } catch (const platform::LockBusy&) {
        throw platform::LockBusy(
            QStringLiteral("Kan ikke gjenopprette %1: et annet program lagrer filen akkurat nå; prøv igjen om litt.")
                .arg(path));
    } catch (const platform::Error& e) {
        refuse(e.message());
    }
    {
        // Read under the lock, so that the comparison holds for the content about to be replaced.
        QByteArray current;
        QString reason;
        const platform::ReadStatus status = platform::ReadSharedFile(path, &current, &reason);
        if (status == platform::ReadStatus::Unreadable)
            refuse(reason);
        if (status == platform::ReadStatus::Read && current == bytes)
            return false;
        // Has to be open while the writer replaces the file: the hook asks CurrentVersionMaker
        // then, and the replaced content is marked "restore".
        const VersionMaker maker(QStringLiteral("restore"));
        platform::SharedFileWriter file(path);
        file.open(true);
        file.write(bytes);
        file.commit();
    }
    // Released before the reload, once the writer is gone with its block.
    lock.reset();
    // The store still holds the values from before the restore; loading again brings in the
    // restored ones and raises SettingsGeneration.
    if (isSettings && IniFileLoaded()) {
        FreeIniFile();
        LoadIniFile();
    }
    return true;
}

} // namespace hs_reg

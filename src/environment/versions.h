#pragma once
// Versions of the settings file and of the standard text files: before a save
// replaces one of them with other bytes, the content it replaces is kept in
// the versions folder, tagged with who made the change, so that every change
// can be undone.

#include "platform/core/sharedfile.h"
#include "platform/core/versionstore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace hs_reg {

// <maker folder>/backup/oppsett/ ; empty when there is no maker folder.
QString VersionsFolder();
// The versions folder of a file: the versions of the files of one settings
// folder lie together, apart from every other folder's. Those of the maker
// folder's "etc" folder lie in VersionsFolder() itself, those of any other
// folder in VersionsFolder() + "mapper/" + VersionsFolderName(its real path)
// + "/". A versioned file (VersionedFiles) reached through another name counts
// as that file. Empty when there is no maker folder.
QString VersionsFolderOf(const QString& path);
// The name of the versions folder of the settings folder `folder` (its real
// path, without a trailing separator), readable: "%" as "%25", "/" as "%2F";
// one longer than 200 bytes as 16 hex digits of a hash of the path, "~" and
// its last 120 bytes.
QString VersionsFolderName(const QString& folder);
// The limits, from section "OPPSETT" of the settings file on disk: "Versjoner"
// (versions of each file, 50) and "VersjonerMiB" (MiB for all those of one
// versions folder, 20); a missing
// or unusable value reads as its default, 0 keeps none.
platform::VersionLimits VersionLimitsFromSettings();
// The same read from the settings file's bytes.
platform::VersionLimits VersionLimitsFrom(const QByteArray& settingsBytes);

// Who this process's saves are made by, as their versions are tagged: the
// program sets "dialog" at start-up, oppsett-ini "ini".
void SetVersionMaker(const QString& who);
// The tag of the saves made now.
QString CurrentVersionMaker();
// While one is open, saves are tagged `who` ("fetch", "restore").
class VersionMaker {
public:
    explicit VersionMaker(const QString& who);
    ~VersionMaker();
    VersionMaker(const VersionMaker&) = delete;
    VersionMaker& operator=(const VersionMaker&) = delete;
};

// The files whose versions are kept: the settings file (SettingsPath) and the
// standard text files (StandardTextFiles). A program may name them itself
// (oppsett-ini names the setup program's text file, not one after its own
// name); an empty list gives the default back.
QStringList VersionedFiles();
void SetVersionedFiles(const QStringList& paths);
// The name the versions of the path are kept under ("TOVALDIR.INI",
// "FIRMA.TXV", ...), also through a link; empty for any other file.
QString VersionedNameOf(const QString& path);

// Where the lines about versions go: the log (textfil::WriteLog) unless a
// program sets its own; an empty function gives the log back.
void SetVersionLog(std::function<void(const QString&)> log);

// From now on, every replacement of the settings file or of a standard text
// file with different bytes first keeps the content it replaces as a version.
// A version that cannot be kept is one log line; the save goes on.
void StartKeepingVersions();
// No versions kept from now on (benchmarks set the cost of keeping them
// against a save without).
void StopKeepingVersions();
// The same for a change made without the shared writer (a fetch puts the
// downloaded file in place by rename): keeps the file's current content,
// unless `replacement` (the file that will take its place) holds the same
// bytes. Never throws.
void KeepVersionOf(const QString& path, const QString& replacement = {});

// The versions of the settings file or of a standard text file (in its
// versions folder), newest first.
// Throws platform::Error when the versions folder is refused (a link, another
// user's folder).
QList<platform::Version> VersionsOf(const QString& path);
// From the folder the version was listed or found in. Throws platform::Error.
QByteArray ReadVersion(const platform::Version& version);
// Writes the version's content to `path` as one save (refused for a version
// of another file or of another settings folder's file; the current content
// becomes a version "restore" first, so the restore can be undone); for the
// settings file the store is then loaded anew (SettingsGeneration grows).
// Nothing is written when the file already holds that content (returns
// false). Throws platform::Error with a Norwegian text (a protected file, a
// lock held elsewhere beyond `wait`: LockBusy, a failed write); the file is
// then as it was.
bool RestoreVersion(const platform::Version& version, const QString& path,
                    platform::LockWait wait = platform::LockWait::Bounded);

} // namespace hs_reg

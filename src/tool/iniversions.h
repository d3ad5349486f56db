#pragma once
// oppsett-ini's commands for the kept versions of the settings file and the
// standard text files beside it: history, show, diff and restore.

#include <QString>
#include <QStringList>

namespace oppsettini {

class Output;

// The files the tool keeps versions of for the settings file at the path: the
// file itself and the five standard text files of the setup program beside
// it (its own text file is the setup program's, oppsett.TXT, not one named
// after the tool).
QStringList VersionedFilesBeside(const QString& settingsPath);

bool IsVersionCommand(const QString& command);

struct VersionOptions {
    bool raw = false;    // show: the stored bytes
    bool dryRun = false; // restore: what would change, nothing written
    double waitSeconds = 10; // restore: how long the lock is waited for
};

// Runs "history [FIL]", "show ID", "diff ID [ID2]" or "restore ID" (words[0]
// is the command) for the settings file hs_reg::SettingsPath names, with the
// versioned files of hs_reg::VersionedFiles; the exit code. What was changed
// goes into `logged`. Throws Failure.
int RunVersionCommand(const QStringList& words, const VersionOptions& options, Output& out, QStringList* logged);

} // namespace oppsettini

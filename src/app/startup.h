#pragma once
// Start-up and shutdown of the program.

#include <QStringList>

namespace app {

// What the command line asked for.
struct CommandLine {
    bool debug = false;
    bool install = false;
    QString ip;
    QString user;
};

// Stage 1: the arguments after the program's own path.
CommandLine ParseCommandLine(const QStringList& arguments);

// The twelve start-up stages, in order. Returns what the command line asked
// for. Throws platform::Error, before anything is read or written, when there
// is no folder to find the settings file in (MakerFolderNotFound).
CommandLine RunStartup(const QStringList& arguments);

// After the message loop: the settings file, then the log's exit lines.
void Shutdown();

} // namespace app

#pragma once
// The program file's own path, and the account it runs under.

#include <QString>

namespace platform {

// Full path of the running program file.
QString ProgramFilePath();
// Tests and benchmarks run as other executables: they name the program file here.
void SetProgramFilePath(const QString& path);

// The name of the account the process runs under; empty when the system knows
// no name for it.
QString AccountName();

// The home folder of that account as the password database records it; empty
// when the database has no entry (or no folder) for it.
QString AccountHomeFolder();

} // namespace platform

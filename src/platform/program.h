#pragma once
// The program file's own path.

#include <QString>

namespace platform {

// Full path of the running program file.
QString ProgramFilePath();
// Tests and benchmarks run as other executables: they name the program file here.
void SetProgramFilePath(const QString& path);

} // namespace platform

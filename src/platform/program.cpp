/*
 * Finds the program file's path from three sources in turn: a path set beforehand, the Qt
 * application object, and the system's link to the running executable.
 */
#include "program.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
} // namespace

void SetProgramFilePath(const QString& path) { overridePath() = path; }

QString ProgramFilePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    // applicationFilePath needs the application object, so without one the link is resolved
    // instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace platform

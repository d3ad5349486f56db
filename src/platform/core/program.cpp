/*
 * Finds the program file's path, where a path set by SetProgramFilePath goes before Qt's answer,
 * and reads the real user's name and home folder from the password database.
 */
#include "platform/core/program.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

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
    // Qt can tell the path only once an application object exists; before that the /proc link is
    // resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

namespace {
// One field of the process's own entry in the password database.
QString accountField(char* passwd::*field)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, so 16384 is the least size used.
    std::vector<char> buf(size_t(size > 16384 ? size : 16384));
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found || !(found->*field))
        return {};
    return QString::fromLocal8Bit(found->*field);
}
} // namespace

QString AccountName() { return accountField(&passwd::pw_name); }

QString AccountHomeFolder() { return accountField(&passwd::pw_dir); }

} // namespace platform

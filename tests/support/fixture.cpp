#include "fixture.h"

#include "environment/hs_reg.h"
#include "log/textfil.h"
#include "platform/cp1252.h"
#include "platform/ui.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace testsupport {

void ResetProgramState()
{
    hs_reg::ResetState();
    textfil::ResetState();
}

Fixture::Fixture()
    : oldCwd_(QDir::currentPath()),
      oldAppdata_(qgetenv("APPDATA")),
      hadAppdata_(qEnvironmentVariableIsSet("APPDATA"))
{
    if (!dir_.isValid())
        qFatal("cannot make a temporary folder");
    QDir().mkpath(appdata());
    QDir().mkpath(work());
    qputenv("APPDATA", QFile::encodeName(appdata()));
    // The user's state and runtime folders (recovery copies of in-place saves,
    // locks of folders that take none) lie inside the test's folder too.
    for (const char* name : {"XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        savedXdg_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, QFile::encodeName(path(QString::fromLatin1(name).toLower())));
    }
    QDir().mkpath(path(QStringLiteral("xdg_runtime_dir")));
    QFile::setPermissions(path(QStringLiteral("xdg_runtime_dir")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir::setCurrent(work());
    ResetProgramState();
    platform::SetMessageHook([this](const QString& caption, const QString& text) {
        messages.append(caption + u'|' + text);
    });
}

Fixture::~Fixture()
{
    platform::SetMessageHook({});
    ResetProgramState();
    QDir::setCurrent(oldCwd_);
    for (const SavedVariable& v : savedXdg_) {
        if (v.had)
            qputenv(v.name, v.value);
        else
            qunsetenv(v.name);
    }
    if (hadAppdata_)
        qputenv("APPDATA", oldAppdata_);
    else
        qunsetenv("APPDATA");
}

QString Fixture::root() const { return dir_.path(); }
QString Fixture::appdata() const { return root() + QStringLiteral("/appdata"); }
QString Fixture::maker() const { return appdata() + QStringLiteral("/Tovaldir/"); }
QString Fixture::work() const { return root() + QStringLiteral("/work"); }
QString Fixture::path(const QString& relative) const { return root() + u'/' + relative; }

void Fixture::writeFile(const QString& path, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray Fixture::readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList Fixture::logMessages(const QString& logFile)
{
    QStringList out;
    const QByteArray bytes = readFile(logFile);
    const QString stamp = textfil::LogTimeStamp();
    // A line is "<date> <time> <message>": the stamp has as many blanks as
    // LogTimeStamp's text, so the message starts after that many plus one.
    const int blanks = int(stamp.count(u' ')) + 1;
    for (const QByteArray& raw : bytes.split('\n')) {
        if (raw.isEmpty())
            continue;
        QString line = platform::cp1252::decode(raw.endsWith('\r') ? raw.chopped(1) : raw);
        qsizetype at = -1;
        for (int i = 0; i < blanks; ++i) {
            at = line.indexOf(u' ', at + 1);
            if (at < 0)
                break;
        }
        out.append(at < 0 ? line : line.mid(at + 1));
    }
    return out;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

MountedTmpfs::MountedTmpfs(const QString& folder, const QString& options) : folder_(folder)
{
    if (!RunningAsRoot()) {
        error_ = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    QDir().mkpath(folder);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                          QStringLiteral("tmpfs"), folder});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
        error_ = QStringLiteral("mount failed: ") + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        return;
    }
    mounted_ = true;
}

MountedTmpfs::~MountedTmpfs()
{
    if (!mounted_)
        return;
    QProcess umount;
    umount.start(QStringLiteral("umount"), {folder_});
    if (!umount.waitForFinished(10000) || umount.exitCode() != 0)
        qWarning("cannot unmount %s", qPrintable(folder_));
}

} // namespace testsupport

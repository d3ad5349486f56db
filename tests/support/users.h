#pragma once
// Other users of one office, for the tests of files shared between users:
// numeric ids that no account of the machine has (nothing is added to the
// machine's /etc/passwd), with a child process run under them through
// util-linux's setpriv. Only root can do that; the tests say so when they skip.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>

namespace testsupport {

struct TestUser {
    uid_t uid;
    gid_t gid;           // its own group
    QList<gid_t> groups; // the groups it is a member of besides
};

// The office's group, and two of its users.
constexpr gid_t kOfficeGroup = 64200;
inline const TestUser kUserA{64201, 64201, {kOfficeGroup}};
inline const TestUser kUserB{64202, 64202, {kOfficeGroup}};

// Empty when the tests can run children as other users here, else why not.
inline QString WhyNoOtherUsers()
{
    if (::geteuid() != 0)
        return QStringLiteral("only root can run a process as another user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is missing");
    return {};
}

// Starts the program as the user (root: as it is).
inline void StartAs(QProcess& child, const TestUser* user, const QString& program, const QStringList& args)
{
    if (!user) {
        child.start(program, args);
        return;
    }
    QStringList groups;
    for (const gid_t g : user->groups)
        groups.append(QString::number(g));
    QStringList all{QStringLiteral("--reuid=%1").arg(user->uid), QStringLiteral("--regid=%1").arg(user->gid)};
    all.append(groups.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + groups.join(u','));
    all << QStringLiteral("--") << program;
    child.start(QStringLiteral("setpriv"), all + args);
}

// A folder with its owner, group and mode as given (made when missing).
inline bool MakeFolderAs(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// A file with its content, owner, group and mode as given.
inline bool MakeFileAs(const QString& path, const QByteArray& bytes, uid_t uid, gid_t gid, mode_t mode)
{
    QFile f(path);
    const QByteArray name = QFile::encodeName(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && (f.close(), true)
        && ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The user's own home, state, runtime and temporary folders under `root`
// (which the user must be able to reach), and the environment that names
// them: nothing the child does reaches the machine's own folders.
inline QProcessEnvironment EnvironmentOf(const QString& root, const TestUser* user)
{
    const uid_t uid = user ? user->uid : 0;
    const gid_t gid = user ? user->gid : 0;
    const QString home = root + QStringLiteral("/home-%1").arg(uid);
    MakeFolderAs(home, uid, gid, 0700);
    MakeFolderAs(home + QStringLiteral("/run"), uid, gid, 0700);
    MakeFolderAs(home + QStringLiteral("/tmp"), uid, gid, 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    return env;
}

// A file's extended attributes, the ACL among them (system.posix_acl_access):
// name to value.
inline std::map<QByteArray, QByteArray> AttributesOf(const QString& path)
{
    std::map<QByteArray, QByteArray> out;
    const QByteArray name = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t n = ::llistxattr(name.constData(), names.data(), size_t(names.size()));
    if (n <= 0)
        return out;
    names.resize(n);
    for (const QByteArray& attribute : names.split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t m = ::lgetxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        value.resize(m > 0 ? m : 0);
        out[attribute] = value;
    }
    return out;
}

} // namespace testsupport

#pragma once
// A temporary world for one test: its own folder, APPDATA pointed into it, the
// working directory inside it, every unit's state as at program start, the
// system's hosts folder (/etc) replaced by root + "/etc", and message boxes
// recorded instead of shown.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

class Fixture {
public:
    Fixture();
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    QString root() const;                        // the temporary folder, no trailing separator
    QString appdata() const;                     // root + "/appdata"
    QString maker() const;                       // appdata + "/Tovaldir/"
    QString work() const;                        // root + "/work": the working directory
    QString path(const QString& relative) const; // root + "/" + relative

    void writeFile(const QString& path, const QByteArray& bytes) const;
    static QByteArray readFile(const QString& path);
    // The log file's lines without their time stamps.
    static QStringList logMessages(const QString& logFile);

    QStringList messages; // "caption|text" of every message box

private:
    QTemporaryDir dir_;
    QString oldCwd_;
    QByteArray oldAppdata_;
    bool hadAppdata_;
    struct SavedVariable {
        const char* name;
        bool had;
        QByteArray value;
    };
    QList<SavedVariable> savedXdg_;
};

// A tmpfs mounted on a folder for the length of one test, and unmounted when
// it ends, also when the test fails: a small one fills up, a read-only one
// ("ro") refuses every write, also root's. Mounting needs root; mounted()
// tells whether it worked and error() why not.
class MountedTmpfs {
public:
    MountedTmpfs(const QString& folder, const QString& options);
    ~MountedTmpfs();
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    QString error() const { return error_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};

bool RunningAsRoot();

// Puts something other than a regular file at the path, made in the test's own
// folder (never a real device node): "fifo", "device" (a character device
// node, root only), "link to device", "socket", "folder", "loop" (a link loop),
// "dangling" (a link to nothing), "sparse" (a sparse file of 300 MiB). False,
// with the reason, when it cannot be made here.
bool MakeSpecialFile(const QString& path, const QString& kind, QString* why);

// Sets or clears a file's immutable flag (which stops root too); false where
// the file system has none or this process may not set it.
bool SetImmutable(const QString& path, bool on);

// What is at a path, to tell that nothing replaced, changed or followed it.
struct FileIdentity {
    bool exists = false;
    unsigned mode = 0;
    unsigned long long inode = 0;
    unsigned long long device = 0; // of a device node
    long long size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const QString& path);

// Runs body in a child process whose root is `root` (needs root), with the
// system's /proc inside it, in a mount namespace of its own. Returns the
// child's exit code (99: no mount namespace of its own; 100: no changed
// root), or -1 when it did not end normally.
int RunInChangedRoot(const QString& root, const std::function<int()>& body);

// Every unit's state as at program start.
void ResetProgramState();

} // namespace testsupport

#pragma once
// A temporary world for one test: its own folder, APPDATA pointed into it, the
// working directory inside it, every unit's state as at program start, and
// message boxes recorded instead of shown.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class Fixture {
public:
    Fixture();
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    QString root() const;             // the temporary folder, no trailing separator
    QString appdata() const;          // root + "/appdata"
    QString maker() const;            // appdata + "/Tovaldir/"
    QString work() const;             // root + "/work": the working directory
    QString path(const QString& relative) const;   // root + "/" + relative

    void writeFile(const QString& path, const QByteArray& bytes) const;
    static QByteArray readFile(const QString& path);
    // The log file's lines without their time stamps.
    static QStringList logMessages(const QString& logFile);

    QStringList messages;             // "caption|text" of every message box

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

// Every unit's state as at program start.
void ResetProgramState();

} // namespace testsupport

#pragma once
// Tells when files change on disk while the program runs, however another
// program writes them: in place, or by writing a new file and renaming it over
// the old one (so the folders the files lie in are watched too).

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace platform {

class FileWatch : public QObject {
    Q_OBJECT
public:
    // A burst of changes gives one signal, a moment after it began; two
    // signals lie at least `minimumGapMs` apart.
    explicit FileWatch(QObject* parent = nullptr, int minimumGapMs = 1000);

    // Watches these files (missing ones included: they are seen when they
    // come) and their folders, in place of what was watched before.
    void watch(const QStringList& files);
    // Signals once more, as soon as the gap allows: for a change that could
    // not be taken in when it was signalled.
    void retryLater();

signals:
    void changed();

private:
    void schedule();
    void fire();
    void watchWhatExists();

    QFileSystemWatcher watcher_;
    QTimer timer_;
    QElapsedTimer sinceLast_;
    QStringList files_;
    QStringList folders_;
    int minimumGapMs_;
};

} // namespace platform

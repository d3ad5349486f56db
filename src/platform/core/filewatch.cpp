#include "platform/core/filewatch.h"

#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {
// How long a burst of changes (a save writes a temporary file, renames it and
// takes and lets go of its lock) is given to end.
constexpr int kSettleMs = 150;
} // namespace

FileWatch::FileWatch(QObject* parent, int minimumGapMs) : QObject(parent), minimumGapMs_(minimumGapMs)
{
    timer_.setSingleShot(true);
    // A coarse timer could fire a little before the gap is over.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FileWatch::fire);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::schedule);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::schedule);
}

void FileWatch::watch(const QStringList& files)
{
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    files_ = files;
    folders_.clear();
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders_.contains(folder))
            folders_.append(folder);
    }
    watchWhatExists();
}

void FileWatch::watchWhatExists()
{
    // A file replaced by rename, or removed, is no longer watched; one that
    // has come since is watched from now on.
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QStringList* list : {&folders_, &files_}) {
        for (const QString& path : *list) {
            if (QFileInfo::exists(path) && !watched.contains(path))
                watcher_.addPath(path);
        }
    }
}

void FileWatch::schedule()
{
    if (timer_.isActive())
        return; // the burst's signal is on its way
    int wait = kSettleMs;
    if (sinceLast_.isValid())
        wait = std::max<qint64>(wait, minimumGapMs_ - sinceLast_.elapsed());
    timer_.start(wait);
}

void FileWatch::retryLater() { schedule(); }

void FileWatch::fire()
{
    sinceLast_.start();
    watchWhatExists();
    emit changed();
}

} // namespace platform

#pragma once
// Counts the writes onto one file, as the kernel reports them: a file renamed
// onto its name or linked in under it (an atomic save), or the file itself
// closed after writing (a save in place; a new file created and written is
// one write). The events queue up while the watched folder changes, so
// take() after an operation sees everything the operation did.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class FileWrites {
public:
    FileWrites(const QString& folder, const QString& name) : name_(QFile::encodeName(name))
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0
            && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE)
                < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileWrites()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool watching() const { return fd_ >= 0; }

    // The writes since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (const char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && std::strcmp(e->name, name_.constData()) == 0) {
                    if (!(e->mask & IN_CLOSE_WRITE) || !created_)
                        ++count;
                    created_ = (e->mask & IN_CREATE) != 0;
                }
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count;
    }

private:
    QByteArray name_;
    int fd_ = -1;
    bool created_ = false; // the last event was the file's creation
};

} // namespace testsupport

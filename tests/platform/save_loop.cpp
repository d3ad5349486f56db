// Helper of the shared files' save tests (tst_sharedfile_writer, _lock, _users).
//
//   save_loop <path> <keys> [<length b>]
//     Saves the settings file over and over, until it is killed: every key
//     holds 40 "a", then <length b> "b" (40 unless given), and so on. Around
//     each save it says which round it is in: "saving N", then "saved N T",
//     T the microseconds the save took.
//
//   save_loop own <path> <prefix> <rounds>
//     Loads the file once, then in each round writes the key <prefix><round>
//     in [STANDARD] and saves, as one copy of the program among others that
//     save the same file. Says "done" at the end.
//
//   save_loop once <path> <key> <value>
//     Loads the file, writes the key in [STANDARD] and saves once: "saved",
//     or "error: " and the error's text (exit 4).
//
//   save_loop text <path> <text>
//     Writes the standard text file once, as the dialog does: "saved", or
//     "error: " and the error's text (exit 4).
//
//   save_loop keep <path> <suffix> <text>
//     Keeps a copy of the text beside the file: "kept " and the copy's path,
//     or "error: " and the error's text (exit 4).
//
//   save_loop hold <path> <milliseconds>
//     Takes the file's lock, says "held", and lets it go after that long.
//
//   save_loop try <path>
//     Tries the file's lock once, without waiting: "held", or "busy".
//
//   save_loop count <path> <rounds>
//     In each round takes the file's lock, adds one to the number in
//     "<path>.teller" (read, then written over in place) and lets the lock go.
//
// Every line the shared files' layer would log is said as "note: " and the line.

#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/keepcopy.h"
#include "platform/core/sharedfile.h"
#include "platform/core/textfiles.h"
#include "platform/core/versionstore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int own(const QString& path, const QString& prefix, int rounds)
{
    platform::MemIniFile ini;
    if (ini.load(path) != platform::MemIniFile::LoadResult::Loaded)
        return 3;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fputs("ready\n", stdout);
    for (int round = 0; round < rounds; ++round) {
        ini.write(u"STANDARD", prefix + QString::number(round), QString::number(round));
        try {
            ini.save(path);
        } catch (const platform::Error& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 4;
        }
    }
    std::fputs("done\n", stdout);
    return 0;
}

int once(const QString& path, const QString& key, const QString& value)
{
    platform::MemIniFile ini;
    QString reason;
    if (ini.load(path, &reason) == platform::MemIniFile::LoadResult::Unreadable) {
        std::printf("error: %s\n", qPrintable(reason));
        return 3;
    }
    ini.write(u"STANDARD", key, value);
    try {
        ini.save(path);
    } catch (const platform::Error& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    std::puts("saved");
    return 0;
}

int text(const QString& path, const QString& text)
{
    try {
        platform::WriteTextFile(path, text);
    } catch (const platform::Error& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    std::puts("saved");
    return 0;
}

int keep(const QString& path, const QString& suffix, const QString& text)
{
    try {
        const QString copy = platform::KeepCopyBeside(path, suffix, platform::TextToFileBytes(text));
        std::printf("kept %s\n", qPrintable(copy));
    } catch (const platform::Error& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    return 0;
}

// Keeps the file's content as a version in the folder "v" beside it.
int version(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    try {
        const QString folder = path.left(path.lastIndexOf(u'/') + 1) + QStringLiteral("v/");
        const auto kept = platform::VersionFolder(folder).keep(path.mid(path.lastIndexOf(u'/') + 1), file.readAll(),
                                                               QStringLiteral("dialog"), platform::VersionLimits{});
        std::printf("kept %s\n", qPrintable(kept.id));
    } catch (const platform::Error& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    return 0;
}

int hold(const QString& path, int milliseconds)
{
    try {
        const platform::SharedFileLock lock(path);
        std::puts("held");
        ::usleep(useconds_t(milliseconds) * 1000);
    } catch (const platform::Error& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    return 0;
}

int tryOnce(const QString& path)
{
    try {
        const platform::SharedFileLock lock(path, platform::LockWait::None);
        std::puts("held");
    } catch (const platform::LockBusy&) {
        std::puts("busy");
    } catch (const platform::Error& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    return 0;
}

int count(const QString& path, int rounds)
{
    const QByteArray counter = QFile::encodeName(path + QStringLiteral(".teller"));
    for (int round = 0; round < rounds; ++round) {
        try {
            const platform::SharedFileLock lock(path);
            const int fd = ::open(counter.constData(), O_RDWR | O_CREAT, 0644);
            char text[32] = {};
            const ssize_t n = fd < 0 ? -1 : ::pread(fd, text, sizeof text - 1, 0);
            const QByteArray next = QByteArray::number((n > 0 ? std::atol(text) : 0) + 1);
            if (n < 0 || ::pwrite(fd, next.constData(), size_t(next.size()), 0) != next.size()) {
                std::puts("error: the counter");
                return 4;
            }
            ::close(fd);
        } catch (const platform::Error& e) {
            std::printf("error: %s\n", qPrintable(e.message()));
            return 4;
        }
    }
    std::puts("done");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    platform::SetSharedFileHooks({[](const QString& line) { std::printf("note: %s\n", qPrintable(line)); }, {}});
    if (argc == 5 && std::strcmp(argv[1], "own") == 0)
        return own(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "once") == 0)
        return once(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "text") == 0)
        return text(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "keep") == 0)
        return keep(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "version") == 0)
        return version(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "count") == 0)
        return count(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "try") == 0)
        return tryOnce(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
        return hold(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc != 3 && argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int keys = std::atoi(argv[2]);
    const int lengthB = argc == 4 ? std::atoi(argv[3]) : 40;
    platform::MemIniFile ini;
    if (ini.load(path) != platform::MemIniFile::LoadResult::Loaded)
        return 3;
    QStringList names;
    for (int i = 0; i < keys; ++i)
        names.append(QString::fromUtf8("Nøkkel%1").arg(i));
    const QString values[2] = {QString(40, u'a'), QString(lengthB, u'b')};
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fputs("ready\n", stdout);
    QElapsedTimer timer;
    for (unsigned round = 0;; ++round) {
        for (const QString& name : names)
            ini.write(u"STANDARD", name, values[round % 2]);
        std::printf("saving %u\n", round);
        timer.start();
        ini.save(path);
        std::printf("saved %u %lld\n", round, static_cast<long long>(timer.nsecsElapsed() / 1000));
    }
}

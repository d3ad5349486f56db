// The versions folder: one file per kept version, written as the shared files
// are, and never through a link.

#include "platform/core/versionstore.h"

#include "platform/core/error.h"
#include "platform/core/inifile.h"
#include "platform/core/posixio.h"
#include "platform/core/reasons.h"
#include "platform/core/sharedfile.h"

#include <QFile>
#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

using namespace detail;

namespace {

// The quoted T is literal. keepIn adds the Z itself, so the time handed to this format must
// already be UTC.
const QString kStampFormat = QStringLiteral("yyyyMMdd'T'HHmmss");

// "<name>.<YYYYMMDD>T<HHMMSS>Z[-N].<who>"
const QRegularExpression& namePattern()
{
    // The first group is greedy and may hold dots: "TOVALDIR.INI.20240131T120000Z-2.ini" gives the
    // name "TOVALDIR.INI", the stamp, the number 2 and the tag "ini". The number has at most six
    // digits, so toInt in parse cannot overflow.
    static const QRegularExpression re(
        QStringLiteral("^(.+)\\.(\\d{8}T\\d{6})Z(?:-([1-9]\\d{0,5}))?\\.([a-z]{1,16})$"));
    return re;
}

// A version with where it stands among those of the same second.
struct Entry {
    Version version;
    int number = 1; // 1 for the name without "-N"
};

// Newest first. keepIn depends on this order: its first match for a file is that file's newest
// version, and the limits remove from the far end. Within a second the higher number is the newer
// one. The id only settles ties, such as two files kept in the same second, so that the order is
// the same on each run.
bool newerThan(const Entry& a, const Entry& b)
{
    if (a.version.when != b.version.when)
        return a.version.when > b.version.when;
    if (a.number != b.number)
        return a.number > b.number;
    return a.version.id > b.version.id;
}

std::optional<Entry> parse(const QString& id)
{
    // find and read use the id as a name relative to the open folder. Refusing a slash keeps it to
    // one step, so it cannot lead into another folder.
    if (id.contains(u'/'))
        return std::nullopt;
    const QRegularExpressionMatch m = namePattern().match(id);
    if (!m.hasMatch())
        return std::nullopt;
    const QString stamp = m.captured(2);
    // The pattern checks digits only, so a stamp such as 20240231T120000 gets this far and is
    // turned away by the date check. Position 8 holds the T, which is why the time starts at 9.
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(stamp.mid(9), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime when(date, time, Qt::UTC);
    Entry e;
    e.version.id = id;
    e.version.fileName = m.captured(1);
    e.version.when = when;
    e.version.who = m.captured(4);
    e.number = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    return e;
}

// Why the folder cannot be used; the operation says what it was for.
struct Refused {
    QString reason;
};

// The folder, open for the length of one operation. Throws Refused.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder() { closeQuietly(fd_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Opens the folder without following a link at its name; when it is
    // missing, makes it (0700) with the folder above it, or (without
    // `create`) leaves it closed. Then each of `steps` below it the same way.
    void open(const QString& folder, const QStringList& steps, bool create);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Every version in the folder (regular files of the pattern only).
    std::vector<Entry> entries() const;

private:
    [[noreturn]] void refuse(const QString& reason) const;
    // The folder `last` in the open folder `parentFd`, opened without
    // following a link and made 0700 when missing (with `create`); -1 when
    // it is missing (without). Closes parentFd.
    int openStep(int parentFd, const QByteArray& last, bool create) const;
    QString folder_;
    int fd_ = -1;
};

// Refused stays inside this source file: the public methods catch it and throw an Error that says
// which operation failed.
void OpenFolder::refuse(const QString& reason) const { throw Refused{reason}; }

// What a list, find or read says when the folder is refused.
[[noreturn]] void folderRefused(const QString& folder, const Refused& r)
{
    throw Error(QStringLiteral("Kan ikke bruke mappen for versjoner %1: %2").arg(folder, r.reason));
}

void OpenFolder::open(const QString& folder, const QStringList& steps, bool create)
{
    folder_ = folder;
    QByteArray name = QFile::encodeName(folder);
    // "/home/u/v/" becomes "/home/u/v", which splits into the parent "/home/u" and the last step
    // "v". The root itself, or a name with no slash, leaves no such pair and is refused.
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0 || slash + 1 >= name.size())
        refuse(QStringLiteral("stien er ikke en hel sti til en mappe"));
    const QByteArray parent = slash == 0 ? QByteArray("/") : name.left(slash);
    const QByteArray last = name.mid(slash + 1);

    // The parent is opened by its path as it stands, links in it included. The refusal of links
    // and the owner check start with openStep.
    int parentFd = openRetrying(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0 && errno == ENOENT && create) {
        // Only this one level above the folder is made. EEXIST means that somebody else made it
        // since the open failed, which is just as good. ENOENT means that the level above is
        // missing too, and the message then names that one: for the parent "/a/b" it is "/a".
        if (::mkdir(parent.constData(), 0700) != 0 && errno != EEXIST) {
            if (errno != ENOENT)
                refuse(SystemReason(errno));
            const qsizetype above = parent.lastIndexOf('/');
            refuse(QStringLiteral("mappen %1 finnes ikke")
                       .arg(QFile::decodeName(above <= 0 ? QByteArray("/") : parent.left(above))));
        }
        parentFd = openRetrying(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (parentFd < 0) {
        if (errno == ENOENT && !create)
            return;
        refuse(SystemReason(errno));
    }
    // openStep takes over parentFd and closes it on each way out, so it must not be used or closed
    // here afterwards. The same goes for fd in the loop below, where every step becomes the parent
    // of the next.
    int fd = openStep(parentFd, last, create);
    for (const QString& step : steps) {
        // Reached only without `create`: a step is missing, and the folder is left closed.
        if (fd < 0)
            return;
        const QByteArray stepName = QFile::encodeName(step);
        if (stepName.isEmpty() || stepName.contains('/') || stepName == "." || stepName == "..") {
            closeQuietly(fd);
            refuse(QStringLiteral("stien er ikke en hel sti til en mappe"));
        }
        fd = openStep(fd, stepName, create);
    }
    // Set only once every step has been opened. If a step throws, fd_ is still -1 and the
    // destructor has no descriptor of a half-walked path to close.
    fd_ = fd;
}

int OpenFolder::openStep(int parentFd, const QByteArray& last, bool create) const
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openAtRetrying(parentFd, last, flags);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is accepted because another process may make the folder between the two calls.
        // What is there is then opened with the same flags and checked like any other.
        if (::mkdirat(parentFd, last.constData(), 0700) != 0 && errno != EEXIST) {
            const int e = errno;
            closeQuietly(parentFd);
            refuse(SystemReason(e));
        }
        fd = openAtRetrying(parentFd, last, flags);
    }
    // Saved at once, since fstatat and the closing below may change errno.
    const int e = errno;
    struct stat st;
    // Only for the message: the error from the open need not tell a link from a plain file. It has
    // to come before parentFd is closed.
    const bool seen = fd < 0 && ::fstatat(parentFd, last.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    closeQuietly(parentFd);
    if (fd < 0) {
        if (e == ENOENT && !create)
            return -1;
        if (seen && S_ISLNK(st.st_mode))
            refuse(QStringLiteral("det er en symbolsk lenke, som ikke blir fulgt"));
        if (seen && !S_ISDIR(st.st_mode))
            refuse(QStringLiteral("det er ikke en mappe"));
        refuse(SystemReason(e));
    }
    const auto refuseClosing = [&](const QString& reason) {
        closeQuietly(fd);
        refuse(reason);
    };
    if (::fstat(fd, &st) != 0)
        refuseClosing(SystemReason(errno));
    // Asked of the open descriptor and not of the name, so the answer holds for the very folder
    // that is used from here on, even if the name is given to another one meanwhile.
    if (st.st_uid != ::geteuid())
        refuseClosing(QStringLiteral("mappen tilhører en annen bruker"));
    return fd;
}

std::vector<Entry> OpenFolder::entries() const
{
    std::vector<Entry> out;
    // closedir closes the descriptor it was given, so the listing works on a duplicate and fd_
    // stays open. The duplicate shares its read position with fd_, hence the rewind: without it a
    // second call on the same folder would start where the first one ended and find nothing.
    const int dupFd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    DIR* dir = dupFd < 0 ? nullptr : ::fdopendir(dupFd);
    if (!dir) {
        const int e = errno;
        closeQuietly(dupFd);
        refuse(SystemReason(e));
    }
    ::rewinddir(dir);
    while (const dirent* d = ::readdir(dir)) {
        std::optional<Entry> entry = parse(QFile::decodeName(d->d_name));
        if (!entry)
            continue;
        struct stat st;
        // A file that vanished since readdir returned its name is passed over like one of the
        // wrong kind.
        if (::fstatat(fd_, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        entry->version.size = qint64(st.st_size);
        out.push_back(std::move(*entry));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), newerThan);
    return out;
}

// A version's bytes, read without following a link at its name.
QByteArray readEntry(int folderFd, const QString& id, const QString& folder)
{
    const auto fail = [&](const QString& reason) {
        throw Error(QStringLiteral("Kan ikke lese versjonen %1 i %2: %3").arg(id, folder, reason));
    };
    // O_NONBLOCK keeps the open from waiting for a writer if the name belongs to a FIFO, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. The kind of file is checked
    // after the open.
    const int fd = openAtRetrying(folderFd, QFile::encodeName(id), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        fail(errno == ELOOP ? QStringLiteral("det er en symbolsk lenke, som ikke blir fulgt") : SystemReason(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) > kMaxSharedFileSize) {
        const int e = errno;
        closeQuietly(fd);
        fail(!S_ISREG(st.st_mode)
                 ? QStringLiteral("det er ikke en vanlig fil")
                 : (qint64(st.st_size) > kMaxSharedFileSize ? QStringLiteral("filen er for stor") : SystemReason(e)));
    }
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype have = 0;
    for (;;) {
        // The size from fstat is only a first guess, as the file may grow or shrink meanwhile; the
        // end is where a read gives 0. For 100 bytes the buffer is filled, grown to 4196, the next
        // read gives 0, and the buffer is cut back to 100.
        if (have == bytes.size())
            bytes.resize(have + 4096);
        const ssize_t n = readOn(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0) {
            const int e = errno;
            closeQuietly(fd);
            fail(SystemReason(e));
        }
        if (n == 0)
            break;
        have += n;
        // Checked again here because a file that grows while it is read can pass the limit after
        // the first check.
        if (have > kMaxSharedFileSize) {
            closeQuietly(fd);
            fail(QStringLiteral("filen er for stor"));
        }
    }
    closeQuietly(fd);
    bytes.resize(have);
    return bytes;
}

// Renames `from` to `to` in the folder unless `to` is taken: false (errno
// EEXIST) then. Where the file system knows no such rename, a second name
// (which is never made over another) and the first one removed.
bool renameNoReplace(int fd, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(fd, from.constData(), fd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These errors mean that the flag is not supported. Any other, EEXIST above all, goes back to
    // the caller in errno, which keepIn reads to decide whether to try the next number.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // linkat also fails with EEXIST when the name is taken, so callers see the same result either
    // way. Between the two calls the file has both names; if the first one stays behind, it is a
    // temporary name that entries passes over and removeStaleTemporaries later removes.
    if (::linkat(fd, from.constData(), fd, to.constData(), 0) != 0)
        return false;
    ::unlinkat(fd, from.constData(), 0);
    return true;
}

// Temporary files that saves killed while they kept a version left behind:
// this program's own names only, regular files of this user's, untouched for
// longer than any keeping takes (a keeping under way elsewhere is left alone).
void removeStaleTemporaries(int folderFd)
{
    constexpr std::time_t kStaleSeconds = 15 * 60;
    // Must match the names keepIn makes: a 64-bit number in base 36 has at most 13 digits, within
    // the 16 allowed here.
    static const QRegularExpression re(QStringLiteral("^\\.oppsett-versjon-[0-9a-z]{1,16}\\.tmp$"));
    const int dupFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = dupFd < 0 ? nullptr : ::fdopendir(dupFd);
    if (!dir) {
        closeQuietly(dupFd);
        return; // the keeping itself says what is wrong with the folder
    }
    const std::time_t now = std::time(nullptr);
    // The names are gathered first and removed after the folder is closed, so the listing does not
    // run over a folder it is changing itself. A file that cannot be removed is left without a
    // message.
    std::vector<QByteArray> stale;
    while (const dirent* d = ::readdir(dir)) {
        if (!re.match(QFile::decodeName(d->d_name)).hasMatch())
            continue;
        struct stat st;
        if (::fstatat(folderFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid() && now - st.st_mtime > kStaleSeconds)
            stale.emplace_back(d->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : stale)
        ::unlinkat(folderFd, name.constData(), 0);
}

} // namespace

VersionFolder::VersionFolder(const QString& folder) : folder_(folder), base_(folder) {}

VersionFolder::VersionFolder(const QString& folder, const QString& base) : folder_(folder), base_(folder)
{
    // A base that does not fit is ignored, and the folder is opened by its whole path as with the
    // other constructor. With the base "/h/u/" and the folder "/h/u/v/old/" the steps become "v"
    // and "old".
    if (base.isEmpty() || !base.endsWith(u'/') || folder.size() <= base.size() || !folder.startsWith(base))
        return;
    base_ = base;
    steps_ = folder.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
}

// Works from the name alone, so size stays 0 and folder empty; the file need not exist.
std::optional<Version> VersionFolder::parseName(const QString& id)
{
    const std::optional<Entry> e = parse(id);
    if (!e)
        return std::nullopt;
    return e->version;
}

// Checks the arguments before the folder is touched, then leaves the work to keepIn and turns its
// Refused into an Error that names the file and the folder.
VersionFolder::KeepResult VersionFolder::keep(const QString& fileName, QByteArrayView content, const QString& who,
                                              const VersionLimits& limits, const QDateTime& nowUtc)
{
    const auto fail = [&](const QString& reason) {
        throw Error(
            QStringLiteral("Kan ikke ta vare på den forrige versjonen av %1 i %2: %3").arg(fileName, folder_, reason));
    };
    // With a limit of 0 or less nothing is stored, so the content's size does not matter, but
    // keepIn still runs in order to remove old versions.
    const bool keepNone = limits.count <= 0 || limits.bytes <= 0;
    // Both parts go into the file name. The tag has to fit namePattern, or the version would be
    // written but never found again.
    if (fileName.isEmpty() || fileName.contains(u'/')
        || !QRegularExpression(QStringLiteral("^[a-z]{1,16}$")).match(who).hasMatch())
        fail(QStringLiteral("navnet eller merket «%1» kan ikke brukes").arg(who));
    if (!keepNone && qint64(content.size()) > limits.bytes)
        fail(QStringLiteral("den er på %1 byte, mer enn grensen for alle versjoner til sammen (%2 byte)")
                 .arg(content.size())
                 .arg(limits.bytes));

    try {
        return keepIn(fileName, content, who, limits, nowUtc);
    } catch (const Refused& r) {
        fail(r.reason);
    }
    // Not reached, as fail throws; a lambda's signature does not tell the compiler so.
    return {};
}

// Runs in a fixed order: clear old temporaries, list, compare with the newest, store, list again,
// apply the limits. The new version is in place before an old one is removed, so a failure while
// storing costs no earlier version.
VersionFolder::KeepResult VersionFolder::keepIn(const QString& fileName, QByteArrayView content, const QString& who,
                                                const VersionLimits& limits, const QDateTime& nowUtc)
{
    const auto fail = [&](const QString& reason) { throw Refused{reason}; };
    const bool keepNone = limits.count <= 0 || limits.bytes <= 0;
    OpenFolder dir;
    dir.open(base_, steps_, true);
    // Has to come before entries: it does not rewind, and reads from the start only because the
    // folder has just been opened.
    removeStaleTemporaries(dir.fd());
    std::vector<Entry> all = dir.entries();
    KeepResult result;

    const auto newest = std::find_if(all.begin(), all.end(),
                                     [&](const Entry& e) { return e.version.fileName == fileName; });
    bool same = false;
    // The sizes are compared first, so that the newest version is read only when it can be equal.
    if (newest != all.end() && newest->version.size == qint64(content.size())) {
        try {
            same = readEntry(dir.fd(), newest->version.id, folder_) == content;
        } catch (const Error&) {
            same = false; // one that cannot be read is no reason not to keep this one
        } catch (const Refused&) {
            same = false;
        }
    }

    if (!keepNone && !same) {
        // The temporary file: a new one of this program's own, beside the versions.
        QByteArray temporary;
        int fd = -1;
        // Another attempt is made only when the random name is taken; any other error would come
        // back each time.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = ".oppsett-versjon-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
            fd = openAtRetrying(dir.fd(), temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            fail(SystemReason(errno));
        // Takes the error by value, as an argument worked out before the call, so that closing and
        // unlinking cannot change what is reported.
        const auto discard = [&](int e) {
            closeQuietly(fd);
            ::unlinkat(dir.fd(), temporary.constData(), 0);
            fail(SystemReason(e));
        };
        int e = 0;
        // The mode given at creation is narrowed by the umask; this sets exactly 0600.
        if (::fchmod(fd, 0600) != 0)
            discard(errno);
        if (!writeAll(fd, content.data(), content.size(), -1, &e))
            discard(e);
        // The data must be on disk before the file gets its final name. Otherwise a crash could
        // leave a version with a proper name and incomplete content.
        if (::fsync(fd) != 0)
            discard(errno);
        // On Linux the descriptor is gone even when close reports an error, so fd is set to -1
        // before discard; closing it again could hit a descriptor opened elsewhere in the process.
        // EINTR is no failure here, as the data has already been flushed.
        if (::close(fd) != 0 && errno != EINTR) {
            fd = -1;
            discard(errno);
        }
        fd = -1;
        // 12:00:00.750 becomes 12:00:00.000. Times read back from names are whole seconds, and the
        // comparison with `second` below would never match with milliseconds left in.
        const QDateTime second = nowUtc.toUTC().addMSecs(-(nowUtc.toUTC().time().msec()));
        const QString stamp = second.toString(kStampFormat) + u'Z';
        // A second version of the file in the same second comes after the
        // first, whoever made it: "-2", "-3" ...
        int first = 1;
        for (const Entry& e : all) {
            // With the plain name and "-2" present, first becomes 3. Tags are not compared, so the
            // numbers order versions from different makers within the second.
            if (e.version.fileName == fileName && e.version.when == second)
                first = std::max(first, e.number + 1);
        }
        QString id;
        bool renamed = false;
        for (int number = first; number < first + 1000 && !renamed; ++number) {
            id = QStringLiteral("%1.%2%3.%4")
                     .arg(fileName, stamp, number == 1 ? QString() : QStringLiteral("-%1").arg(number), who);
            // The listing may be out of date by now, so the rename itself decides whether a name
            // is free. EEXIST leads to the next number, and any other error ends the loop.
            renamed = renameNoReplace(dir.fd(), temporary, QFile::encodeName(id));
            if (!renamed && errno != EEXIST)
                break;
        }
        if (!renamed)
            discard(errno);
        // Flushing the folder makes the new name last through a crash. If that fails the version
        // is removed again, so that a reported failure does not leave it behind.
        if (::fsync(dir.fd()) != 0) {
            e = errno;
            ::unlinkat(dir.fd(), QFile::encodeName(id).constData(), 0);
            fail(SystemReason(e));
        }
        result.kept = true;
        result.id = id;
        // Read again so that the limits count the new version and whatever others changed
        // meanwhile. This invalidates `newest`, which must not be used after it.
        all = dir.entries();
    } else if (newest != all.end()) {
        result.id = newest->version.id;
    }

    // The limits: the newest `count` of each file, then the oldest of all
    // files go until the rest fits in `bytes`.
    std::vector<bool> goes(all.size(), false);
    QHash<QString, int> perFile;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The list is newest first, so the count passes the limit at the older versions: with a
        // count of 2 and three versions, the third goes.
        if (++perFile[all[i].version.fileName] > limits.count)
            goes[i] = true;
    }
    qint64 total = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!goes[i])
            total += all[i].version.size;
    }
    // Goes from the oldest towards the newest. With a limit of 100 and sizes 40, 50 and 30, newest
    // first, the total is 120; removing the 30 gives 90 and the loop stops. As keep refuses a
    // content larger than the limit, a new version that stands first in the list is not reached.
    for (std::size_t i = all.size(); i-- > 0 && total > std::max<qint64>(limits.bytes, 0);) {
        if (!goes[i]) {
            goes[i] = true;
            total -= all[i].version.size;
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!goes[i])
            continue;
        // A version that is gone already is fine but not counted. Any other error is thrown,
        // although the new version has been stored by then and stays.
        if (::unlinkat(dir.fd(), QFile::encodeName(all[i].version.id).constData(), 0) == 0)
            ++result.removed;
        else if (errno != ENOENT)
            fail(QStringLiteral("den gamle versjonen %1 kan ikke fjernes: %2")
                     .arg(all[i].version.id, SystemReason(errno)));
    }
    return result;
}

QList<Version> VersionFolder::list(const QString& fileName) const
{
    QList<Version> out;
    try {
        OpenFolder dir;
        dir.open(base_, steps_, false);
        // Opened without `create`: asking for versions does not make the folder.
        if (!dir.isOpen())
            return out;
        for (const Entry& e : dir.entries()) {
            if (e.version.fileName == fileName) {
                out.append(e.version);
                out.back().folder = folder_;
            }
        }
    } catch (const Refused& r) {
        folderRefused(folder_, r);
    }
    return out;
}

std::optional<Version> VersionFolder::find(const QString& id) const
{
    std::optional<Entry> entry = parse(id);
    // The name is tested before the folder is opened, so only a name of the pattern reaches the
    // file system.
    if (!entry)
        return std::nullopt;
    try {
        OpenFolder dir;
        dir.open(base_, steps_, false);
        if (!dir.isOpen())
            return std::nullopt;
        struct stat st;
        if (::fstatat(dir.fd(), QFile::encodeName(id).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode))
            return std::nullopt;
        entry->version.size = qint64(st.st_size);
        entry->version.folder = folder_;
    } catch (const Refused& r) {
        folderRefused(folder_, r);
    }
    return entry->version;
}

QByteArray VersionFolder::read(const Version& version) const
{
    // Only the id of the version is used, and it is looked up in this object's folder;
    // version.folder is not consulted. The id is parsed again because a caller can fill in a
    // Version by hand.
    if (!parse(version.id))
        throw Error(QStringLiteral("«%1» er ikke navnet på en versjon.").arg(version.id));
    try {
        OpenFolder dir;
        dir.open(base_, steps_, false);
        // This Error passes the handler below, which takes Refused only.
        if (!dir.isOpen())
            throw Error(QStringLiteral("Kan ikke lese versjonen %1: mappen %2 finnes ikke").arg(version.id, folder_));
        return readEntry(dir.fd(), version.id, folder_);
    } catch (const Refused& r) {
        folderRefused(folder_, r);
    }
}

QList<KeyDifference> IniDifferences(const QByteArray& then, const QByteArray& now)
{
    MemIniFile a;
    MemIniFile b;
    a.setContent(then);
    b.setContent(now);
    QList<KeyDifference> out;
    QSet<QString> seen;
    // Run once over each content with the same `seen`, so the second run adds only the keys that
    // the first content lacks.
    const auto compare = [&](const MemIniFile& from) {
        for (const QString& section : from.sectionNames()) {
            const QString foldedSection = section.toCaseFolded();
            for (const QString& key : from.keyNames(section)) {
                QString name = foldedSection;
                // The null character keeps section and key apart: without it "ab" with "c" and "a"
                // with "bc" would give the same name.
                name += QChar(0);
                name += key.toCaseFolded();
                if (seen.contains(name))
                    continue;
                seen.insert(name);
                QString x;
                QString y;
                const bool inA = a.read(section, key, &x);
                const bool inB = b.read(section, key, &y);
                // Presence counts as well as value: a key that is there but empty differs from one
                // that is missing, though x and y are both empty then.
                if (inA == inB && x == y)
                    continue;
                KeyDifference d;
                d.section = section;
                d.key = key;
                if (inA)
                    d.then = x;
                if (inB)
                    d.now = y;
                out.append(d);
            }
        }
    };
    compare(a);
    compare(b);
    return out;
}

LinesThatDiffer DifferingLines(const QString& then, const QString& now)
{
    // Splitting an empty text would give one empty line, and a comparison with it would then
    // report a line that is not there.
    const auto linesOf = [](const QString& text) { return text.isEmpty() ? QStringList{} : text.split(u'\n'); };
    const QStringList a = linesOf(then);
    const QStringList b = linesOf(now);
    QHash<QString, int> inA;
    QHash<QString, int> inB;
    // Each line of one text uses up one equal line of the other, and what finds no partner is a
    // difference. From "a a b" to "a b b", one word a line, the second "a" is removed and the
    // second "b" is added. Position plays no part, so lines that only change places give no
    // difference.
    for (const QString& line : b)
        ++inB[line];
    LinesThatDiffer out;
    for (const QString& line : a) {
        ++inA[line];
        if (inB.value(line) > 0)
            --inB[line];
        else
            out.removed << line;
    }
    for (const QString& line : b) {
        if (inA.value(line) > 0)
            --inA[line];
        else
            out.added << line;
    }
    return out;
}

// A changed line counts twice, once as removed and once as added.
int LineDifferences(const QString& then, const QString& now)
{
    const LinesThatDiffer d = DifferingLines(then, now);
    return int(d.removed.size() + d.added.size());
}

} // namespace platform

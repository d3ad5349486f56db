// The recovery copy of an in-place save, and finishing a save a kill cut short.

#include "platform/core/sharedfile.h"

#include "platform/core/sharedfile_detail.h"
#include "platform/core/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace detail;

namespace {

struct Note {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QByteArray old;
};

// False for a note of another file, and for one that does not say all of the above.
bool parseNote(const QByteArray& bytes, const QByteArray& target, Note* out)
{
    if (!bytes.startsWith(target + '\n'))
        return false;
    qsizetype at = target.size() + 1;
    QByteArray fields[4];
    for (QByteArray& field : fields) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return false;
        field = bytes.mid(at, end - at);
        at = end + 1;
    }
    bool ok[4];
    out->device = fields[0].toULongLong(&ok[0]);
    out->inode = fields[1].toULongLong(&ok[1]);
    out->size = fields[2].toLongLong(&ok[2]);
    out->mtimeNs = fields[3].toLongLong(&ok[3]);
    out->old = bytes.mid(at);
    return ok[0] && ok[1] && ok[2] && ok[3] && out->old.size() == out->size;
}

// Whether `now` is what an in-place write of `fresh` over `old` leaves when it
// is cut short: the new content's start, then the rest of the old (the old
// content when nothing was written yet; the new content and the old one's
// tail when only the cut at the end was missing).
bool leftByACutSave(const QByteArray& now, const QByteArray& fresh, const QByteArray& old)
{
    const qsizetype n = std::min(now.size(), fresh.size());
    qsizetype p = 0;
    while (p < n && now[p] == fresh[p])
        ++p;
    const QByteArrayView restNow = QByteArrayView(now).sliced(p);
    const QByteArrayView restOld = p < old.size() ? QByteArrayView(old).sliced(p) : QByteArrayView();
    return restNow == restOld;
}

} // namespace

namespace detail {

// Writes a file whole, through a temporary file "<name>.XXXXXX" and a rename.
// 0 or the errno.
int writeFileAtomically(const QByteArray& name, const QByteArray& bytes)
{
    QByteArray tmpl = name + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size(), -1, &e) || ::fsync(fd) != 0) {
        e = e ? e : errno;
        closeQuietly(fd);
        ::unlink(tmpl.constData());
        return e;
    }
    if ((::close(fd) != 0 && errno != EINTR) || ::rename(tmpl.constData(), name.constData()) != 0) {
        e = errno;
        ::unlink(tmpl.constData());
        return e;
    }
    return 0;
}

// The note beside a recovery copy: the file it belongs to, what that file was
// when the save began (device, inode, size, time stamp), then its old content.
QByteArray noteBytes(const QByteArray& target, const FileStamp& before, const QByteArray& old)
{
    return target + '\n' + QByteArray::number(qulonglong(before.device)) + '\n'
        + QByteArray::number(qulonglong(before.inode)) + '\n' + QByteArray::number(before.size) + '\n'
        + QByteArray::number(before.mtimeNs) + '\n' + old;
}

void removeRecoveryCopy(const QByteArray& copy)
{
    ::unlink(copy.constData());
    ::unlink((copy + ".sti").constData());
}

// A recovery copy or note that a kill cut short while it was written
// ("<copy>.XXXXXX", "<copy>.sti.XXXXXX": the finished copy has no suffix, its
// note ".sti") is of no use to anyone. Called under the file's lock, so no
// other save of the file writes one now.
void removeUnfinishedRecoveryCopies(const QByteArray& copy)
{
    const QFileInfo info(QFile::decodeName(copy));
    const QDir dir(info.absolutePath());
    const QString prefix = info.fileName() + u'.';
    const QStringList entries = dir.entryList(
        {prefix + QStringLiteral("??????"), prefix + QStringLiteral("sti.??????")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QByteArray name = QFile::encodeName(dir.filePath(entry));
        struct stat st;
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(name.constData());
    }
}

} // namespace detail

QString RecoveryCopyPath(const QString& path)
{
    const QByteArray target = targetOf(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QString base = QFile::decodeName(slash < 0 ? target : target.mid(slash + 1));
    return stateFolder() + base + u'-' + pathKey(target) + QStringLiteral(".gjenoppretting");
}

namespace {

// Where a recovery copy is kept that was not put in: beside it, under a name
// of its own that no save uses ("<name>.ikke-lagret-<date>-<time>").
QString keepAside(const QByteArray& copy, const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    const QString stem = stateFolder() + QFile::decodeName(base) + QStringLiteral(".ikke-lagret-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString kept = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QByteArray keptName = QFile::encodeName(kept);
        struct stat st;
        if (::lstat(keptName.constData(), &st) == 0 || errno != ENOENT)
            continue;
        if (::rename(copy.constData(), keptName.constData()) == 0) {
            ::unlink((copy + ".sti").constData());
            return kept;
        }
        break;
    }
    return QFile::decodeName(copy);
}

} // namespace

Recovery RecoverInterruptedSave(const QString& path)
{
    const QString copy = RecoveryCopyPath(path);
    const QByteArray copyName = QFile::encodeName(copy);
    struct stat cst;
    const bool haveCopy = ::lstat(copyName.constData(), &cst) == 0;
    {
        const QFileInfo info(copy);
        const QString prefix = info.fileName() + u'.';
        if (!haveCopy
            && QDir(info.absolutePath())
                   .entryList({prefix + QStringLiteral("??????"), prefix + QStringLiteral("sti.??????")},
                              QDir::Files | QDir::Hidden | QDir::System)
                   .isEmpty())
            return {};
    }
    // Under the file's lock, so no save of another copy of the program is
    // halfway; while one is, its copy is its own.
    std::optional<SharedFileLock> lock;
    try {
        lock.emplace(path, LockWait::None);
    } catch (const LockBusy&) {
        return {};
    } catch (const Error&) {
        // No lock can be had at all: no save of this user's can run either.
    }
    removeUnfinishedRecoveryCopies(copyName);
    if (!haveCopy) {
        // A note whose copy never came (a kill between the two) belongs to no save.
        ::unlink((copyName + ".sti").constData());
        return {};
    }
    const QByteArray target = targetOf(path);
    QByteArray noteData;
    QString reason;
    if (ReadSharedFile(copy + QStringLiteral(".sti"), &noteData, &reason) != ReadStatus::Read
        || !noteData.startsWith(target + '\n')) {
        // Not a copy of this file (or its note is gone): left alone.
        return {};
    }
    Note noted;
    const bool known = parseNote(noteData, target, &noted);
    QByteArray fresh;
    if (ReadSharedFile(copy, &fresh, &reason) != ReadStatus::Read)
        return {Recovery::Outcome::Failed,
                QStringLiteral("FEIL: Kan ikke lese sikkerhetskopien %1 av %2: %3").arg(copy, path, reason)};
    QByteArray now;
    FileStamp nowStamp;
    const ReadStatus status = ReadSharedFile(path, &now, &reason, &nowStamp);
    if (status == ReadStatus::Read && now == fresh) {
        // The save had finished; only the copy was left.
        removeRecoveryCopy(copyName);
        return {};
    }
    QString why;
    if (status == ReadStatus::Missing)
        why = QStringLiteral("filen er fjernet siden");
    else if (status == ReadStatus::Unreadable)
        why = QStringLiteral("filen kan ikke leses (%1)").arg(reason);
    else if (!known)
        why = QStringLiteral("det kan ikke avgjøres om filen er endret siden");
    else if (nowStamp.device != noted.device || nowStamp.inode != noted.inode)
        why = QStringLiteral("filen er byttet ut siden");
    else if (!(nowStamp.size == noted.size && nowStamp.mtimeNs == noted.mtimeNs)
             && !leftByACutSave(now, fresh, noted.old))
        why = QStringLiteral("et annet program har skrevet i filen siden");
    if (!why.isEmpty()) {
        // What is there now is another program's, and is kept; the copy is
        // moved where no save of this program touches it.
        const QString kept = keepAside(copyName, target);
        return {Recovery::Outcome::Kept,
                QStringLiteral(
                    "ADVARSEL: En avbrutt lagring av %1 ble ikke fullført, fordi %2. Den nye teksten ligger i %3.")
                    .arg(path, why, kept)};
    }
    ContentChecksum sum;
    sum.add(fresh.constData(), fresh.size());
    const int e = overwriteInPlace(target, fresh, nullptr, sum.value());
    if (e != 0)
        return {Recovery::Outcome::Failed,
                QStringLiteral("FEIL: Kan ikke fullføre den avbrutte lagringen av %1 fra %2: %3")
                    .arg(path, copy, SystemReason(e))};
    removeRecoveryCopy(copyName);
    return {Recovery::Outcome::Finished,
            QStringLiteral("Filen %1 er satt sammen igjen fra sikkerhetskopien %2: den forrige lagringen ble avbrutt.")
                .arg(path, copy)};
}

} // namespace platform

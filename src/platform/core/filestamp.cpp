// A shared file's stamp and the checksum of its content, and whether the
// file changed since a stamp.

#include "platform/core/sharedfile.h"

#include "platform/core/sharedfile_detail.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace platform {

using namespace detail;

namespace {

// A file whose modification time lies less than the racy window before the
// moment of its stamp is racy: a later write of the same size could carry the
// same time, and only the content can then tell (see ChangedSince). The window
// must cover the file system's real time stamp granularity.
//
// Local Linux file systems with nanosecond stamps (ext4 with its usual large
// inodes, XFS, Btrfs, F2FS, tmpfs, and overlays on them) take the time from the
// kernel's coarse clock, which moves at every tick (1 to 10 ms) and lags the
// real clock by at most one tick: once the real clock is a window of several
// ticks past the stamped time, every later write gets a later time. A stamp
// with no nanoseconds at all says the file system keeps whole seconds (ext4
// with small inodes, many network file systems) and gets the wide window.
// Every other file system (FAT and exFAT with two seconds, CIFS/SMB and NFS
// with the server's clock, anything unknown) gets the wide window too: there
// a save right after a load or another save reads the file once more.
constexpr qint64 kFineRacyWindowNs = qint64(50) * 1000 * 1000;
constexpr qint64 kWideRacyWindowNs = qint64(2) * 1000 * 1000 * 1000;

bool fineTimeStamps(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53ul:     // ext2, ext3, ext4
    case 0x58465342ul: // XFS
    case 0x9123683Eul: // Btrfs
    case 0xF2F52010ul: // F2FS
    case 0x01021994ul: // tmpfs
    case 0x794C7630ul: // overlayfs (its files are those of a local upper layer)
        return true;
    default:
        return false;
    }
}

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

namespace detail {

// The stamp of the file open at fd, whose stat is st.
FileStamp stampOf(int fd, const struct stat& st, std::uint64_t checksum)
{
    FileStamp s;
    s.exists = true;
    s.device = std::uint64_t(st.st_dev);
    s.inode = std::uint64_t(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.checksum = checksum;
    const qint64 window = st.st_mtim.tv_nsec != 0 && fineTimeStamps(fd) ? kFineRacyWindowNs : kWideRacyWindowNs;
    s.racy = s.mtimeNs + window > nowNs();
    return s;
}

bool sameFile(const FileStamp& a, const struct stat& st)
{
    const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return a.exists && a.device == std::uint64_t(st.st_dev) && a.inode == std::uint64_t(st.st_ino)
        && a.size == qint64(st.st_size) && a.mtimeNs == mtime;
}

} // namespace detail

// Thirty-two bytes at a time: four lanes, each mixing in one word of the block
// by a multiply and a rotation. The lanes do not wait for each other, so the
// processor works on them side by side; the bytes of a block split between two
// pieces wait for the rest.
namespace {
inline std::uint64_t mixWord(std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return (h << 29) | (h >> 35);
}
} // namespace

void ContentChecksum::mixBlock(const unsigned char* block)
{
    std::uint64_t w[4];
    std::memcpy(w, block, sizeof w);
    for (int lane = 0; lane < 4; ++lane)
        h_[lane] = mixWord(h_[lane], w[lane]);
}

void ContentChecksum::add(const char* data, qsizetype n)
{
    total_ += std::uint64_t(n);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (pendingCount_ > 0) {
        const int take = int(std::min<qsizetype>(n, kBlock - pendingCount_));
        std::memcpy(pending_ + pendingCount_, bytes, size_t(take));
        pendingCount_ += take;
        bytes += take;
        n -= take;
        if (pendingCount_ < kBlock)
            return;
        mixBlock(pending_);
        pendingCount_ = 0;
    }
    std::uint64_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3];
    for (; n >= kBlock; bytes += kBlock, n -= kBlock) {
        std::uint64_t w[4];
        std::memcpy(w, bytes, sizeof w);
        h0 = mixWord(h0, w[0]);
        h1 = mixWord(h1, w[1]);
        h2 = mixWord(h2, w[2]);
        h3 = mixWord(h3, w[3]);
    }
    h_[0] = h0, h_[1] = h1, h_[2] = h2, h_[3] = h3;
    std::memcpy(pending_, bytes, size_t(n));
    pendingCount_ = int(n);
}

std::uint64_t ContentChecksum::value() const
{
    std::uint64_t tail[4] = {0, 0, 0, 0};
    std::memcpy(tail, pending_, size_t(pendingCount_));
    std::uint64_t h = total_ << 3;
    for (int lane = 0; lane < 4; ++lane)
        h = mixWord(h ^ mixWord(h_[lane], tail[lane]), std::uint64_t(lane + 1));
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

bool ChangedSince(const QString& path, FileStamp& stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? stamp.exists : true;
    if (!sameFile(stamp, st))
        return true;
    if (!stamp.racy)
        return false;
    FileStamp now;
    if (ReadSharedFile(path, nullptr, nullptr, &now) != ReadStatus::Read || now.device != stamp.device
        || now.inode != stamp.inode || now.size != stamp.size || now.mtimeNs != stamp.mtimeNs
        || now.checksum != stamp.checksum)
        return true;
    stamp.racy = now.racy;
    return false;
}

} // namespace platform

// Benchmark: the transfer window moving a large file.
//
// Upload and download of a 200 MB file through the transfer window
// (SendFilFTP and HentFilFTP: a TFTPform shown on the offscreen platform,
// SendFil and HentFil, the log on), against the curl command-line tool moving
// the same file to and from the same server. The server is Debian's vsftpd,
// started here on a loopback port with a configuration of its own (anonymous
// login, passive data connections, sendfile for downloads); every file, the
// server's and both clients', lies on one tmpfs.
//
// Each transfer is a fresh process: the program's (this one, --child) and
// curl's. The program's process first shows a window, as the program has its
// main window shown when a transfer starts (the first window of a process
// loads the fonts), and has the transfer library opened and set up
// (PrepareTransfers), as the program does a second after its window is up; a
// third row, "upload, cold", leaves that out: the first transfer of a process
// that has not opened the library yet pays for opening it. Its time is that of the SendFilFTP or HentFilFTP call
// (connecting, logging in, the transfer, disconnecting, for a download also
// the size request and putting the file in place); curl's is the time it
// reports itself (%{time_total}: from its start of the transfer to its end),
// and, for comparison, the whole run of its process. Before each transfer the
// file it writes is removed, for both alike. In turns, in a different order
// each round; a figure is the median of the rounds' ratios.
//
// Peak memory: the program's peak resident size above what it had before the
// transfer, for a 20 MB and a 200 MB file.
//
//   bench_transfer [--runs N]

#include "benchutil.h"
#include "environment/hs_reg.h"
#include "ftp/fetchedfile.h"
#include "ftp/ftpsettings.h"
#include "ftp/transferwindow.h"
#include "log/logfile.h"
#include "platform/net/ftpclient.h"
#include "platform/gui/ui.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <cmath>
#include <netinet/in.h>
#include <random>
#include <sys/mman.h>
#include <sys/socket.h>

namespace {

const char* const kVsftpd = "/usr/sbin/vsftpd";
const char* const kCurl = "/usr/bin/curl";
const QString kPassword = QStringLiteral("bench@tovaldir.no");

pid_t serverPid = 0;

void stopServer()
{
    if (serverPid > 0) {
        ::kill(serverPid, SIGTERM);
        int status = 0;
        ::waitpid(serverPid, &status, 0);
        serverPid = 0;
    }
}

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_transfer: %s\n", qPrintable(why));
    std::exit(2);
}

// ---- The child: one transfer through the transfer window ----

// --child upload|download <settings file> <local path> <log folder> prepared|cold
int transferChild(int argc, char** argv)
{
    const std::string direction = argv[2];
    const bool prepared = std::strcmp(argv[6], "prepared") == 0;
    // The offscreen platform says that it cannot pass size hints on, for every window.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication application(argc, argv);
    platform::SetMessageHook([](const QString& caption, const QString& text) {
        die(QStringLiteral("message box %1: %2").arg(caption, text));
    });
    hs_reg::SetSettingsPath(QString::fromLocal8Bit(argv[3]));
    hs_reg::LoadIniFile();
    textfil::SetLogSwitch(true);
    const QString log = textfil::LogFileName(QString::fromLocal8Bit(argv[5]));
    const QString path = QString::fromLocal8Bit(argv[4]);

    // As in the program, whose main window is shown when a transfer starts:
    // the window system, the style and the fonts are ready.
    {
        QDialog mainWindow;
        QLabel label(QStringLiteral("Oppsett"), &mainWindow);
        mainWindow.show();
        QApplication::processEvents();
        if (prepared) {
            platform::PrepareTransfers();
            while (!platform::TransfersPrepared()) {
                QApplication::processEvents();
                QThread::msleep(1);
            }
        }
    }
    const long before = bench::statusKb("VmRSS:");
    const double t0 = bench::monotonicNow();
    const ftpunit::TransferResult result = direction == "upload" ? ftpunit::SendFilFTP(path)
                                                                 : ftpunit::HentFilFTP(path);
    const double seconds = bench::monotonicNow() - t0;
    const long peak = bench::statusKb("VmHWM:");
    QApplication::processEvents(); // the window is released

    QFile f(log);
    const bool disconnected = f.open(QIODevice::ReadOnly) && f.readAll().contains("FTP: Kobler fra.");
    std::printf("TIME %.9f\nABOVE %ld\nPEAK %ld\nERROR %d\nDONE %d\n", seconds, peak - before, peak, result.error,
                disconnected ? 1 : 0);
    return 0;
}

// ---- The parent ----

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write ") + path);
}

// A file of pseudo-random bytes, which no layer on the way can compress.
void makeDataFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        die(QStringLiteral("cannot write ") + path);
    std::mt19937_64 rng(size);
    std::vector<std::uint64_t> block(1 << 17);
    for (qint64 left = size; left > 0;) {
        for (std::uint64_t& w : block)
            w = rng();
        const qint64 n = std::min<qint64>(left, qint64(block.size() * sizeof(std::uint64_t)));
        if (f.write(reinterpret_cast<const char*>(block.data()), n) != n)
            die(QStringLiteral("cannot write ") + path);
        left -= n;
    }
}

bool sameFiles(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    if (fa.size() == 0)
        return true;
    uchar* pa = fa.map(0, fa.size());
    uchar* pb = fb.map(0, fb.size());
    const bool same = pa && pb && std::memcmp(pa, pb, size_t(fa.size())) == 0;
    return same;
}

struct Setup {
    QString root;       // on a tmpfs
    QString serverRoot; // the server's root, read-only to its user
    QString pub;        // where it stores and serves the files
    QString local;      // the files both clients send and fetch into
    QString settings;   // the program's settings file
    QString log;        // the program's log folder
    int port = 0;
};

void startServer(Setup& s)
{
    const QString empty = s.root + QStringLiteral("/empty");
    QDir().mkpath(empty);
    for (int attempt = 0; attempt < 5 && serverPid == 0; ++attempt) {
        s.port = freeLoopbackPort();
        const QString config = s.root + QStringLiteral("/vsftpd.conf");
        writeFile(config,
                  QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                                 "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                                 "anon_upload_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
                                 "no_anon_password=YES\nanon_root=%2\nsecure_chroot_dir=%3\n"
                                 "pasv_enable=YES\nconnect_from_port_20=NO\nuse_sendfile=YES\n"
                                 "xferlog_enable=NO\ndirmessage_enable=NO\nhide_ids=YES\n"
                                 "seccomp_sandbox=NO\nisolate_network=NO\n")
                      .arg(s.port)
                      .arg(s.serverRoot, empty)
                      .toLocal8Bit());
        const pid_t pid = ::fork();
        if (pid == 0) {
            const QByteArray c = QFile::encodeName(config);
            ::execl(kVsftpd, kVsftpd, c.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (listening(s.port)) {
                serverPid = pid;
                break;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break; // it ended: the port was taken meanwhile, try another
            ::usleep(20000);
        }
        if (serverPid == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (serverPid == 0)
        die(QStringLiteral("vsftpd did not start"));
    std::atexit(stopServer);

    hs_reg::SetSettingsPath(s.settings);
    hs_reg::LoadIniFile();
    hs_reg::SetIniSection(QString::fromLatin1(ftpunit::kSection));
    hs_reg::WriteIniString(QStringLiteral("name"), QStringLiteral("Benchmark"));
    hs_reg::WriteIniString(QStringLiteral("server"), QStringLiteral("127.0.0.1"));
    hs_reg::WriteIniString(QStringLiteral("folder"), QStringLiteral("pub"));
    hs_reg::WriteIniString(QStringLiteral("username"), QStringLiteral("anonymous"));
    hs_reg::WriteIniString(QStringLiteral("password"), ftpunit::ScramblePassword(kPassword));
    hs_reg::WriteIniInteger(QStringLiteral("port"), s.port);
    hs_reg::ResetIniSection();
    hs_reg::SaveIniFile();
    hs_reg::FreeIniFile();
}

struct Transfer {
    double seconds = 0; // the program: the call; curl: its own time_total
    double process = 0; // the whole process, fork to end
    double aboveKb = 0; // the program: peak above its start; curl: its peak
    double peakKb = 0;
};

std::string url(const Setup& s, const QString& name)
{
    return "ftp://127.0.0.1:" + std::to_string(s.port) + "/pub/" + name.toStdString();
}

void removeFile(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        die(QStringLiteral("cannot remove ") + path);
}

// The program: one transfer in a process of its own.
Transfer ours(const std::string& self, const Setup& s, bool upload, bool prepared, const QString& name)
{
    const QString path = s.local + (upload ? QStringLiteral("/up/") : QStringLiteral("/ours/")) + name;
    if (upload) {
        removeFile(s.pub + u'/' + name);
    } else {
        removeFile(path);
        for (const char* ext : {"tmp", "old"})
            removeFile(ftpunit::ReplaceExtension(path, QLatin1String(ext)));
    }
    const bench::Run r = bench::runProcess(
        {self, "--child", upload ? "upload" : "download", s.settings.toStdString(), path.toStdString(),
         s.log.toStdString() + "/", prepared ? "prepared" : "cold"},
        {}, bench::environmentWith({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + s.root.toStdString() + "/run"}));
    if (r.status != 0 || bench::field(r.out, "ERROR") != 0 || bench::field(r.out, "DONE") != 1)
        die(QStringLiteral("the program's %1 of %2 failed: %3")
                .arg(upload ? "upload" : "download", name, QString::fromStdString(r.out)));
    return {bench::field(r.out, "TIME"), r.seconds, bench::field(r.out, "ABOVE"), bench::field(r.out, "PEAK")};
}

// curl: the same transfer.
Transfer viaCurl(const Setup& s, bool upload, const QString& name)
{
    const QString path = s.local + (upload ? QStringLiteral("/up/") : QStringLiteral("/curl/")) + name;
    removeFile(upload ? s.pub + u'/' + name : path);
    std::vector<std::string> argv{kCurl, "-sS", "--fail", "-w", "%{time_total}\n"};
    if (upload)
        argv.insert(argv.end(), {"-T", path.toStdString(), url(s, name)});
    else
        argv.insert(argv.end(), {"-o", path.toStdString(), url(s, name)});
    const bench::Run r = bench::runProcess(argv);
    if (r.status != 0)
        die(QStringLiteral("curl's %1 of %2 failed").arg(upload ? "upload" : "download", name));
    return {std::strtod(r.out.c_str(), nullptr), r.seconds, double(r.maxRssKb), double(r.maxRssKb)};
}

void checkSame(const QString& a, const QString& b)
{
    if (!sameFiles(a, b))
        die(QStringLiteral("%1 and %2 differ").arg(a, b));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--child") == 0)
        return transferChild(argc, argv);
    int runs = 11;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    for (const char* tool : {kVsftpd, kCurl}) {
        if (::access(tool, X_OK) != 0)
            die(QStringLiteral("%1 is missing (scripts/packages-bench.txt)").arg(QLatin1String(tool)));
    }
    const std::string self = bench::selfPath();

    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_transfer-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("no temporary folder on /dev/shm"));
    Setup s;
    s.root = dir.path();
    s.serverRoot = s.root + QStringLiteral("/root");
    s.pub = s.serverRoot + QStringLiteral("/pub");
    s.local = s.root + QStringLiteral("/local");
    s.settings = s.root + QStringLiteral("/etc/TOVALDIR.INI");
    s.log = s.root + QStringLiteral("/log");
    for (const QString& d :
         {s.pub, s.local + QStringLiteral("/up"), s.local + QStringLiteral("/ours"), s.local + QStringLiteral("/curl"),
          s.root + QStringLiteral("/etc"), s.log, s.root + QStringLiteral("/run")})
        QDir().mkpath(d);
    // The server runs as its own user: its root readable, not writable; pub writable.
    const auto rx = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(s.root, rx);
    QFile::setPermissions(s.serverRoot, rx);
    QFile::setPermissions(s.pub, rx | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    QFile::setPermissions(s.root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    struct Size {
        const char* label;
        qint64 bytes;
        QString name;
    };
    const std::vector<Size> sizes{{"20 MB", 20'000'000, QStringLiteral("data-20.bin")},
                                  {"200 MB", 200'000'000, QStringLiteral("data-200.bin")}};
    for (const Size& z : sizes) {
        makeDataFile(s.local + QStringLiteral("/up/") + z.name, z.bytes);
        // What the downloads fetch: the same bytes, already on the server.
        if (!QFile::copy(s.local + QStringLiteral("/up/") + z.name, s.pub + QStringLiteral("/d-") + z.name))
            die(QStringLiteral("cannot place the server's file"));
    }
    startServer(s);

    std::printf("Transfers through the transfer window (SendFilFTP, HentFilFTP) against curl, vsftpd on loopback,\n"
                "all files on a tmpfs; %d rounds at 200 MB\n\n",
                runs);

    struct Direction {
        const char* name;
        bool upload;
        bool prepared;
        std::vector<double> ours, curlOwn, curlProcess, oursProcess, ratioOwn, ratioProcess;
        std::vector<double> above[2], curlPeak[2];
    };
    Direction dirs[3] = {{"upload", true, true, {}, {}, {}, {}, {}, {}, {}, {}},
                         {"download", false, true, {}, {}, {}, {}, {}, {}, {}, {}},
                         {"upload, cold", true, false, {}, {}, {}, {}, {}, {}, {}, {}}};

    auto oneRound = [&](Direction& d, const Size& z, int sizeIndex, int r, bool timed) {
        const QString remote = d.upload ? z.name : QStringLiteral("d-") + z.name;
        Transfer a, b;
        if (r % 2 == 0) {
            a = ours(self, s, d.upload, d.prepared, remote);
            b = viaCurl(s, d.upload, remote);
        } else {
            b = viaCurl(s, d.upload, remote);
            a = ours(self, s, d.upload, d.prepared, remote);
        }
        // Both moved the file whole.
        if (r == 0 || !timed) {
            const QString source = s.local + QStringLiteral("/up/") + z.name;
            if (d.upload) {
                checkSame(source, s.pub + u'/' + remote);
            } else {
                checkSame(source, s.local + QStringLiteral("/ours/") + remote);
                checkSame(source, s.local + QStringLiteral("/curl/") + remote);
            }
        }
        d.above[sizeIndex].push_back(a.aboveKb / 1024.0);
        d.curlPeak[sizeIndex].push_back(b.peakKb / 1024.0);
        if (!timed)
            return;
        d.ours.push_back(a.seconds);
        d.oursProcess.push_back(a.process);
        d.curlOwn.push_back(b.seconds);
        d.curlProcess.push_back(b.process);
        d.ratioOwn.push_back(a.seconds / b.seconds);
        d.ratioProcess.push_back(a.seconds / b.process);
    };

    // A warm-up of each, then the rounds at 200 MB, then three at 20 MB for the memory.
    for (Direction& d : dirs)
        oneRound(d, sizes[1], 1, 0, false);
    for (Direction& d : dirs) {
        d.above[1].clear();
        d.curlPeak[1].clear();
    }
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < 3; ++i)
            oneRound(dirs[(i + r) % 3], sizes[1], 1, r, true);
    }
    for (int r = 0; r < 3; ++r) {
        for (Direction& d : dirs)
            oneRound(d, sizes[0], 0, r, false);
    }

    std::printf("  %-12s %12s %14s %14s %10s %14s %12s\n", "", "program", "curl (own)", "curl (process)", "/curl own",
                "/curl process", "MB/s");
    for (const Direction& d : dirs) {
        std::printf("  %-12s %9.1f ms %11.1f ms %11.1f ms %9.2fx %13.2fx %12.0f\n", d.name, bench::median(d.ours) * 1e3,
                    bench::median(d.curlOwn) * 1e3, bench::median(d.curlProcess) * 1e3, bench::median(d.ratioOwn),
                    bench::median(d.ratioProcess), 200.0 / bench::median(d.ours));
    }
    std::printf("\n  Peak memory above the start of the transfer (the program) and curl's whole peak:\n");
    std::printf("  %-12s %14s %14s %14s %14s\n", "", "program 20 MB", "200 MB", "curl 20 MB", "200 MB");
    for (const Direction& d : dirs) {
        std::printf("  %-12s %11.1f MB %11.1f MB %11.1f MB %11.1f MB\n", d.name, bench::median(d.above[0]),
                    bench::median(d.above[1]), bench::median(d.curlPeak[0]), bench::median(d.curlPeak[1]));
    }

    std::printf("\nFigures:\n");
    bool all = true;
    for (const Direction& d : dirs) {
        const std::string what = std::string(d.name) + " of 200 MB";
        if (d.prepared)
            all = bench::figure(what.c_str(), "curl, the same file, its own time", bench::median(d.ratioOwn), 1.1)
                && all;
        else
            std::printf("  %-50s %-34s %6.2fx  (no limit: the library opened in the call)\n", what.c_str(),
                        "curl, the same file, its own time", bench::median(d.ratioOwn));
    }
    for (const Direction& d : dirs) {
        // Independent of the size: ten times the file, at most 1 MB more.
        const double growth = bench::median(d.above[1]) - bench::median(d.above[0]);
        const bool ok = growth <= 1.0;
        all = all && ok;
        std::printf("  %-50s %-34s %+6.1f MB (at most +1 MB) %s\n",
                    (std::string(d.name) + ": peak memory at 200 MB").c_str(), "the same at 20 MB", growth,
                    ok ? "ok" : "MISSED");
    }
    stopServer();
    return all ? 0 : 1;
}

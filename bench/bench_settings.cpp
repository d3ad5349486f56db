// Benchmark: the settings store at scale.
//
//  1. Load, change and save. A generated settings file in code page 1252, with
//     comments and blank lines among its keys (100 keys a section), at three
//     sizes: about 50 KB, 5 MB and 50 MB. The work: load the file, change 1 %
//     of its keys (1,000 at 5 MB), save it. The same work is done side by side,
//     in turns, by the settings store (hs_reg), by SimpleIni (Debian's
//     libsimpleini-dev) and by a plain copy (read the whole file, write it
//     whole: the floor).
//     Beside it, at the sizes the versions' limit of 20 MiB takes (50 KB and
//     5 MB): the same save with versions kept (what the save replaces written
//     to the versions folder first), set against the save without and against
//     one atomic write of the old content (temporary file, flush, rename),
//     which is what keeping a version may cost at most.
//  2. Reads. One million hs_reg::ReadIniString of existing keys of the 5 MB
//     file, against the same lookups (section, then key) in a plain QHash.
//  3. Peak memory. Each kind of work once more in a fresh process of its own:
//     its peak resident size above the size it had before it started.
//
// The machine is shared and noisy, so every time is set against its reference
// measured in the same round, and a figure is the median over the rounds.
//
//   bench_settings [--runs N] [--small]    (--small: leave out the 50 MB file)

#include "benchutil.h"
#include "environment/hs_reg.h"
#include "environment/versions.h"

// Byte strings only: the file is code page 1252, which SimpleIni keeps as it is.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION // the templates compiled here, with the same flags as the rest
#include <SimpleIni.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench::median;
using bench::statusKb;

// ---- The generated settings file ----

constexpr int kKeysPerSection = 100;

QByteArray sectionName(int s) { return "Seksjon_" + QByteArray::number(s).rightJustified(5, '0'); }
QByteArray keyName(int k) { return "N\xF8kkel_" + QByteArray::number(k).rightJustified(3, '0'); }

// Code page 1252 text: Norwegian letters, the euro sign, a dash, quotes.
QByteArray generate(int keys)
{
    static const char* const words[] = {"bl\xE5"
                                        "b\xE6r",
                                        "syltet\xF8y",
                                        "\x80",
                                        "\x96",
                                        "\"sitat\"",
                                        "konto",
                                        "\xC6\xD8\xC5",
                                        "faktura",
                                        "timer",
                                        "C:\\Tovaldir\\data\\"};
    std::mt19937 rng(20240101u + unsigned(keys));
    QByteArray out;
    out.reserve(qsizetype(keys) * 52);
    out += "; TOVALDIR.INI laget for m\xE5ling\r\n\r\n";
    for (int s = 0; s * kKeysPerSection < keys; ++s) {
        out += "[" + sectionName(s) + "]\r\n";
        for (int k = 0; k < kKeysPerSection && s * kKeysPerSection + k < keys; ++k) {
            if (k % 10 == 0)
                out += "; om n\xF8kkel " + QByteArray::number(k) + " \x96 se h\xE5ndboka\r\n";
            out += keyName(k);
            out += (k % 3 == 0) ? " = " : "=";
            out += "verdi " + QByteArray::number(s) + "/" + QByteArray::number(k);
            const int n = 2 + int(rng() % 3);
            for (int w = 0; w < n; ++w) {
                out += ' ';
                out += words[rng() % std::size(words)];
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

struct Change {
    QByteArray section;
    QByteArray key;
    QByteArray value; // code page 1252
};

// 1 % of the keys, spread over the file.
std::vector<Change> changesFor(int keys)
{
    std::vector<Change> out;
    const int count = std::max(1, keys / 100);
    std::mt19937 rng(7u + unsigned(keys));
    for (int i = 0; i < count; ++i) {
        const int at = int(rng() % unsigned(keys));
        out.push_back({sectionName(at / kKeysPerSection), keyName(at % kKeysPerSection),
                       "endret " + QByteArray::number(i) + " \xE6\xF8\xE5 \x80"});
    }
    return out;
}

void writeFile(const std::string& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size())
        || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

// ---- The three kinds of work ----

QString latin(const QByteArray& cp1252Bytes);

struct Work {
    std::vector<Change> changes;
    std::vector<QString> sections, keys, values; // the changes as the store takes them
};

Work workFor(int keys)
{
    Work w;
    w.changes = changesFor(keys);
    for (const Change& c : w.changes) {
        w.sections.push_back(latin(c.section));
        w.keys.push_back(latin(c.key));
        w.values.push_back(latin(c.value));
    }
    return w;
}

QString latin(const QByteArray& bytes)
{
    // The generator's bytes are Latin-1 apart from the euro sign and the dash.
    QString s = QString::fromLatin1(bytes);
    s.replace(QChar(0x80), QChar(0x20AC)).replace(QChar(0x96), QChar(0x2013));
    return s;
}

void storeWork(const std::string& path, const Work& w)
{
    hs_reg::SetSettingsPath(QString::fromStdString(path));
    hs_reg::LoadIniFile();
    for (std::size_t i = 0; i < w.keys.size(); ++i) {
        hs_reg::SetIniSection(w.sections[i]);
        hs_reg::WriteIniString(w.keys[i], w.values[i]);
    }
    hs_reg::ResetIniSection();
    hs_reg::SaveIniFile();
    hs_reg::FreeIniFile();
}

// The same save with versions kept.
void storeWorkWithVersions(const std::string& path, const Work& w)
{
    hs_reg::StartKeepingVersions();
    storeWork(path, w);
    hs_reg::StopKeepingVersions();
}

// The versions folder emptied, so the next save keeps its version anew (the
// same content as the newest version is not kept again).
void emptyVersions(const std::string& path)
{
    QDir folder(hs_reg::VersionsFolderOf(QString::fromStdString(path)));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

// One atomic write of the bytes: a temporary file, flushed, renamed, the
// folder flushed (as a version is written).
void atomicWrite(const std::string& folder, const QByteArray& bytes)
{
    const std::string temporary = folder + "/atomic.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()) || ::fsync(fd) != 0
        || ::close(fd) != 0 || ::rename(temporary.c_str(), (folder + "/atomic.ini").c_str()) != 0)
        std::exit(4);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0)
        std::exit(4);
    ::close(dir);
}

void simpleIniWork(const std::string& path, const Work& w)
{
    CSimpleIniA ini(false, false, false);
    if (ini.LoadFile(path.c_str()) < 0)
        std::exit(3);
    for (const Change& c : w.changes)
        ini.SetValue(c.section.constData(), c.key.constData(), c.value.constData());
    if (ini.SaveFile(path.c_str(), false) < 0)
        std::exit(3);
}

void copyWork(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        std::exit(4);
    std::string bytes;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    ::close(in);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::close(out) != 0)
        std::exit(4);
}

// ---- Peak memory, in a process of its own ----

// Child: --peak <kind> <keys> <file>. Prints the peak above the start in KB.
int peakChild(const std::string& kind, int keys, const std::string& path)
{
    const Work w = workFor(keys);
    const long before = statusKb("VmRSS:");
    if (kind == "store")
        storeWork(path, w);
    else if (kind == "simpleini")
        simpleIniWork(path, w);
    else
        copyWork(path, path + ".copy");
    std::printf("%ld\n", statusKb("VmHWM:") - before);
    return 0;
}

double peakMb(const std::string& self, const std::string& kind, int keys, const std::string& path)
{
    const std::string cmd = "'" + self + "' --peak " + kind + " " + std::to_string(keys) + " '" + path + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    long kb = -1;
    if (!p || std::fscanf(p, "%ld", &kb) != 1)
        kb = -1;
    if (p)
        ::pclose(p);
    return kb / 1024.0;
}

// ---- Checks that the work was done ----

void verifyStore(const std::string& path, const Work& w)
{
    hs_reg::SetSettingsPath(QString::fromStdString(path));
    hs_reg::LoadIniFile();
    // The last change of a key is what it holds.
    QHash<QString, QString> last;
    for (std::size_t i = 0; i < w.keys.size(); ++i)
        last.insert(w.sections[i] + u'\x1' + w.keys[i], w.values[i]);
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        const QStringList parts = it.key().split(u'\x1');
        hs_reg::SetIniSection(parts[0]);
        if (hs_reg::ReadIniString(parts[1]) != it.value()) {
            std::fprintf(stderr, "the store did not keep a change\n");
            std::exit(5);
        }
    }
    hs_reg::ResetIniSection();
    hs_reg::FreeIniFile();
}

void verifySimpleIni(const std::string& path, const Work& w)
{
    CSimpleIniA ini(false, false, false);
    const Change& c = w.changes.back();
    if (ini.LoadFile(path.c_str()) < 0
        || std::strcmp(ini.GetValue(c.section.constData(), c.key.constData(), ""), c.value.constData()) != 0) {
        std::fprintf(stderr, "SimpleIni did not keep a change\n");
        std::exit(5);
    }
}

struct Scale {
    const char* label;
    int keys;
    int runs;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--peak") == 0)
        return peakChild(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        writeFile(argv[3], generate(std::atoi(argv[2])));
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--profile") == 0) {
        // For perf or callgrind: one kind of work, over and over.
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/TOVALDIR.INI";
        const int keys = std::atoi(argv[3]);
        const QByteArray file = generate(keys);
        const Work w = workFor(keys);
        for (int r = std::atoi(argv[4]); r > 0; --r) {
            writeFile(path, file);
            if (std::strcmp(argv[2], "store") == 0)
                storeWork(path, w);
            else
                simpleIniWork(path, w);
        }
        return 0;
    }

    int runs = 0;
    bool small = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--small") == 0)
            small = true;
    }
    char selfPath[4096];
    const ssize_t selfLen = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (selfLen <= 0)
        return 2;
    const std::string self(selfPath, size_t(selfLen));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const std::string root = dir.path().toStdString();
    const std::string source = root + "/source.ini";
    const std::string target = root + "/TOVALDIR.INI";
    // The maker folder, whose backup/oppsett takes the versions.
    qputenv("APPDATA", QByteArray::fromStdString(root + "/app"));
    QDir().mkpath(QString::fromStdString(root + "/app/Tovaldir"));
    QDir().mkpath(QString::fromStdString(root + "/atomic"));

    std::vector<Scale> scales = {{"50 KB", 1'000, 31}, {"5 MB", 100'000, 11}, {"50 MB", 1'000'000, 5}};
    if (small)
        scales.pop_back();

    std::printf("Settings store at scale: load, change 1 %% of the keys, save\n");
    std::printf("(times: median of the rounds; ratios: median of the ratios of each round)\n\n");
    std::printf("%-6s %9s %9s | %10s %10s %10s | %9s %9s | %10s %10s %10s\n", "size", "bytes", "keys", "store ms",
                "SimpleIni", "copy ms", "/SimpleIni", "/copy", "store peak", "SimpleIni", "copy");

    struct Result {
        const Scale* scale;
        qsizetype bytes;
        double store, simple, copy, vsSimple, vsCopy, peakStore, peakSimple, peakCopy;
    };
    std::vector<Result> results;

    for (const Scale& sc : scales) {
        const QByteArray file = generate(sc.keys);
        writeFile(source, file);
        const Work w = workFor(sc.keys);
        const int n = runs > 0 ? runs : sc.runs;

        std::vector<double> tStore, tSimple, tCopy, rSimple, rCopy;
        for (int r = 0; r < n; ++r) {
            double s = 0, i = 0, c = 0;
            // In turns, in a different order each round.
            for (int turn = 0; turn < 3; ++turn) {
                switch ((turn + r) % 3) {
                case 0:
                    writeFile(target, file);
                    s = secondsOf([&] { storeWork(target, w); });
                    if (r == 0)
                        verifyStore(target, w);
                    break;
                case 1:
                    writeFile(target, file);
                    i = secondsOf([&] { simpleIniWork(target, w); });
                    if (r == 0)
                        verifySimpleIni(target, w);
                    break;
                default:
                    writeFile(target, file);
                    c = secondsOf([&] { copyWork(target, target + ".copy"); });
                    break;
                }
            }
            tStore.push_back(s);
            tSimple.push_back(i);
            tCopy.push_back(c);
            rSimple.push_back(s / i);
            rCopy.push_back(s / c);
        }

        Result res{
            &sc, file.size(), median(tStore), median(tSimple), median(tCopy), median(rSimple), median(rCopy), 0, 0, 0};
        std::vector<double> pStore, pSimple, pCopy;
        for (int r = 0; r < 3; ++r) {
            writeFile(target, file);
            pStore.push_back(peakMb(self, "store", sc.keys, target));
            writeFile(target, file);
            pSimple.push_back(peakMb(self, "simpleini", sc.keys, target));
            writeFile(target, file);
            pCopy.push_back(peakMb(self, "copy", sc.keys, target));
        }
        res.peakStore = median(pStore);
        res.peakSimple = median(pSimple);
        res.peakCopy = median(pCopy);
        const double mb = file.size() / 1048576.0;
        std::printf("%-6s %9lld %9d | %10.2f %10.2f %10.2f | %8.2fx %8.2fx | %5.1f MB %4.1fx %5.1f MB %5.1f MB\n",
                    sc.label, (long long)file.size(), sc.keys, res.store * 1e3, res.simple * 1e3, res.copy * 1e3,
                    res.vsSimple, res.vsCopy, res.peakStore, res.peakStore / mb, res.peakSimple, res.peakCopy);
        std::fflush(stdout);
        results.push_back(res);
    }

    // ---- The same save with versions kept ----
    struct VersionsResult {
        const Scale* scale;
        double store, versions, write, vsStore, extraVsWrite;
    };
    std::vector<VersionsResult> versionResults;
    std::printf("\nThe same save with versions kept (what it replaces written to the versions folder first)\n");
    std::printf("%-6s | %10s %13s %10s | %9s %14s\n", "size", "store ms", "with versions", "1 write ms", "/store",
                "extra/1 write");
    for (const Scale& sc : scales) {
        const QByteArray file = generate(sc.keys);
        if (file.size() > platform::VersionLimits{}.bytes)
            continue; // not kept: larger than all versions together may be
        const Work w = workFor(sc.keys);
        // A difference of two times scatters more than either: three times the rounds.
        const int n = 3 * (runs > 0 ? runs : sc.runs);
        std::vector<double> tStore, tVersions, tWrite, rStore, rExtra;
        for (int r = 0; r < n; ++r) {
            double s = 0, v = 0, a = 0;
            for (int turn = 0; turn < 3; ++turn) {
                switch ((turn + r) % 3) {
                case 0:
                    writeFile(target, file);
                    s = secondsOf([&] { storeWork(target, w); });
                    break;
                case 1:
                    writeFile(target, file);
                    emptyVersions(target);
                    v = secondsOf([&] { storeWorkWithVersions(target, w); });
                    if (r == 0) {
                        const QList<platform::Version> kept = hs_reg::VersionsOf(QString::fromStdString(target));
                        if (kept.size() != 1 || hs_reg::ReadVersion(kept.first()) != file) {
                            std::fprintf(stderr, "the save did not keep the content it replaced\n");
                            std::exit(5);
                        }
                    }
                    break;
                default:
                    a = secondsOf([&] { atomicWrite(root + "/atomic", file); });
                    break;
                }
            }
            tStore.push_back(s);
            tVersions.push_back(v);
            tWrite.push_back(a);
            rStore.push_back(v / s);
            rExtra.push_back((v - s) / a);
        }
        const VersionsResult res{&sc,           median(tStore), median(tVersions), median(tWrite), median(rStore),
                                 median(rExtra)};
        std::printf("%-6s | %10.2f %13.2f %10.2f | %8.2fx %13.2fx\n", sc.label, res.store * 1e3, res.versions * 1e3,
                    res.write * 1e3, res.vsStore, res.extraVsWrite);
        std::fflush(stdout);
        versionResults.push_back(res);
    }

    // Linear growth: the time per MB stays the same from size to size (apart
    // from the fixed cost of a save at 50 KB), as the copy's does.
    std::printf("\nGrowth: time per MB of file\n");
    for (const Result& r : results) {
        const double mb = r.bytes / 1048576.0;
        std::printf("  %-6s store %7.2f ms/MB   SimpleIni %7.2f ms/MB   copy %6.2f ms/MB\n", r.scale->label,
                    r.store * 1e3 / mb, r.simple * 1e3 / mb, r.copy * 1e3 / mb);
    }
    for (std::size_t i = 1; i < results.size(); ++i) {
        const Result& a = results[i - 1];
        const Result& b = results[i];
        std::printf("  %s -> %s: the file %.1fx, the store's time %.1fx, SimpleIni's %.1fx, the copy's %.1fx\n",
                    a.scale->label, b.scale->label, double(b.bytes) / a.bytes, b.store / a.store, b.simple / a.simple,
                    b.copy / a.copy);
    }

    // ---- Reads: ReadIniString against a plain QHash ----
    const int readKeys = 100'000;
    const int lookups = 1'000'000;
    const QByteArray file = generate(readKeys);
    writeFile(target, file);
    hs_reg::SetSettingsPath(QString::fromStdString(target));
    hs_reg::LoadIniFile();
    QHash<QString, QHash<QString, QString>> plain;
    {
        // The same sections, keys and values, from the same file.
        QString section;
        for (const QByteArray& raw : file.split('\n')) {
            const QString line = latin(raw.trimmed());
            if (line.startsWith(u'[')) {
                section = line.mid(1, line.indexOf(u']') - 1);
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            if (line.isEmpty() || line.startsWith(u';') || eq < 0)
                continue;
            plain[section].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
    }
    std::vector<QString> lookSection, lookKey;
    {
        std::mt19937 rng(99);
        for (int i = 0; i < lookups; ++i) {
            const int at = int(rng() % unsigned(readKeys));
            lookSection.push_back(latin(sectionName(at / kKeysPerSection)));
            lookKey.push_back(latin(keyName(at % kKeysPerSection)));
        }
    }
    std::vector<double> tRead, tHash, rRead;
    const int readRuns = runs > 0 ? runs : 11;
    qsizetype readTotal = -1, hashTotal = -1;
    for (int r = 0; r < readRuns; ++r) {
        double a = 0, b = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + r) % 2 == 0) {
                a = secondsOf([&] {
                    qsizetype total = 0;
                    for (int i = 0; i < lookups; ++i) {
                        hs_reg::SetIniSection(lookSection[std::size_t(i)]);
                        total += hs_reg::ReadIniString(lookKey[std::size_t(i)]).size();
                    }
                    readTotal = total;
                });
            } else {
                b = secondsOf([&] {
                    qsizetype total = 0;
                    for (int i = 0; i < lookups; ++i) {
                        const auto it = plain.constFind(lookSection[std::size_t(i)]);
                        total += it->value(lookKey[std::size_t(i)]).size();
                    }
                    hashTotal = total;
                });
            }
        }
        tRead.push_back(a);
        tHash.push_back(b);
        rRead.push_back(a / b);
    }
    hs_reg::ResetIniSection();
    hs_reg::FreeIniFile();
    if (readTotal != hashTotal) {
        std::fprintf(stderr, "the two read loops did not read the same values\n");
        return 5;
    }
    const double readRatio = median(rRead);
    std::printf("\nReads: %d ReadIniString of existing keys (5 MB file) against the same lookups in a QHash\n",
                lookups);
    std::printf("  ReadIniString %8.1f ms   QHash %8.1f ms   ratio %5.2fx\n", median(tRead) * 1e3, median(tHash) * 1e3,
                readRatio);

    // ---- The figures and what they must reach ----
    const Result* main = nullptr;
    for (const Result& r : results) {
        if (r.scale->keys == 100'000)
            main = &r;
    }
    const double mainMb = main->bytes / 1048576.0;
    bool all = true;
    auto figure = [&](const char* what, const char* reference, double ratio, double limit) {
        const bool ok = ratio <= limit;
        all = all && ok;
        std::printf("  %-44s %-30s %6.2fx  (at most %.2fx) %s\n", what, reference, ratio, limit, ok ? "ok" : "MISSED");
    };
    std::printf("\nFigures (5 MB file unless said otherwise):\n");
    figure("load, change 1,000 keys, save", "SimpleIni, same work", main->vsSimple, 1.0);
    figure("load, change 1,000 keys, save", "read-all + write-all copy", main->vsCopy, 8.0);
    for (const VersionsResult& v : versionResults) {
        if (v.scale->keys == 100'000) {
            std::printf("  %-44s %-30s %6.2fx  (the save without versions)\n", "the same save, versions kept",
                        "the same save without", v.vsStore);
            // One write of the version, and the read of the old content it is made of.
            figure("what keeping the version adds to the save", "one atomic write of the old", v.extraVsWrite, 1.5);
        }
    }
    figure("peak memory above the start", "file size", main->peakStore / mainMb, 8.0);
    figure("1,000,000 ReadIniString", "the same lookups in a QHash", readRatio, 3.0);
    if (results.size() == 3) {
        const double perByte5 = results[1].store / results[1].bytes;
        const double perByte50 = results[2].store / results[2].bytes;
        std::printf("  %-44s %-30s %6.2fx  (linear: about 1; the copy's: %.2fx)\n", "store's time per MB at 50 MB",
                    "the same at 5 MB", perByte50 / perByte5,
                    (results[2].copy / results[2].bytes) / (results[1].copy / results[1].bytes));
    }
    return all ? 0 : 1;
}

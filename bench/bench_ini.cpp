// Benchmark: oppsett-ini get, from its start to its exit, on a 5 MB settings
// file, against grep finding the same line and beside crudini --get (Debian's
// crudini) on the same file. A program that only loads Qt Core and exits is
// measured too: the floor under any program built on the store.
//
// The programs run in turns, each round once each; a figure is the median of
// the rounds' ratios (the machine is shared and noisy).
//
//   bench_ini [--runs N]

#include "benchutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 1,000 sections of 100 keys, code page 1252, CR LF: about 5 MB.
std::string generate()
{
    std::mt19937 random(27);
    std::string out;
    char line[128];
    for (int s = 0; s < 1000; ++s) {
        std::snprintf(line, sizeof line, "[Seksjon_%05d]\r\n", s);
        out += line;
        for (int k = 0; k < 100; ++k) {
            std::snprintf(line, sizeof line,
                          "N\xF8kkel_%03d=bl\xE5"
                          "b\xE6r konto faktura timer %u\r\n",
                          k, unsigned(random()));
            out += line;
        }
    }
    return out;
}

std::string which(const char* program)
{
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        const std::string path = std::string(folder) + program;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(3, std::atoi(argv[i + 1]));
    }
    char folder[] = "/tmp/bench_ini-XXXXXX";
    if (!::mkdtemp(folder))
        return 2;
    const std::string file = std::string(folder) + "/TOVALDIR.INI";
    const std::string content = generate();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    // The last key of the last section: every program reads the whole file.
    const std::string wanted = "bl\xC3\xA5"
                               "b\xC3\xA6r konto faktura timer ";
    const std::size_t at = content.rfind("N\xF8kkel_099=");
    const std::string line = content.substr(at, content.find('\r', at) - at);
    const std::string grepPattern = line.substr(line.find("timer "));
    // crudini reads nothing but UTF-8 (a code page 1252 file ends it with a
    // UnicodeDecodeError): it gets the same file in UTF-8 beside it.
    std::string utf8;
    for (const char c : content) {
        switch (static_cast<unsigned char>(c)) {
        case 0xF8:
            utf8 += "\xC3\xB8";
            break;
        case 0xE5:
            utf8 += "\xC3\xA5";
            break;
        case 0xE6:
            utf8 += "\xC3\xA6";
            break;
        default:
            utf8 += c;
        }
    }
    const std::string utf8File = std::string(folder) + "/utf8.ini";
    if (FILE* f = std::fopen(utf8File.c_str(), "wb")) {
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
    const std::string crudini = which("crudini");
    const std::string grep = which("grep");

    const std::vector<std::string> tool{OPPSETT_INI_EXE, "--file", file, "get", "Seksjon_00999", "N\xC3\xB8kkel_099"};
    const std::vector<std::string> grepRun{grep, "-a", "-m1", "-F", grepPattern, file};
    const std::vector<std::string> crudiniRun{crudini, "--get", utf8File, "Seksjon_00999", "N\xC3\xB8kkel_099"};
    const std::vector<std::string> floorRun{QTCORE_FLOOR_EXE};

    // The answers first: the same value, or no figure.
    const bench::Run t = bench::runProcess(tool);
    if (t.status != 0 || t.out.rfind(wanted, 0) != 0) {
        std::fprintf(stderr, "oppsett-ini get did not find the value: %s\n", t.out.c_str());
        return 2;
    }
    if (bench::runProcess(grepRun).status != 0) {
        std::fprintf(stderr, "grep did not find the line\n");
        return 2;
    }
    const bench::Run first = crudini.empty() ? bench::Run{} : bench::runProcess(crudiniRun, {}, {}, true);
    const bool haveCrudini = first.status == 0 && first.out.rfind(wanted, 0) == 0;

    // grep and the floor in turns with the tool; crudini (seconds of Python
    // for each run, which leave the caches cold for whatever runs next) in
    // rounds of its own with the tool.
    std::vector<double> tTool, tGrep, tCrudini, tFloor, rGrep, rCrudini, rFloor;
    for (int round = 0; round < runs; ++round) {
        const double a = bench::runProcess(tool).seconds;
        const double b = bench::runProcess(grepRun).seconds;
        const double d = bench::runProcess(floorRun).seconds;
        tTool.push_back(a);
        tGrep.push_back(b);
        tFloor.push_back(d);
        rGrep.push_back(a / b);
        rFloor.push_back(d / b);
    }
    for (int round = 0; haveCrudini && round < 5; ++round) {
        const double a = bench::runProcess(tool).seconds;
        const double c = bench::runProcess(crudiniRun, {}, {}, true).seconds;
        tCrudini.push_back(c);
        rCrudini.push_back(c / a);
    }
    std::remove(file.c_str());
    std::remove(utf8File.c_str());
    ::rmdir(folder);

    std::printf("oppsett-ini get on a %.1f MB settings file, start to exit (%d rounds, in turns)\n",
                double(content.size()) / 1e6, runs);
    std::printf("  oppsett-ini get     %7.2f ms\n", bench::median(tTool) * 1e3);
    std::printf("  grep                %7.2f ms\n", bench::median(tGrep) * 1e3);
    if (haveCrudini)
        std::printf("  crudini --get       %7.2f ms (the file in UTF-8)\n", bench::median(tCrudini) * 1e3);
    else
        std::printf("  crudini --get       (no crudini here)\n");
    std::printf("  Qt Core, nothing else %5.2f ms\n", bench::median(tFloor) * 1e3);
    const double ratio = bench::median(rGrep);
    const bool ok = ratio <= 1.5;
    std::printf("\nFigures:\n");
    std::printf("  %-40s %-22s %6.2fx  (at most 1.50x) %s\n", "oppsett-ini get, start to exit", "grep, the same line",
                ratio, ok ? "ok" : "MISSED");
    if (haveCrudini)
        std::printf("  %-40s %-22s 1/%.0f\n", "oppsett-ini get, start to exit", "crudini --get",
                    bench::median(rCrudini));
    std::printf("  %-40s %-22s %6.2fx\n", "a program that only loads Qt Core", "grep, the same line",
                bench::median(rFloor));
    return ok ? 0 : 1;
}

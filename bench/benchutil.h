#pragma once
// What the benchmarks share: the median, the clock, the process's memory, and
// running a program as a fresh process of its own with its output caught.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CLOCK_MONOTONIC in seconds: one clock for every process of the machine, so
// a child's time stamp can be set against its parent's.
inline double monotonicNow()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One field of /proc/self/status in KB (VmRSS:, VmHWM:), -1 when missing.
inline long statusKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            kb = std::atol(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

inline std::string selfPath()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// A program run as a process of its own, to its end.
struct Run {
    int status = -1;    // the exit code; -1 when it did not end normally
    double started = 0; // monotonicNow() just before the fork
    double seconds = 0; // from the fork to its end, as its parent sees it
    long maxRssKb = 0;  // its peak resident size (getrusage)
    std::string out;    // what it wrote to its standard output
};

// Runs `argv` with the working directory `cwd` (empty: this one's) and the
// environment `env` ("NAME=value" each; empty: this process's).
inline Run runProcess(const std::vector<std::string>& argv, const std::string& cwd = {},
                      const std::vector<std::string>& env = {}, bool quiet = false)
{
    Run r;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return r;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    r.started = monotonicNow();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        if (env.empty())
            ::execv(args[0], args.data());
        else
            ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return r;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        r.out.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    r.seconds = monotonicNow() - r.started;
    r.maxRssKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The value after "<name> " on a line of a child's output, or NaN.
inline double field(const std::string& out, const std::string& name)
{
    const std::string key = name + " ";
    std::size_t at = 0;
    while ((at = out.find(key, at)) != std::string::npos) {
        if (at == 0 || out[at - 1] == '\n' || out[at - 1] == ' ')
            return std::strtod(out.c_str() + at + key.size(), nullptr);
        at += key.size();
    }
    return std::nan("");
}

// The environment of this process with some variables replaced or added.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& c : changes)
            replaced = replaced || c.substr(0, c.find('=')) == name;
        if (!replaced)
            out.push_back(entry);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

// One figure against what it must reach, printed; false when it is missed.
inline bool figure(const char* what, const char* reference, double ratio, double limit)
{
    const bool ok = ratio <= limit;
    std::printf("  %-50s %-34s %6.2fx  (at most %.2fx) %s\n", what, reference, ratio, limit, ok ? "ok" : "MISSED");
    return ok;
}

} // namespace bench

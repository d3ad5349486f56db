// private_mounts COMMAND [ARGUMENT...]: runs the command in a mount namespace
// of its own in which every mount is private (EnterPrivateMountNamespace),
// for tests that start a program with something mounted for it alone.
// Exits with 125 and the reason when there can be no such namespace here.

#include "mountns.h"

#include <cstdio>
#include <cstring>
#include <cerrno>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: private_mounts COMMAND [ARGUMENT...]\n");
        return 125;
    }
    std::string why;
    if (!testsupport::EnterPrivateMountNamespace(&why)) {
        std::fprintf(stderr, "private_mounts: %s\n", why.c_str());
        return 125;
    }
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "private_mounts: %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}

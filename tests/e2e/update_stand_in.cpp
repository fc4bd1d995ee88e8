// A published update that answers "--version" like the program (its version resource can be
// patched like the program's) but dies at every start: what a build that needs libraries this
// machine lacks, or that crashes before its window, looks like to the installer.
#include <cstdio>
#include <cstring>

#include "common/device.h"

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenbal %s\n", quenbal::GetExeVersionData().ProductVersion.c_str());
        return 0;
    }
    std::fprintf(stderr, "update stand-in: dies at start\n");
    return 3;
}

// zte-devicegen <root> [wave data file]: writes <root>/QUORIX/ZT0/ with the test songs.
#include "tools/devicegen/DeviceGenerator.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <root folder> [zt315wavE.dat]\n", argv[0]);
        return 2;
    }
    if (!DeviceGen::GenerateDevice(argv[1], argc == 3 ? argv[2] : "")) {
        std::fprintf(stderr, "%s: could not write the device folder below %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

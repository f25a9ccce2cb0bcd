#pragma once

// An in-memory file for readers that open a path: a run writes its input there
// and costs no disk write.

#include <string>
#include <sys/mman.h>

struct CFuzzScratchFile
{
    int fd = ::memfd_create("fuzz-scratch", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

inline const CFuzzScratchFile& FuzzScratchFile()
{
    static const CFuzzScratchFile file;
    return file;
}

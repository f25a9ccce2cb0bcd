#pragma once

// File work on the device medium, a FAT volume that can fill up or be pulled
// at any moment: whole-file replacement through a temporary in the same
// folder, and path tests that never follow a symbolic link.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <sys/types.h>

// The system calls whose failure loses data, reached through this table so
// that tests can fail any one of them.
struct CMediumCalls {
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
CMediumCalls& GetMediumCalls();

// lstat-based: a link is neither a file nor a folder here.
bool PathExists(const std::string& path);
bool IsPlainFile(const std::string& path);
bool IsPlainFolder(const std::string& path);

// The whole text, retrying short writes; false at the first failed call.
bool WriteAllBytes(int fd, std::string_view bytes);

// Applies `update`, written for a file opened for update in place, to a copy
// of the existing file and puts the copy in its place: the copy is made in the
// same folder under a unique name that never ends in ".ZT0", flushed to the
// device and renamed over the file, and the folder is flushed. Only the first
// `region` bytes can change; bytes the update moves over keep theirs, and the
// result is byte for byte what the update in place would have left, except
// that a file shorter than `region` comes out `region` bytes long (zeros where
// the update only moved over missing bytes). Any
// failure leaves the old file and no temporary. The file must exist and be a
// plain file (a link is refused).
bool UpdateFileAtomically(const std::string& path, std::uint64_t region,
                          const std::function<bool(std::ostream&)>& update);

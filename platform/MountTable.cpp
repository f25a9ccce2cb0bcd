/*
 * Turns the kernel's mountinfo text into entries and answers questions about them: which are
 * volumes, which one holds a path, and which disk is behind a device number. ReadMountInfo opens
 * the table for ReadMountInfoFrom, which gathers the whole text and hands it to ParseMountInfo.
 * SelectVolumes and FindMountOf then work on the resulting list, while FindBlockDisk needs just a
 * device number and looks in sysfs. Nothing is kept between calls. The path tests rely on mount
 * points not being empty, which the line parser ensures.
 */
#include "platform/MountTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

// Splits at single spaces; mountinfo never has empty fields.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // start may equal the size: a trailing space then yields a last empty field, and an empty line
    // a single one, and ParseLine rejects both.
    while (start <= line.size()) {
        const std::size_t end = line.find(' ', start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(start, stop - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return fields;
}

// The kernel writes space, tab, newline and backslash as \ooo. Anything else after a
// backslash, a value past 255 and a NUL, raw or escaped, make the field unusable.
bool DecodeField(std::string_view field, std::string& out) {
    out.clear();
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\0') {
            return false;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // An escape takes four characters, the backslash and three digits, so the digit loop below
        // cannot run past the field.
        if (field.size() - i < 4) {
            return false;
        }
        unsigned value = 0;
        for (std::size_t k = 1; k <= 3; ++k) {
            const char d = field[i + k];
            if (d < '0' || d > '7') {
                return false;
            }
            value = value * 8 + static_cast<unsigned>(d - '0');
        }
        // Three octal digits reach 511, more than a byte holds. For \040 the value goes 0, 4, 32,
        // which is a space.
        if (value == 0 || value > 255) {
            return false;
        }
        out.push_back(static_cast<char>(value));
        i += 3;
    }
    // Refusing an empty result lets ParseLine call front() on the decoded paths.
    return !out.empty();
}

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; ten-digit numbers
    // above that are caught after the loop.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) {
        return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool ParseLine(std::string_view line, CMountEntry& entry) {
    const auto fields = SplitFields(line);
    // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source, super options
    const auto dash = std::find(fields.begin() + std::min<std::size_t>(fields.size(), 6), fields.end(), "-");
    // The dash is searched from index 6, so one among the fixed fields is not taken for the
    // separator. Ten fields are the six fixed ones, the dash and the three after it; the distance
    // check makes dash[1] and dash[2] valid when optional fields push the dash towards the end.
    if (fields.size() < 10 || dash == fields.end() || fields.end() - dash < 3 ||
        std::any_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); })) {
        return false;
    }
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos || !ParseNumber(device.substr(0, colon), entry.major) ||
        !ParseNumber(device.substr(colon + 1), entry.minor)) {
        return false;
    }
    // Decoding comes after the split, because a decoded space would cut a field in two:
    // /media/my\040disk has to arrive here as one field.
    if (!DecodeField(fields[3], entry.root) || !DecodeField(fields[4], entry.mountPoint) ||
        !DecodeField(dash[1], entry.fsType) || !DecodeField(dash[2], entry.source)) {
        return false;
    }
    // Some kernel mounts have a root that is not a path; they are dropped here.
    return entry.mountPoint.front() == '/' && entry.root.front() == '/';
}

// A folder counts as below itself. The character after the prefix must be a slash, so /mnt/usb
// holds /mnt/usb/a but not /mnt/usb2. "/" is handled apart because it already ends in that slash.
// The path must not be empty.
bool IsBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return path.front() == '/';
    }
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Returns at most 64 bytes, and an empty string when the file cannot be opened, which
// FindBlockDisk reads as not removable.
std::string ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 64> buffer{};
    in.read(buffer.data(), buffer.size());
    return std::string(buffer.data(), static_cast<std::size_t>(in.gcount()));
}

}  // namespace

std::vector<CMountEntry> ParseMountInfo(std::string_view text) {
    std::vector<CMountEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // A fresh entry for each line, since a line that fails halfway leaves its entry partly
        // filled.
        CMountEntry entry;
        if (line.size() <= kMaxMountInfoLine && ParseLine(line, entry)) {
            entries.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return entries;
}

bool ReadMountInfoFrom(int fd, std::vector<CMountEntry>& entries) {
    // CMountWatcher reads the same descriptor again and again, so each reading has to rewind
    // first.
    if (lseek(fd, 0, SEEK_SET) < 0) {
        return false;
    }
    // Parsing waits for the whole text because a read may end in the middle of a line.
    std::string text;
    std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        // An oversized table fails instead of being cut short, as a shortened list would look like
        // unmounted volumes to CMountWatcher. The caller's entries stay untouched on failure.
        if (text.size() + static_cast<std::size_t>(got) > kMaxMountInfoSize) {
            return false;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    entries = ParseMountInfo(text);
    return true;
}

bool ReadMountInfo(const std::string& path, std::vector<CMountEntry>& entries) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ReadMountInfoFrom(fd, entries);
    close(fd);
    return ok;
}

bool IsPseudoFileSystem(const CMountEntry& entry) {
    static const std::string_view kPseudo[] = {
        "proc",       "sysfs",     "devtmpfs",  "devpts",      "cgroup",   "cgroup2",
        "mqueue",     "debugfs",   "tracefs",   "securityfs",  "pstore",   "bpf",
        "configfs",   "fusectl",   "hugetlbfs", "autofs",      "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs",      "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
    };
    if (std::find(std::begin(kPseudo), std::end(kPseudo), entry.fsType) != std::end(kPseudo)) {
        return true;
    }
    // Catches types not listed above by their place: a tmpfs on /dev/shm is left out here, while
    // one on /tmp stays.
    for (const char* system : {"/proc", "/sys", "/dev"}) {
        if (IsBelow(entry.mountPoint, system)) {
            return true;
        }
    }
    return false;
}

std::vector<CMountEntry> SelectVolumes(const std::vector<CMountEntry>& entries) {
    // Points into entries, which outlives this list; the chosen entries are copied at the end.
    std::vector<const CMountEntry*> visible;
    for (const CMountEntry& entry : entries) {
        if (IsPseudoFileSystem(entry)) {
            continue;
        }
        // A later mount over the same point hides the earlier one.
        std::erase_if(visible, [&](const CMountEntry* e) { return e->mountPoint == entry.mountPoint; });
        visible.push_back(&entry);
    }
    std::vector<CMountEntry> volumes;
    for (const CMountEntry* entry : visible) {
        const auto sameDevice = [&](const CMountEntry* e) {
            return e->major == entry->major && e->minor == entry->minor;
        };
        const auto first = std::find_if(visible.begin(), visible.end(), sameDevice);
        const auto firstWhole = std::find_if(visible.begin(), visible.end(), [&](const CMountEntry* e) {
            return sameDevice(e) && e->root == "/";
        });
        // Each entry is kept only if it is its device's choice. With 8:1 mounted as folder /home
        // first and as "/" later, both entries choose the later one, so only that is listed. first
        // is always found, since the entry matches itself.
        const CMountEntry* chosen = firstWhole != visible.end() ? *firstWhole : *first;
        if (chosen == entry) {
            volumes.push_back(*entry);
        }
    }
    return volumes;
}

// The result points into entries and is valid only while that vector is unchanged.
const CMountEntry* FindMountOf(const std::vector<CMountEntry>& entries, const std::string& absolutePath) {
    const CMountEntry* best = nullptr;
    if (absolutePath.empty() || absolutePath.front() != '/') {
        return nullptr;
    }
    for (const CMountEntry& entry : entries) {
        // Matching mount points of equal length are the same folder, so >= lets the later mount
        // win. For /mnt/usb/a, "/mnt/usb" beats "/" by 8 characters to 1.
        if (IsBelow(absolutePath, entry.mountPoint) &&
            (!best || entry.mountPoint.size() >= best->mountPoint.size())) {
            best = &entry;
        }
    }
    return best;
}

bool FindBlockDisk(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor,
                   CBlockDiskInfo& info) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Both paths are made canonical so that the relative path taken below compares like with like,
    // even if sysRoot is a link.
    const fs::path root = fs::canonical(sysRoot, error);
    if (error) {
        return false;
    }
    const fs::path link = root / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
    // The entry is a link to the device's folder. File systems without a block device, such as
    // tmpfs, have no such link and end here with false.
    const fs::path device = fs::canonical(link, error);
    if (error || !fs::is_directory(device, error)) {
        return false;
    }
    // A partition's folder sits inside its disk's folder and has a "partition" file.
    const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
    info.disk = disk.filename().string();
    info.removable = ReadSmallFile(disk / "removable").starts_with("1");
    // Sticks that call themselves fixed still hang on a USB bus.
    for (const auto& part : device.lexically_relative(root)) {
        // Matches a bus folder such as usb1. Only parts below the root are looked at, so a folder
        // name above sysRoot cannot count.
        if (part.string().starts_with("usb")) {
            info.removable = true;
        }
    }
    return !info.disk.empty();
}

}  // namespace Platform

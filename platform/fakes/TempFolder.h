#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace Platform {

// Removes path and everything below it, reading each folder's names once before any of them
// goes: on a FUSE file system a folder that is read while its names go (one held open by a
// process lives on under another name) may be read without end.
inline void RemoveTree(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
        std::vector<std::filesystem::path> names;
        for (auto entry = std::filesystem::directory_iterator(path, error);
             !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            names.push_back(entry->path());
        }
        for (const std::filesystem::path& name : names) {
            RemoveTree(name);
        }
    }
    std::filesystem::remove(path, error);
}

// A fresh folder below the given parent (a test passes ZTE_BINARY_DIR), removed with
// everything in it when the object goes. The folders of one user share a folder of that
// user's: below /tmp, one that root's run made would refuse another user's tests.
class CTempFolder {
public:
    explicit CTempFolder(const std::string& parent, const std::string& prefix = "tmp") {
        const std::string shared = parent + "/test-tmp-" + std::to_string(::geteuid());
        std::filesystem::create_directories(shared);
        std::string pattern = shared + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed below " + parent);
        }
        m_path = pattern;
    }
    ~CTempFolder() { RemoveTree(m_path); }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file (creating its folders) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = *this / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_path;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tmpfs mounted on a folder for the life of the object. Mounting needs the right to
// (root, or a namespace that grants it); `Mounted` says whether it worked, and tests
// skip when it did not.
class CTmpfsMount {
public:
    CTmpfsMount(const std::string& folder, const std::string& options) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        m_mounted = ::mount("zte-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~CTmpfsMount() { Unmount(); }
    CTmpfsMount(const CTmpfsMount&) = delete;
    CTmpfsMount& operator=(const CTmpfsMount&) = delete;

    bool Mounted() const { return m_mounted; }
    bool Unmount() {
        if (m_mounted && ::umount2(m_folder.c_str(), MNT_DETACH) == 0) {
            m_mounted = false;
            return true;
        }
        return false;
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

}  // namespace Platform

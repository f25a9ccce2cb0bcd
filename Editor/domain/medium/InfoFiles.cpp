/*
 * Reads the small information files of the device folder and builds the song list from them.
 * BuildSongList takes the current song's id from the disk information, then walks the subfolders
 * and keeps those whose song information reads. The ReadBody methods work on any stream; the Read
 * methods put the plain-file check in front of them.
 */
#include "Editor/domain/medium/InfoFiles.h"

#include "Editor/domain/medium/MediumIo.h"
#include "foundation/gt/FileSystem.h"

#include <algorithm>
#include <fstream>
#include <istream>

namespace {

std::string WithSlash(std::string folder)
{
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    return folder;
}

// Opens a plain file of the folder (never a link) and reads its body.
template <typename Read>
bool ReadPlainFile(const std::string& path, Read read)
{
    if (!IsPlainFile(path))
        return false;
    std::ifstream stream(path, std::ios::binary);
    return stream && read(stream);
}

} // namespace

bool CDiskInfoFile::ReadBody(std::istream& stream, std::string& id)
{
    std::string text;
    if (!ReadZtHeader(stream) || !ReadText(stream, 4, text))
        return false;
    // Assigned only after both reads succeed, so a failed read leaves the caller's id as it was.
    id = text;
    return true;
}

bool CDiskInfoFile::Read(const std::string& path, std::string& id)
{
    return ReadPlainFile(path, [&id](std::istream& stream) { return ReadBody(stream, id); });
}

bool CSongInfoFile::ReadBody(std::istream& stream, CSong::CInfo& info)
{
    std::string name;
    std::int32_t protect = 0;
    if (!ReadZtHeader(stream) || !ReadText(stream, 32, name) || !ReadLE(stream, 1, protect))
        return false;
    // The name field takes 32 bytes in the file and has to be read whole to reach the protection
    // byte behind it, but only its first 8 characters are kept.
    info.SetName(name.substr(0, 8));
    info.protect = protect != 0;
    return true;
}

bool CSongInfoFile::Read(const std::string& path, CSong::CInfo& info)
{
    return ReadPlainFile(path, [&info](std::istream& stream) { return ReadBody(stream, info); });
}

bool BuildSongList(const std::string& deviceFolder, CSongInfos& songs, std::string& currentSongFolder)
{
    if (!IsPlainFolder(deviceFolder))
        return false;
    const std::string device = WithSlash(deviceFolder);
    std::string currentId;
    // Unreadable disk information is not an error: the empty id matches no folder, and the first
    // readable song becomes the current one.
    if (!CDiskInfoFile::Read(device + std::string(CDiskInfoFile::FileName), currentId))
        currentId.clear();

    songs.clear();
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ListFolder(deviceFolder, folders, files))
        return false;

    bool currentFound = false;
    std::string firstId;
    bool haveFirst = false;
    for (const std::string& item : folders) {
        const std::string name = item.substr(item.rfind('/') + 1);
        // The match is exact: FAT opens names in any case, but the device
        // writes its folders in upper case.
        if (name.size() != 12 || !name.starts_with("SONG") || !name.ends_with(".ZT0"))
            continue;
        // A link could lead reads and later writes outside the device folder.
        if (!IsPlainFolder(item))
            continue;
        // "SONG0001.ZT0" gives "0001"; the length test above guarantees the four characters.
        const std::string id = name.substr(4, 4);
        CSong::CInfo info;
        info.SetFolder(item);
        if (!CSongInfoFile::Read(info.folder + std::string(CSongInfoFile::FileName), info))
            continue;
        songs.push_back(info);
        if (!currentId.empty() && id == currentId)
            currentFound = true;
        // First in the order of the folder listing, before the sort by name, so it need not be the
        // top row of the finished list.
        if (!haveFirst) {
            firstId = id;
            haveFirst = true;
        }
    }
    std::stable_sort(songs.begin(), songs.end(),
                     [](const CSong::CInfo& a, const CSong::CInfo& b) { return a.name < b.name; });

    // Also covers an id whose folder is gone or whose song information does not read.
    if (!currentFound)
        currentId = firstId;
    if (!haveFirst)
        return false;
    // Set only on success; every false return leaves the caller's folder unchanged.
    currentSongFolder = device + "SONG" + currentId + ".ZT0/";
    return true;
}

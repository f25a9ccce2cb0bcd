/*
 * Opens the file at a stored path as a binary stream for reading or writing. A failed open gives
 * an empty pointer, so callers test the pointer and not the stream's state. The flag kept beside
 * the path decides whether writing keeps the existing content.
 */
#include "sound/waves/DataSource.h"

#include <filesystem>
#include <fstream>

namespace SL {

namespace {

// A folder opens as a stream on this system, reading as an empty file; the
// callers must see it as a file that cannot be opened.
bool IsFolder(const std::string& path)
{
    // With an error code the query does not throw; a missing path answers false and is left for
    // the open to refuse.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

CFileDataSource::CFileDataSource(std::string path, bool readWrite)
    : path(std::move(path))
    , readWrite(readWrite)
{
}

CFileDataSource& CFileDataSource::operator=(const CFileDataSource& other)
{
    CFileDataSource copy(other);
    Swap(copy);
    return *this;
}

void CFileDataSource::Swap(CFileDataSource& other) noexcept
{
    path.swap(other.path);
    std::swap(readWrite, other.readWrite);
}

boost::shared_ptr<std::istream> CFileDataSource::OpenRead()
{
    if (IsFolder(path))
        return {};
    boost::shared_ptr<std::ifstream> stream(new std::ifstream(path, std::ios_base::in | std::ios_base::binary));
    if (!stream->is_open() || stream->fail())
        return {};
    return stream;
}

boost::shared_ptr<std::ostream> CFileDataSource::OpenWrite()
{
    // Opening in both directions keeps the content and fails when the file does not exist; the
    // other branch creates a missing file and empties an existing one.
    if (readWrite) {
        boost::shared_ptr<std::fstream> stream(
            new std::fstream(path, std::ios_base::in | std::ios_base::out | std::ios_base::binary));
        if (!stream->is_open() || stream->fail())
            return {};
        return stream;
    }
    boost::shared_ptr<std::ofstream> stream(
        new std::ofstream(path, std::ios_base::out | std::ios_base::trunc | std::ios_base::binary));
    if (!stream->is_open() || stream->fail())
        return {};
    return stream;
}

} // namespace SL

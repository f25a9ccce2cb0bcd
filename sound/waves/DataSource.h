#pragma once

#include <boost/shared_ptr.hpp>

#include <istream>
#include <ostream>
#include <string>

namespace SL {

// Where the sound library's readers and writers get their streams from.
class IDataSource
{
public:
    virtual ~IDataSource() = default;
    virtual std::string GetPath() const = 0;
    // A fresh binary stream at the first byte, or none.
    virtual boost::shared_ptr<std::istream> OpenRead() = 0;
    virtual boost::shared_ptr<std::ostream> OpenWrite() = 0;
};

// A file by path. Each open makes a new stream that lives as long as its
// owners, independent of the data source.
class CFileDataSource : public IDataSource
{
public:
    CFileDataSource() = default;
    // With readWrite set, OpenWrite overwrites an existing file in place;
    // otherwise it creates the file or empties it.
    CFileDataSource(std::string path, bool readWrite);
    CFileDataSource(const CFileDataSource&) = default;
    CFileDataSource& operator=(const CFileDataSource& other);
    void Swap(CFileDataSource& other) noexcept;

    std::string GetPath() const override { return path; }
    boost::shared_ptr<std::istream> OpenRead() override;
    boost::shared_ptr<std::ostream> OpenWrite() override;

    friend bool operator==(const CFileDataSource& a, const CFileDataSource& b)
    {
        return a.path == b.path && a.readWrite == b.readWrite;
    }

private:
    std::string path;
    bool readWrite = false;
};

} // namespace SL

#include "Editor/domain/medium/MediumIo.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <ostream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool LStat(const std::string& path, struct stat& info)
{
    return !path.empty() && ::lstat(WithoutTrailingSlash(path).c_str(), &info) == 0;
}

// An output over the first bytes of a file held in memory. Like a file opened
// for update, writing past the end grows it (a gap reads as zeros) and seeking
// alone does not. Nothing past `limit` can be written.
class CPatchBuffer : public std::streambuf {
public:
    CPatchBuffer(std::string bytes, std::uint64_t limit) : m_bytes(std::move(bytes)), m_limit(limit) {}

    const std::string& GetBytes() const { return m_bytes; }

    // Grows the bytes with zeros to `size`, never past the limit.
    void ExtendTo(std::uint64_t size)
    {
        size = std::min(size, m_limit);
        if (m_bytes.size() < size)
            m_bytes.resize(static_cast<std::size_t>(size), '\0');
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n < 0 || m_position > m_limit || static_cast<std::uint64_t>(n) > m_limit - m_position)
            return 0;
        const auto end = static_cast<std::size_t>(m_position + static_cast<std::uint64_t>(n));
        if (end > m_bytes.size())
            m_bytes.resize(end, '\0');
        std::memcpy(m_bytes.data() + m_position, s, static_cast<std::size_t>(n));
        m_position = end;
        return n;
    }

    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::out))
            return pos_type(off_type(-1));
        const auto origin = static_cast<off_type>(dir == std::ios_base::beg ? 0
                                                  : dir == std::ios_base::cur ? m_position
                                                                              : m_bytes.size());
        if ((off > 0 && origin > std::numeric_limits<off_type>::max() - off) || origin + off < 0 ||
            static_cast<std::uint64_t>(origin + off) > m_limit)
            return pos_type(off_type(-1));
        m_position = static_cast<std::uint64_t>(origin + off);
        return pos_type(static_cast<off_type>(m_position));
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    std::string m_bytes;
    std::uint64_t m_limit;
    std::uint64_t m_position = 0;
};

bool ReadUpTo(int fd, std::string& bytes, std::uint64_t count)
{
    bytes.resize(static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool CopyRest(int from, int to)
{
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!WriteAllBytes(to, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return false;
    }
}

// Closes and removes the temporary unless it was renamed into place.
struct CTemporary {
    std::string path;
    int fd = -1;
    ~CTemporary()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

struct CFd {
    int fd = -1;
    ~CFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

CMediumCalls& GetMediumCalls()
{
    static CMediumCalls calls{::write, ::fsync, ::rename};
    return calls;
}

bool PathExists(const std::string& path)
{
    struct stat info{};
    return LStat(path, info);
}

bool IsPlainFile(const std::string& path)
{
    struct stat info{};
    return LStat(path, info) && S_ISREG(info.st_mode);
}

bool IsPlainFolder(const std::string& path)
{
    struct stat info{};
    return LStat(path, info) && S_ISDIR(info.st_mode);
}

bool WriteAllBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = GetMediumCalls().write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

bool UpdateFileAtomically(const std::string& path, std::uint64_t region,
                          const std::function<bool(std::ostream&)>& update)
{
    CFd old;
    old.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info{};
    if (old.fd < 0 || ::fstat(old.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string image;
    if (!ReadUpTo(old.fd, image, std::min(size, region)))
        return false;

    CPatchBuffer patch(std::move(image), region);
    std::ostream stream(&patch);
    if (!update(stream) || !stream)
        return false;
    // A writer may step over bytes it leaves as they are; where another
    // program shortened the file, those steps at the end must still make a
    // file of the whole layout, or the next read refuses it.
    patch.ExtendTo(region);

    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    CTemporary temporary;
    std::string pattern = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".XXXXXX.tmp";
    temporary.fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (temporary.fd < 0)
        return false;
    temporary.path = pattern;

    if (!WriteAllBytes(temporary.fd, patch.GetBytes()))
        return false;
    if (size > region && (::lseek(old.fd, static_cast<off_t>(region), SEEK_SET) < 0 || !CopyRest(old.fd, temporary.fd)))
        return false;
    // The new file keeps the old one's permissions; FAT keeps only the
    // read-only bit and may refuse, which changes nothing that matters.
    (void)::fchmod(temporary.fd, (info.st_mode & 07777) | S_IWUSR);
    if (GetMediumCalls().fsync(temporary.fd) != 0)
        return false;
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0 || GetMediumCalls().rename(temporary.path.c_str(), path.c_str()) != 0)
        return false;
    temporary.path.clear();

    // The rename must reach the device too; not every file system can flush a folder.
    CFd directory;
    directory.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory.fd >= 0)
        (void)GetMediumCalls().fsync(directory.fd);
    return true;
}

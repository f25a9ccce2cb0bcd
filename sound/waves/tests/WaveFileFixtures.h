#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

namespace SL::Fx {

// Bytes of hand-made files, built field by field in one byte order.
class CBytes
{
public:
    explicit CBytes(bool bigEndian) : bigEndian(bigEndian) {}

    CBytes& Text(const std::string& text)
    {
        bytes += text;
        return *this;
    }
    CBytes& U8(unsigned value)
    {
        bytes += static_cast<char>(value & 0xFF);
        return *this;
    }
    CBytes& U16(std::uint32_t value) { return Number(value, 2); }
    CBytes& U32(std::uint32_t value) { return Number(value, 4); }
    CBytes& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }
    // A chunk: identifier, size, body, and a zero pad byte after an odd body.
    CBytes& Chunk(const std::string& id, const std::string& body)
    {
        Text(id).U32(static_cast<std::uint32_t>(body.size())).Raw(body);
        if (body.size() % 2 != 0)
            U8(0);
        return *this;
    }
    // A chunk header whose size says something else than the body holds.
    CBytes& ChunkWithSize(const std::string& id, std::uint32_t size, const std::string& body)
    {
        return Text(id).U32(size).Raw(body);
    }

    const std::string& Str() const { return bytes; }
    operator std::string() const { return bytes; }

private:
    CBytes& Number(std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i) {
            const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            bytes += static_cast<char>((value >> shift) & 0xFF);
        }
        return *this;
    }

    bool bigEndian;
    std::string bytes;
};

inline CBytes Le() { return CBytes(false); }
inline CBytes Be() { return CBytes(true); }

// A whole file: the container header with the form type, then the body.
std::string RiffFile(const std::string& body);
std::string FormFile(const std::string& body, const std::string& formType = "AIFF");

// The common parts of hand-made files.
std::string FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
// 80-bit extended bytes of a whole rate as AIFF stores them.
std::string ExtendedRate(std::uint32_t rate);
std::string CommBody(std::int16_t channels, std::uint32_t frames, std::int16_t bits, std::uint32_t rate);

// Runs a shell command; its exit status.
int Run(const std::string& command);

// The command with SRC and %s replaced by the quoted source and output paths.
std::string Expand(const std::string& pattern, const std::string& source, const std::string& path);

} // namespace SL::Fx

#include "platform/fakes/TempFolder.h"

#include <fstream>
#include <memory>

namespace SL::Fx {

// Hand-made files on disk: the readers seek past the end of files, which
// string streams do not allow.
// Also keeps the sound library's log where the tests read it: the shared logger
// (LoggedText) is in place as the files are made, and a test that leaves a
// logger of its own above it fails as its files go.
class CFileFixture
{
public:
    CFileFixture();
    ~CFileFixture();
    CFileFixture(const CFileFixture&) = delete;
    CFileFixture& operator=(const CFileFixture&) = delete;

    std::string Write(const std::string& bytes)
    {
        return folder.Write("f" + std::to_string(++count) + ".bin", bytes);
    }
    std::unique_ptr<std::ifstream> Open(const std::string& bytes)
    {
        return std::make_unique<std::ifstream>(Write(bytes), std::ios::binary);
    }
    std::string Path(const std::string& name) const { return folder / name; }

private:
    Platform::CTempFolder folder;
    int count = 0;
};

// What the sound library logs, for the whole test program. A logger once pushed stays on the
// library's stack until exit, so the tests share this one rather than each pushing its own
// (which would leave the tests after it logging to a test long gone).
std::string& LoggedText();

} // namespace SL::Fx

#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CPimRootStruct;
class CPimStruct;
class CPimBufferManager;
class CPimValue;

// The three texts at the start of a data file.
struct CPimDataFileHeader {
    std::string tag;
    std::string name;
    std::string kind;
    friend bool operator==(const CPimDataFileHeader&, const CPimDataFileHeader&) = default;
};

// Writes a text into a fixed-width field, padded with blanks or cut.
void PimStringToField(std::string_view text, char* field, std::size_t width);
// The field's bytes with blanks, tabs and line feeds removed at both ends.
std::string PimStringFromField(const char* field, std::size_t width);

// Stores the bytes of one root struct behind a 256-byte header that names the
// struct and an application-defined kind, so that a file is accepted only for
// the struct it was written from. Failures queue message 4 (reading) or 5
// (writing); nothing else is reported.
class CPimDataFile {
public:
    static constexpr std::size_t kHeaderSize = 256;
    static constexpr std::size_t kTagWidth = 16;
    static constexpr std::size_t kNameWidth = 64;
    static constexpr std::size_t kKindWidth = 16;

    // The replacement placed with SetInstance, else the framework's own instance.
    static CPimDataFile& GetInstance();
    static void SetInstance(CPimDataFile* replacement);

    CPimDataFile() = default;
    CPimDataFile(const CPimDataFile&) = delete;
    CPimDataFile& operator=(const CPimDataFile&) = delete;
    virtual ~CPimDataFile() = default;

    const std::string& GetTag() const { return m_tag; }
    void SetKind(std::string kind) { m_kind = std::move(kind); }
    const std::string& GetKind() const { return m_kind; }
    // Not owned.
    void SetRootStruct(CPimRootStruct* root) { m_root = root; }
    CPimRootStruct* GetRootStruct() const { return m_root; }

    // The header and the struct's data; clears the struct's modified flag.
    virtual bool Read(std::istream& stream);
    virtual bool Write(std::ostream& stream);
    // Reads the whole file before anything of the struct changes.
    virtual bool Load(const std::string& path);
    // Replaces the file only once everything is written: a failure keeps the old file.
    virtual bool Save(const std::string& path);
    virtual bool CheckHeader(const CPimDataFileHeader& header) const;
    virtual bool MakeHeader(CPimDataFileHeader& header) const;

private:
    // The header block and the data, or false with message 5 queued.
    bool Serialize(std::string& bytes) const;

    std::string m_tag = "PimDataFile00001";
    std::string m_kind;
    CPimRootStruct* m_root = nullptr;
};

// Keeps ranges of struct data alike: a changed value's bytes are copied to the
// value at the same offset in every other enabled range.
class CPimDataMirror {
public:
    // A range of the owner's data bytes [begin, end); an end of -1 is the data's end.
    void AddRange(CPimStruct& owner, std::int32_t begin = 0, std::int32_t end = -1);
    // Bit i enables range i.
    void SetEnabledMask(std::uint32_t mask) { m_enabled = mask; }
    std::uint32_t GetEnabledMask() const { return m_enabled; }

    // Copies each changed value into the other enabled ranges and marks the copies
    // changed; true when at least one copy was made.
    bool Mirror(const std::vector<CPimValue*>& changed, CPimBufferManager& buffers) const;

private:
    struct CRange {
        CPimStruct* owner;
        std::int32_t begin;
        std::int32_t end;
    };
    std::vector<CRange> m_ranges;
    std::uint32_t m_enabled = 0xFFFFFFFFu;
};

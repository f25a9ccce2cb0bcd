/*
 * Saves and loads the data of a root struct behind a fixed-size header of tag, name and kind, and
 * copies changed values between matching byte ranges of structs. Both ways of writing build the
 * complete bytes in Serialize before touching their target, and Load opens a file and hands it to
 * Read. Reading compares the header with the one the current root would write, then fetches the
 * whole body before passing it on to the buffer manager. Failures queue one of two messages and
 * return false, and the root's modified flag is cleared only after success.
 */
#include "framework/core/PimDataFile.h"

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/values/PimStruct.h"
#include "framework/core/PimWaitCursor.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int kReadFailedMessage = 4;
constexpr int kWriteFailedMessage = 5;

// Instance used in place of the built-in one while not null. It is not owned here, so whoever sets
// it must keep it alive until it is set back to null.
CPimDataFile* g_replacement = nullptr;

// Carriage returns and zero bytes do not count as blank, so they survive the trimming.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// True when the text survives the trimming of the reader and fits its field.
bool FitsField(const std::string& text, std::size_t width) {
    // Empty text passes, since a field of nothing but blanks reads back as empty. A name such as
    // "Data " does not, because it would come back without its last blank and no longer match.
    return text.size() <= width && (text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back())));
}

// The data file reports through its two queued messages only.
bool ReadFailed() {
    PimQueueMessage(kReadFailedMessage);
    return false;
}

bool WriteFailed() {
    PimQueueMessage(kWriteFailedMessage);
    return false;
}

// The size of the struct's data as written, children included.
std::size_t DataSize(const CPimStruct& root) {
    // Measured by really writing the struct, so the size follows the same path as the saved data.
    // Read uses it as the length of the body it expects.
    std::ostringstream data;
    root.WriteData(data);
    return data.str().size();
}

}  // namespace

// Fills the field completely, with no terminator: "ab" in a width of 4 becomes "ab" and two
// blanks, and longer text is cut at the width.
void PimStringToField(std::string_view text, char* field, std::size_t width) {
    const std::size_t count = std::min(text.size(), width);
    std::memcpy(field, text.data(), count);
    std::memset(field + count, ' ', width - count);
}

// Trims both ends but keeps inner blanks: " a b " in a width of 5 gives "a b". A field of blanks
// gives an empty string, as the two positions stop where they meet.
std::string PimStringFromField(const char* field, std::size_t width) {
    std::size_t begin = 0;
    std::size_t end = width;
    while (begin < end && IsBlank(field[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(field[end - 1])) {
        --end;
    }
    return std::string(field + begin, end - begin);
}

CPimDataFile& CPimDataFile::GetInstance() {
    static CPimDataFile own;
    return g_replacement ? *g_replacement : own;
}

void CPimDataFile::SetInstance(CPimDataFile* replacement) { g_replacement = replacement; }

// Describes the current root and serves both sides, as the header to write and as the one to
// expect. Success implies that a root is set, which lets the callers use m_root afterwards without
// a check.
bool CPimDataFile::MakeHeader(CPimDataFileHeader& header) const {
    if (!m_root) {
        return false;
    }
    header = CPimDataFileHeader{m_tag, m_root->GetFullName(), m_kind};
    return true;
}

bool CPimDataFile::CheckHeader(const CPimDataFileHeader& header) const {
    CPimDataFileHeader expected;
    return MakeHeader(expected) && expected == header;
}

bool CPimDataFile::Serialize(std::string& bytes) const {
    CPimDataFileHeader header;
    // A name or kind the reader would not find again is refused here, not
    // discovered when the file is loaded.
    if (!MakeHeader(header) || !FitsField(header.name, kNameWidth) || !FitsField(header.kind, kKindWidth)) {
        return WriteFailed();
    }
    std::string block(kHeaderSize, '\0');
    PimStringToField(header.tag, block.data(), kTagWidth);
    PimStringToField(header.name, block.data() + kTagWidth, kNameWidth);
    PimStringToField(header.kind, block.data() + kTagWidth + kNameWidth, kKindWidth);
    std::ostringstream data;
    if (!m_root->WriteData(data)) {
        return WriteFailed();
    }
    // Assigned last, so a failed call leaves the caller's string as it was.
    bytes = block + data.str();
    return true;
}

bool CPimDataFile::Write(std::ostream& stream) {
    CPimWaitCursor wait;
    std::string bytes;
    if (!Serialize(bytes)) {
        return false;
    }
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        return WriteFailed();
    }
    // Cleared only once the stream has accepted everything; after a failure the struct still
    // counts as modified.
    m_root->SetModified(false);
    return true;
}

bool CPimDataFile::Save(const std::string& path) {
    CPimWaitCursor wait;
    std::string bytes;
    if (!Serialize(bytes)) {
        return false;
    }
    // The data goes through an atomic file, so the target is meant to change only with Commit. If
    // the write fails, Commit is not tried and Abandon gives up the new file.
    Platform::CAtomicFile file(path);
    if (!file.Open(0666)) {
        return WriteFailed();
    }
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        file.Abandon();
        return WriteFailed();
    }
    m_root->SetModified(false);
    return true;
}

bool CPimDataFile::Read(std::istream& stream) {
    CPimWaitCursor wait;
    char block[kHeaderSize];
    if (!stream.read(block, kHeaderSize)) {
        return ReadFailed();
    }
    const CPimDataFileHeader header{PimStringFromField(block, kTagWidth),
                                    PimStringFromField(block + kTagWidth, kNameWidth),
                                    PimStringFromField(block + kTagWidth + kNameWidth, kKindWidth)};
    // Tag, name and kind must all match the current root, or no byte of the body is read.
    if (!CheckHeader(header)) {
        return ReadFailed();
    }
    // The whole body first: a short file must leave the struct as it was.
    std::string body(DataSize(*m_root), '\0');
    if (!stream.read(body.data(), static_cast<std::streamsize>(body.size()))) {
        return ReadFailed();
    }
    std::istringstream data(body);
    CPimBufferManager* buffers = CPimBufferManager::GetInstance();
    if (!buffers || !buffers->ReadStruct(*m_root, data)) {
        return ReadFailed();
    }
    m_root->SetModified(false);
    return true;
}

bool CPimDataFile::Load(const std::string& path) {
    CPimWaitCursor wait;
    // Binary mode keeps line-end translation from altering the data bytes. Read queues its own
    // message on failure, so none is added here.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return ReadFailed();
    }
    return Read(file);
}

// Data mirror -------------------------------------------------------------------

void CPimDataMirror::AddRange(CPimStruct& owner, std::int32_t begin, std::int32_t end) {
    // The end is exclusive, and a negative one stands for the end of the owner's data. Nothing is
    // checked here: bounds are tested at each Mirror call against the size the data has then. The
    // owner is kept as a plain pointer and must outlive its ranges.
    m_ranges.push_back(CRange{&owner, begin, end});
}

// Finds the first range that holds a changed value and copies its bytes to the same offset in the
// other enabled ranges. A value 4 bytes into range 0 goes 4 bytes into range 1, provided a child
// value starts there. Returns true if anything was copied.
bool CPimDataMirror::Mirror(const std::vector<CPimValue*>& changed, CPimBufferManager& buffers) const {
    // The bytes a range covers, or null when it lies outside its owner's data.
    const auto span = [](const CRange& range, std::size_t& size) -> std::uint8_t* {
        CPimBytes* data = range.owner->GetData();
        if (!data) {
            return nullptr;
        }
        const std::int64_t end = range.end < 0 ? static_cast<std::int64_t>(data->size()) : range.end;
        if (range.begin < 0 || range.begin > end || end > static_cast<std::int64_t>(data->size())) {
            return nullptr;
        }
        size = static_cast<std::size_t>(end - range.begin);
        return data->data() + range.begin;
    };
    bool copied = false;
    for (CPimValue* value : changed) {
        const std::uint8_t* bytes = value->GetBytes();
        const auto length = static_cast<std::size_t>(std::max(value->GetSize(), 0));
        // The range holding the value's data, and where in it.
        std::size_t home = m_ranges.size();
        std::size_t offset = 0;
        for (std::size_t i = 0; i < m_ranges.size() && home == m_ranges.size(); ++i) {
            std::size_t size = 0;
            const std::uint8_t* start = span(m_ranges[i], size);
            if (start && bytes >= start && bytes + length <= start + size) {
                home = i;
                offset = static_cast<std::size_t>(bytes - start);
            }
        }
        if (home == m_ranges.size()) {
            continue;
        }
        // The enabled ranges are bits of a mask, bit i for range i, and shifting by 32 or more
        // would be undefined, so ranges from the 33rd on are not copied to.
        for (std::size_t i = 0; i < m_ranges.size() && i < 32; ++i) {
            if (i == home || !(m_enabled & (1u << i))) {
                continue;
            }
            std::size_t size = 0;
            std::uint8_t* start = span(m_ranges[i], size);
            CPimValues* values = m_ranges[i].owner->GetChildValues();
            // Only whole copies inside the other range: never into its neighbours' bytes.
            if (!start || !values || offset + length > size) {
                continue;
            }
            for (CPimValue& other : *values) {
                // The copy needs a value beginning exactly at the target address, since that value
                // is what gets marked as changed. Excluding the source value matters when ranges
                // overlap, which is also why the bytes are moved with memmove.
                if (other.GetBytes() == start + offset && &other != value) {
                    std::memmove(start + offset, bytes, length);
                    buffers.MarkChanged(other);
                    copied = true;
                    break;
                }
            }
        }
    }
    return copied;
}

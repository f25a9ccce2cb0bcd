/*
 * Decodes a binary dialog template into header fields and a list of items, and converts dialog
 * units to pixels. Load finds the bytes by resource id and passes them to Parse, which reads the
 * fields strictly in order, since each one's position depends on the lengths before it. The reader
 * remembers its first failed read, so Parse can read on and test for failure at a few points.
 * Items are stored in template order, with an index by id beside them that must be kept in step
 * with the list.
 */
#include "foundation/ul/DialogTemplate.h"

#include "foundation/ul/DialogResources.h"

#include <optional>

namespace UL {

namespace {

// Little-endian fields of a template, every read bounded by the bytes present.
class CTemplateReader {
public:
    CTemplateReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    std::size_t Position() const { return m_pos; }

    // Gives 0 once a read has failed, so a 0 is only meaningful while Ok() holds.
    std::uint16_t Word() {
        if (!Need(2)) {
            return 0;
        }
        const auto value = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return value;
    }
    std::uint32_t DWord() {
        const std::uint32_t low = Word();
        const std::uint32_t high = Word();
        return low | (high << 16);
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    void Skip(std::size_t bytes) {
        if (Need(bytes)) {
            m_pos += bytes;
        }
    }
    // Items start on 4-byte boundaries of the template.
    void AlignToDWord() { Skip((4 - m_pos % 4) % 4); }

    // A zero-terminated UTF-16 string, as UTF-8.
    std::string String() {
        std::string text;
        for (;;) {
            std::uint32_t unit = Word();
            if (!m_ok || unit == 0) {
                return text;
            }
            // A high surrogate takes the next unit as its partner: 0xD83D then 0xDE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate becomes U+FFFD, because
            // UTF-8 has no valid form for it.
            if (unit >= 0xD800 && unit < 0xDC00) {
                const std::uint32_t low = Word();
                if (!m_ok || low == 0) {
                    return text;
                }
                unit = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                unit = 0xFFFD;
            }
            AppendUtf8(text, unit);
        }
    }
    // 0xFFFF and an ordinal, or a string.
    CDialogTemplate::SNameOrOrdinal NameOrOrdinal() {
        CDialogTemplate::SNameOrOrdinal result;
        // Only peeks at the word: if it is not 0xFFFF, it is already the string's first unit, or
        // its terminator, and String must still read it.
        if (Need(2) && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFF) {
            m_pos += 2;
            result.ordinal = Word();
        } else {
            result.text = String();
        }
        return result;
    }

private:
    bool Need(std::size_t bytes) {
        // m_pos never passes m_size, so the subtraction can't wrap, while m_pos + bytes could
        // overflow. A failure is permanent: later reads fail too, even if they would fit.
        if (!m_ok || m_size - m_pos < bytes) {
            m_ok = false;
            return false;
        }
        return true;
    }
    static void AppendUtf8(std::string& text, std::uint32_t c) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Rounds to nearest with halves away from zero, using a 64-bit product. For 2 * 7 / 4 it computes
// (14 + 2) / 4 = 4, and for -2 it gives -4. The denominator must be positive.
std::int32_t MulDivRounded(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = denominator / 2;
    return static_cast<std::int32_t>((product >= 0 ? product + half : product - half) / denominator);
}

}  // namespace

bool CDialogTemplate::Load(std::int32_t resourceId) {
    const std::span<const std::uint8_t> bytes = FindDialogResource(resourceId);
    if (bytes.empty()) {
        Clear();
        return false;
    }
    return Parse(bytes.data(), bytes.size());
}

bool CDialogTemplate::Parse(const std::uint8_t* data, std::size_t size) {
    Clear();
    if (!data) {
        return false;
    }
    CTemplateReader in(data, size);
    // Filled separately and moved into this object only at the end, so a failure midway leaves the
    // cleared state and no partial template.
    CDialogTemplate parsed;
    const std::uint16_t first = in.Word();
    const std::uint16_t second = in.Word();
    parsed.m_extended = second == 0xFFFF;
    std::uint16_t count = 0;
    if (parsed.m_extended) {
        (void)first;  // template version
        parsed.m_helpId = in.DWord();
        parsed.m_extendedStyle = in.DWord();
        parsed.m_style = in.DWord();
    } else {
        // The plain header has no signature: the two words already read are the halves of its
        // style, low word first.
        parsed.m_style = first | (static_cast<std::uint32_t>(second) << 16);
        parsed.m_extendedStyle = in.DWord();
    }
    count = in.Word();
    parsed.m_x = in.Short();
    parsed.m_y = in.Short();
    parsed.m_cx = in.Short();
    parsed.m_cy = in.Short();
    // The menu and class are not kept, but they vary in length and must be read to reach the
    // caption.
    in.NameOrOrdinal();  // menu
    in.NameOrOrdinal();  // window class
    parsed.m_caption = in.String();
    if (parsed.m_style & kDsSetFont) {
        parsed.m_fontPointSize = in.Word();
        if (parsed.m_extended) {
            // Two bytes of weight and one each of italic and character set; only the extended
            // layout has them.
            in.Skip(4);  // weight, italic, character set
        }
        parsed.m_fontFace = in.String();
    }
    // The count is only believed as far as the bytes go: each item needs at least 18 bytes.
    for (std::uint16_t i = 0; i < count && in.Ok(); ++i) {
        in.AlignToDWord();
        CDialogItemTemplate item;
        item.m_extended = parsed.m_extended;
        if (item.m_extended) {
            item.m_helpId = in.DWord();
            item.m_extendedStyle = in.DWord();
            item.m_style = in.DWord();
        } else {
            // The plain layout stores the two styles in the opposite order to the extended one.
            item.m_style = in.DWord();
            item.m_extendedStyle = in.DWord();
        }
        item.m_x = in.Short();
        item.m_y = in.Short();
        item.m_cx = in.Short();
        item.m_cy = in.Short();
        // The id is 32 bits wide in the extended layout and 16 in the plain one; a wrong width
        // would shift every later field.
        item.m_id = item.m_extended ? in.DWord() : in.Word();
        item.m_class = in.NameOrOrdinal();
        item.m_title = in.NameOrOrdinal();
        const std::uint16_t creationData = in.Word();
        in.Skip(creationData);
        if (in.Ok()) {
            // The size before push_back is the index the item is about to get, so this line must
            // come first. The multimap keeps repeated ids, which lets FindItem reject them.
            parsed.m_byId.emplace(item.m_id, parsed.m_items.size());
            parsed.m_items.push_back(std::move(item));
        }
    }
    if (!in.Ok()) {
        return false;
    }
    parsed.m_loaded = true;
    *this = std::move(parsed);
    return true;
}

void CDialogTemplate::Clear() { *this = CDialogTemplate(); }

const CDialogTemplate::CDialogItemTemplate* CDialogTemplate::FindItem(std::uint32_t id) const {
    if (m_byId.count(id) != 1) {
        return nullptr;
    }
    // The pointer goes into m_items, so the next Load, Parse or Clear invalidates it.
    return &m_items[m_byId.find(id)->second];
}

std::size_t CDialogTemplate::CountItems(std::uint32_t id) const { return m_byId.count(id); }

// Maps edges, not sizes, so a width can vary by a pixel with its position: 0..2 becomes 0..4, but
// 1..3 becomes 2..5. Vertically a unit is 16 / 8 = 2 pixels exactly.
Rect MapDialogRect(const Rect& r) {
    return {MulDivRounded(r.left, kDialogBaseUnitX, 4), MulDivRounded(r.top, kDialogBaseUnitY, 8),
            MulDivRounded(r.right, kDialogBaseUnitX, 4), MulDivRounded(r.bottom, kDialogBaseUnitY, 8)};
}

}  // namespace UL

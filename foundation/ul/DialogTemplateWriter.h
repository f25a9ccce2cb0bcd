#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace UL {

// Writes a dialog template in the plain binary layout the dialogs are built
// from: little-endian words, texts in UTF-16 (from UTF-8), items on four-byte
// boundaries.
class CDialogTemplateWriter {
public:
    // Control classes by ordinal.
    static constexpr std::uint16_t kButton = 0x0080;
    static constexpr std::uint16_t kEdit = 0x0081;
    static constexpr std::uint16_t kStatic = 0x0082;
    static constexpr std::uint16_t kComboBox = 0x0085;

    void Word(std::uint16_t word) {
        m_bytes.push_back(static_cast<std::uint8_t>(word));
        m_bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    void DoubleWord(std::uint32_t word) {
        Word(static_cast<std::uint16_t>(word));
        Word(static_cast<std::uint16_t>(word >> 16));
    }
    // A UTF-8 text as UTF-16 words and a closing 0 (Japanese captions and labels);
    // a malformed byte is written as U+FFFD.
    void Text(const char* text) {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p) {
            std::uint32_t code = *p++;
            int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
            if (code >= 0x80 && more == 0) {
                code = 0xFFFD;
            } else if (more > 0) {
                code &= 0x3Fu >> more;
                for (; more > 0; --more) {
                    if ((*p & 0xC0) != 0x80) {
                        code = 0xFFFD;
                        break;
                    }
                    code = (code << 6) | (*p++ & 0x3F);
                }
            }
            if (code > 0x10FFFF) {
                code = 0xFFFD;
            }
            if (code >= 0x10000) {
                code -= 0x10000;
                Word(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
                Word(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
            } else {
                Word(static_cast<std::uint16_t>(code));
            }
        }
        Word(0);
    }
    // The header: style, item count, box in dialog units, caption, font.
    void Header(std::uint32_t style, std::uint16_t items, std::initializer_list<std::uint16_t> box, const char* caption,
                std::uint16_t pointSize, const char* face) {
        DoubleWord(style);
        DoubleWord(0);
        Word(items);
        for (const std::uint16_t n : box) {
            Word(n);
        }
        Word(0);  // no menu
        Word(0);  // default class
        Text(caption);
        Word(pointSize);
        Text(face);
    }
    // An item of a predefined class, or of the named class when `className` is set.
    void Item(std::uint32_t style, std::initializer_list<std::int16_t> box, std::uint16_t id,
              std::uint16_t classOrdinal, const char* title, const char* className = nullptr) {
        while (m_bytes.size() % 4 != 0) {
            m_bytes.push_back(0);
        }
        DoubleWord(style);
        DoubleWord(0);
        for (const std::int16_t n : box) {
            Word(static_cast<std::uint16_t>(n));
        }
        Word(id);
        if (className) {
            Text(className);
        } else {
            Word(0xFFFF);
            Word(classOrdinal);
        }
        Text(title);
        Word(0);  // no creation data
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace UL

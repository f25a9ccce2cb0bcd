#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A short text kept inside the object, N bytes in all, so that copying or
// assigning one never allocates: the audio thread names voices with it. A text
// longer than the capacity is not cut; the object remembers that it overflowed
// and reads as empty.
template <std::size_t N>
class CInlineText
{
    static_assert(N >= 2 && N <= 255, "the length is kept in one byte");

public:
    static constexpr std::size_t kCapacity = N - 1;

    CInlineText() = default;
    CInlineText(std::string_view text) { Assign(text); }
    CInlineText(const char* text) { Assign(text == nullptr ? std::string_view() : std::string_view(text)); }
    CInlineText(const std::string& text) { Assign(std::string_view(text)); }

    // False, and the text marked as too long, when it does not fit.
    bool Assign(std::string_view text)
    {
        if (text.size() > kCapacity) {
            m_length = kOverflow;
            return false;
        }
        std::memcpy(m_text, text.data(), text.size());
        m_length = static_cast<std::uint8_t>(text.size());
        return true;
    }

    // The text was not cut short.
    bool IsValid() const { return m_length != kOverflow; }
    bool IsEmpty() const { return GetLength() == 0; }
    std::size_t GetLength() const { return IsValid() ? m_length : 0; }
    std::string_view View() const { return std::string_view(m_text, GetLength()); }
    std::string ToString() const { return std::string(View()); }

    // A text that overflowed equals nothing.
    friend bool operator==(const CInlineText& a, std::string_view b) { return a.IsValid() && a.View() == b; }

private:
    static constexpr std::uint8_t kOverflow = 0xFF;

    char m_text[kCapacity] = {};
    std::uint8_t m_length = 0;
};

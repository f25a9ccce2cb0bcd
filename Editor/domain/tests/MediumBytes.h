#pragma once

// Builds device files byte by byte, apart from the program's writers, so that
// tests compare the writers against an independent layout.

#include <cstdint>
#include <string>
#include <string_view>

class CMediumBytes {
public:
    CMediumBytes& U8(std::uint32_t v) { return Le(v, 1); }
    CMediumBytes& U16(std::uint32_t v) { return Le(v, 2); }
    CMediumBytes& U32(std::uint32_t v) { return Le(v, 4); }
    CMediumBytes& Text(std::size_t width, std::string_view text)
    {
        std::string field(text.substr(0, width));
        field.resize(width, ' ');
        bytes += field;
        return *this;
    }
    CMediumBytes& Pad(std::size_t count, char fill = '\0')
    {
        bytes.append(count, fill);
        return *this;
    }
    CMediumBytes& Header(std::string_view type, std::string_view model)
    {
        return Text(16, "KELP ZT0 Format ").Text(16, type).Text(16, model);
    }

    std::string bytes;

private:
    CMediumBytes& Le(std::uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
};

inline std::uint32_t PeekLE(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return v;
}

// Canonical song files as the device writes them; `pad` fills the bytes that
// no field uses, `type` and `model` replace the header texts.
struct CCanonicalFiles {
    char pad = '\0';
    std::string patternType = "PATTERN  Ver1.00";
    std::string arrangeType = "ARRANGE  Ver2.00";
    std::string kitType = "DRUMKIT  Ver1.00";
    std::string model = "ZT-315MX        ";
    std::string kitModel = "ZT-315          ";

    // Pattern 0 holds three notes, pattern 2 one; every name "Patt.nnn".
    std::string Pattern() const
    {
        CMediumBytes b;
        b.Header(patternType, model).U32(28).U32(100).U32(8).U32(5000);
        for (int i = 0; i < 100; ++i) {
            const std::uint32_t offset = i == 0 ? 0x8000000 : i == 2 ? 0x8000000 + 32 : 0;
            const std::string number = std::to_string(i + 1);
            b.Text(12, "Patt." + std::string(3 - number.size(), '0') + number).U8(i % 32).Pad(1, pad).U16(1 + i % 8)
                .Pad(4, pad).U32(offset).Pad(4, pad);
        }
        b.U32(0).U16(10).U8(36).U8(100);
        b.U32(96).U16(20).U8(38).U8(90);
        b.U32(192).U16(0).U8(42).U8(80);
        b.U32(0xFFFFFFFF).U16(0xFFFF).U8(0xFF).U8(0xFF);
        b.U32(48).U16(5).U8(49).U8(127);
        b.U32(0xFFFFFFFF).U16(0xFFFF).U8(0xFF).U8(0xFF);
        for (int i = 6; i < 5000; ++i)
            b.U32(0xFFFFFFFF).U16(0).U8(0xFF).U8(0);
        return b.bytes;
    }

    // Arrangement 0 has three steps, arrangement 3 fills all 50, the rest none.
    std::string Arrange() const
    {
        CMediumBytes b;
        b.Header(arrangeType, model).U32(16).U32(5).U32(12).U32(50);
        for (int i = 0; i < 5; ++i)
            b.Text(12, "Arrange" + std::to_string(i + 1)).U8(i % 2).U8(i).Pad(2, pad);
        for (int a = 0; a < 5; ++a) {
            const int used = a == 0 ? 3 : a == 3 ? 50 : 0;
            for (int s = 0; s < 50; ++s) {
                if (s < used)
                    b.U16(s * 2).U16(1200 + s).Pad(1, pad).U8(s % 2).U16(s).Pad(4, pad);
                else
                    b.U16(0xFFFF).U16(0xFFFF).Pad(1, pad).U8(0xFF).U16(0xFFFF).Pad(4, pad);
            }
        }
        return b.bytes;
    }

    // Kit k, note n: group (n + k) % 2, tone n - 24, attenuation 2n, pan n,
    // choke on even notes.
    std::string DrumKit(int low = 24, int high = 88) const
    {
        CMediumBytes b;
        b.Header(kitType, kitModel).U8(5).Pad(1, pad).U8(static_cast<std::uint32_t>(low))
            .U8(static_cast<std::uint32_t>(high));
        for (int i = 0; i < 5; ++i)
            b.Text(12, "SongKit" + std::to_string(i + 1)).Pad(4, pad);
        for (int k = 0; k < 5; ++k)
            for (int n = low; n <= high; ++n)
                b.U8(static_cast<std::uint32_t>((n + k) % 2)).U8(static_cast<std::uint32_t>((n - 24 + k) & 0xFF))
                    .U8(static_cast<std::uint32_t>((2 * n) & 0xFF)).U8(static_cast<std::uint32_t>(n & 0x7F))
                    .U8(n % 2 == 0 ? 0 : 0xFF).Pad(3, pad);
        return b.bytes;
    }
};

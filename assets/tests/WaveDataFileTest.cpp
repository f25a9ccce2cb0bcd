/*
 * Checks a raw 16-bit sound file against the table that says where each sound lies in it: its
 * total size, the zero bytes between sounds, and each sound's level, ending and loop. The file is
 * loaded once and shared by the tests, which turn a row's offset and frame count into samples.
 * Tests that index into the bytes assert the size first, because the sample helpers do no bounds
 * checking. Two tests also run outside programs, sox to measure the file and the generator to
 * reproduce it.
 */
#include "Editor/domain/presets/SynthesisWaveTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using SynthesisWaves::Rows;

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Loaded on the first call and kept for the whole run. A missing file shows up as size 0.
const std::vector<char>& Bytes()
{
    static const std::vector<char> bytes = ReadAll(ZTE_WAVE_DATA_FILE);
    return bytes;
}

// Joins two bytes, low one first. The unsigned casts stop a low byte of 0x80 or more from
// spreading its sign: FE FF becomes 0xFFFE, which is -2.
int SampleAt(std::size_t byteOffset)
{
    const auto low = static_cast<unsigned char>(Bytes()[byteOffset]);
    const auto high = static_cast<unsigned char>(Bytes()[byteOffset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::vector<int> RowSamples(const SynthesisWaves::CRow& row)
{
    std::vector<int> samples;
    for (std::uint32_t f = 0; f < row.frames; ++f)
        samples.push_back(SampleAt(row.byteOffset + 2 * f));
    return samples;
}

// Returns what the command prints to standard output, or an empty string if the pipe cannot be
// opened. Longer lines arrive in pieces of up to 511 characters and are joined again.
std::string Capture(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(WaveDataFile, HasTheDevicesSizeAndSoxReadsItUnclipped)
{
    ASSERT_EQ(Bytes().size(), SynthesisWaves::FileBytes);
    // Raw data has no header, so the format is spelled out. sox prints its statistics to standard
    // error, hence the redirection into the pipe.
    const std::string stat = Capture(std::string("sox -t raw -r 44100 -e signed -b 16 -c 1 '") + ZTE_WAVE_DATA_FILE +
                                 "' -n stat 2>&1");
    EXPECT_NE(stat.find("Samples read:            463954"), std::string::npos) << stat;
    EXPECT_EQ(stat.find("clip"), std::string::npos) << stat;
    const auto at = stat.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    // 18 is the length of "Maximum amplitude:"; atof skips the spaces that follow.
    EXPECT_LT(std::atof(stat.c_str() + at + 18), 0.9) << stat;
}

TEST(WaveDataFile, BytesOutsideTheSoundsAreZero)
{
    ASSERT_EQ(Bytes().size(), SynthesisWaves::FileBytes);
    // One flag per byte, not per sample, so a stray byte at an odd offset is found too.
    std::vector<bool> inside(Bytes().size(), false);
    for (const auto& row : Rows)
        for (std::size_t b = row.byteOffset; b < row.byteOffset + 2ull * row.frames; ++b)
            inside[b] = true;
    std::size_t stray = 0;
    for (std::size_t b = 0; b < Bytes().size(); ++b)
        if (!inside[b] && Bytes()[b] != 0)
            ++stray;
    EXPECT_EQ(stray, 0u);
}

TEST(WaveDataFile, EverySoundFitsItsLoop)
{
    ASSERT_EQ(Bytes().size(), SynthesisWaves::FileBytes);
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const auto& row = Rows[r];
        const std::vector<int> s = RowSamples(row);
        int peak = 0;
        for (int v : s)
            peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 8000) << r; // a sound, not silence
        EXPECT_LT(peak, 32767) << r;
        if (row.loopMode == 0) {
            EXPECT_EQ(s.back(), 0) << "row " << r << " ends in silence";
            continue;
        }
        // Forward loops play LS + 1 .. last, alternating loops LS .. last.
        const std::size_t first = row.loopMode == 1 ? row.loopStart + 1 : row.loopStart;
        const std::size_t last = s.size() - 1;
        // Keeps both halves of the loop non-empty, so the energy below never divides by zero.
        ASSERT_LT(first + 8, last) << r;
        // Steady inside the loop: both halves carry the same energy.
        const std::size_t middle = (first + last) / 2;
        // Root mean square over from up to, but not including, to; hence last + 1 for the second
        // half.
        auto energy = [&](std::size_t from, std::size_t to) {
            double sum = 0.0;
            for (std::size_t i = from; i < to; ++i)
                sum += double(s[i]) * s[i];
            return std::sqrt(sum / double(to - from));
        };
        const double a = energy(first, middle);
        const double b = energy(middle, last + 1);
        EXPECT_GT(a, 500.0) << r;
        EXPECT_NEAR(b / a, 1.0, 0.2) << "row " << r << " is not steady in its loop";
        if (row.loopMode == 1) {
            // A forward loop jumps from its last frame to its first. That jump may be no larger
            // than the biggest step between neighbours inside the loop, or it would stand out as a
            // click.
            int largest = 0;
            for (std::size_t i = first; i < last; ++i)
                largest = std::max(largest, std::abs(s[i + 1] - s[i]));
            EXPECT_LE(std::abs(s[first] - s[last]), largest) << "row " << r << " steps at its seam";
        }
    }
}

TEST(WaveDataFile, TwoRunsGiveTheSameBytes)
{
    std::string folder = std::string(ZTE_BINARY_DIR) + "/wavegen-XXXXXX";
    // mkdtemp writes the unique name over the X's, so it needs the string's own writable buffer.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/again.dat";
    ASSERT_EQ(std::system(("'" + std::string(ZTE_WAVEGEN) + "' '" + path + "'").c_str()), 0);
    const std::vector<char> again = ReadAll(path);
    // The file goes first, since a folder can only be removed when empty.
    std::remove(path.c_str());
    std::remove(folder.c_str());
    EXPECT_TRUE(again == Bytes());
}

} // namespace

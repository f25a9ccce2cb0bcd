#pragma once

// Rendered WAV files as the tests read them, and as outside readers
// (libsndfile's sndfile-info, sox) see them.

#include "Editor/domain/transfer/WavExport.h"
#include "Editor/domain/tests/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace WavFileTest {

struct CWavFile {
    bool read = false;
    std::string header;
    std::vector<std::int16_t> samples;
};

inline CWavFile ReadWav(const std::string& path)
{
    CWavFile file;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kWavHeaderSize)
        return file;
    file.header = bytes.substr(0, kWavHeaderSize);
    for (std::size_t i = kWavHeaderSize; i + 1 < bytes.size(); i += 2)
        file.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                         static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    file.read = true;
    return file;
}

// libsndfile and sox read the file without a word of complaint, and count
// the frames we wrote.
inline void ExpectOutsideReadersAgree(const std::string& path, std::int64_t frames)
{
    std::string info;
    ASSERT_EQ(RunProgram({"sndfile-info", path}, &info), 0);
    EXPECT_EQ(info.find("arning"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    const std::size_t at = info.find("Frames");
    ASSERT_NE(at, std::string::npos) << info;
    const std::size_t colon = info.find(':', at);
    ASSERT_NE(colon, std::string::npos) << info;
    EXPECT_EQ(std::stoll(info.substr(colon + 1)), frames);
    std::string soxFrames;
    ASSERT_EQ(RunProgram({"soxi", "-s", path}, &soxFrames), 0);
    EXPECT_EQ(std::stoll(soxFrames), frames);
    // sox's warnings go to standard error, which RunProgram drops: a conversion
    // with warnings made fatal must succeed.
    EXPECT_EQ(RunProgram({"sox", "-V1", "--no-show-progress", path, "-n", "stat"}), 0);
}

}  // namespace WavFileTest

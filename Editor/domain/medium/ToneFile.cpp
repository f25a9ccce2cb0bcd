/*
 * Converts drum tones between the device's file layout and a CTone with samples held as doubles.
 * Reading decodes and checks a file in local values and fills the caller's tone only after the
 * last check has passed. Writing builds the whole file in memory, puts it into a temporary file
 * and copies that over the target. Both directions must keep the same field order and scaling. The
 * temporary folder is shared state: SetTemporaryFolder must give it before the first write, which
 * otherwise fails.
 */
#include "Editor/domain/medium/ToneFile.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/medium/MediumIo.h"
#include "Editor/domain/song/Tone.h"
#include "foundation/gt/FileSystem.h"
#include "sound/formats/Rounding.h"
#include "sound/waves/LoopMode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::array<std::pair<int, int>, 4> LoopModeCodes{{
    {0, SL::CLoopMode::ID_1SHOT},
    {1, SL::CLoopMode::ID_FWD},
    {2, SL::CLoopMode::ID_ALT_PLUS_PLUS},
    {3, SL::CLoopMode::ID_ALT_PLUS_MINUS},
}};

std::string& TemporaryFolder()
{
    static std::string folder;
    return folder;
}

// Envelope times are stored in units of 16 frames; the product may not fit.
int FramesOfTime(std::int32_t time)
{
    // Widening comes before the multiplication: a time of 200,000,000 gives 3,200,000,000 frames,
    // which is then held at 2,147,483,647.
    const std::int64_t frames = static_cast<std::int64_t>(time) * 16;
    return static_cast<int>(std::clamp<std::int64_t>(frames, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::uint32_t LevelByte(double level)
{
    // Inverse of the division by 255.0 in ReadBody: 0.2 becomes 51, and 51 reads back as 0.2.
    return static_cast<std::uint32_t>(SL::RoundToInteger<int>(level * 255.0, 0, 255));
}

} // namespace

int CToneFile::CodeToLoopMode(int code)
{
    for (const auto& [c, id] : LoopModeCodes)
        if (c == code)
            return id;
    // ReadBody stores this -1 in the tone and does not refuse the file, so users of loopMode must
    // expect it.
    return -1;
}

int CToneFile::LoopModeToCode(int id)
{
    for (const auto& [code, i] : LoopModeCodes)
        if (i == id)
            return code;
    return 0xFF;
}

std::string CToneFile::SlotFileName(int slot)
{
    return FormatNumbered(FilePrefix, slot) + std::string(Extension);
}

void CToneFile::SetTemporaryFolder(std::string folder)
{
    TemporaryFolder() = std::move(folder);
}

const std::string& CToneFile::GetTemporaryFolder()
{
    return TemporaryFolder();
}

bool CToneFile::ReadBody(std::istream& stream, CTone& tone, std::vector<double>& samples, std::string* why) const
{
    const auto refuse = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    std::int32_t time0 = 0;
    std::int32_t time1 = 0;
    std::int32_t level0 = 0;
    std::int32_t level1 = 0;
    std::int32_t ignored = 0;
    std::int32_t code = 0;
    std::int32_t mustBeZero = 0;
    std::int32_t start = 0;
    std::int32_t loop = 0;
    std::int32_t end = 0;
    std::uint64_t remaining = 0;
    if (!ReadZtHeader(stream))
        return refuse(AppText("it is not a file of the device", "本機のファイルではありません"));
    // The reads follow the file order and add up to 36 bytes, which with the 48-byte header make
    // FixedSize, 84. The first failed read stops the chain.
    if (!ReadLE(stream, 4, time0) || !ReadLE(stream, 4, ignored) || !ReadLE(stream, 4, time1) ||
        !ReadLE(stream, 1, level0) || !ReadLE(stream, 1, level1) || !ReadLE(stream, 1, ignored) ||
        !SkipBytes(stream, 6) || !ReadLE(stream, 1, code) || !ReadLE(stream, 1, mustBeZero) || !SkipBytes(stream, 1) ||
        !ReadLE(stream, 4, start) || !ReadLE(stream, 4, loop) || !ReadLE(stream, 4, end))
        return refuse(AppText("it ends inside its header", "ヘッダーの途中で終わっています"));
    if (mustBeZero != 0)
        return refuse(AppText("its header holds a value the device never writes",
                              "本機が書かない値がヘッダーにあります"));
    // The end is inclusive and the subtraction is done in 64 bits: start 100 and end 4499 give
    // 4,400 samples, just enough.
    const std::int64_t count = static_cast<std::int64_t>(end) - start + 1;
    if (count < MinimumSamples)
        return refuse(AppText("it holds fewer than 4,400 samples", "サンプルが 4,400 個未満です"));
    // Samples take two bytes, so 8,800 remaining bytes allow 4,400. Checking this before the
    // vectors are made keeps a false count in the header from causing a huge allocation. The cast
    // loses nothing because count is positive here.
    if (!GetRemainingBytes(stream, remaining) || static_cast<std::uint64_t>(count) > remaining / 2)
        return refuse(AppText("it ends before its last sample", "最後のサンプルの前で終わっています"));

    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 2);
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return refuse(AppText("it ends before its last sample", "最後のサンプルの前で終わっています"));
    std::vector<double> values(static_cast<std::size_t>(count));
    // The int16 cast brings back the sign: bytes FF FF load as 65535 and become -1. The value
    // -32768 gives slightly less than -1.0.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int16_t>(LoadLE(&bytes[2 * i], 2)) / 32767.0;

    tone.envelope[0] = {FramesOfTime(time0), level0 / 255.0};
    tone.envelope[1] = {FramesOfTime(time1), level1 / 255.0};
    tone.envelope[2] = {0, 0.0};
    tone.envelope[3] = {0, 0.0};
    tone.waveName.clear();
    tone.loopMode = CodeToLoopMode(code);
    tone.loopStart = loop;
    tone.loopValue2 = start;
    tone.loopValue3 = end;
    samples = std::move(values);
    return true;
}

bool CToneFile::Read(const std::string& path, CTone& tone, std::vector<double>& samples, std::string* why)
{
    if (!IsPlainFile(path)) {
        if (why)
            *why = AppText("it is not a plain file", "通常のファイルではありません");
        return false;
    }
    // Opening a stream need not set errno, so an old value is cleared first and EIO stands in when
    // none appears.
    errno = 0;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        if (why)
            *why = AppErrorText(errno != 0 ? errno : EIO);
        return false;
    }
    return CToneFile().ReadBody(stream, tone, samples, why);
}

// The samples must cover loopValue2 to loopValue3 inclusive, because ReadBody works out their
// number from these two fields.
bool CToneFile::WriteBody(std::ostream& stream, const CTone& tone, const std::vector<double>& samples) const
{
    // The division of the envelope times drops the remainder: 100 frames are stored as 6 and read
    // back as 96.
    if (!WriteZtHeader(*this, stream) || !WriteLE(stream, 4, static_cast<std::uint32_t>(tone.envelope[0].frame / 16)) ||
        !WriteLE(stream, 4, 0) || !WriteLE(stream, 4, static_cast<std::uint32_t>(tone.envelope[1].frame / 16)) ||
        !WriteLE(stream, 1, LevelByte(tone.envelope[0].level)) ||
        !WriteLE(stream, 1, LevelByte(tone.envelope[1].level)) || !WriteLE(stream, 1, 255) ||
        !WriteZeroBytes(stream, 6) || !WriteLE(stream, 1, static_cast<std::uint32_t>(LoopModeToCode(tone.loopMode))) ||
        !WriteLE(stream, 1, 0) || !WriteZeroBytes(stream, 1) ||
        !WriteLE(stream, 4, static_cast<std::uint32_t>(tone.loopValue2)) ||
        !WriteLE(stream, 4, static_cast<std::uint32_t>(tone.loopStart)) ||
        !WriteLE(stream, 4, static_cast<std::uint32_t>(tone.loopValue3)))
        return false;
    std::string bytes(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A sample of -1.0 becomes -32767, or 0x8001 unsigned, and is stored as 01 80.
        const auto value = static_cast<std::uint16_t>(RoundToInt16(samples[i] * 32767.0));
        bytes[2 * i] = static_cast<char>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(value >> 8);
    }
    return WriteText(stream, bytes);
}

bool CToneFile::Write(const std::string& path, const CTone& tone, const std::vector<double>& samples)
{
    // An existing target must be a file of the folder itself, never a link
    // that would lead the write elsewhere.
    if (PathExists(path) && (!IsPlainFile(path) || !GT::MakeAccessibleToAll(path)))
        return false;
    if (GetTemporaryFolder().empty())
        return false;

    std::ostringstream body(std::ios::binary);
    if (!CToneFile().WriteBody(body, tone, samples))
        return false;
    std::string temporary = GetTemporaryFolder();
    if (temporary.back() != '/')
        temporary += '/';
    temporary += "tone-XXXXXX";
    // mkstemp replaces the X characters in place, so the string then names the real file for the
    // copy and the unlink.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = WriteAllBytes(fd, body.view());
    // The descriptor is closed even after a failed write, and a failed close also prevents the
    // copy, since it can report a late write error.
    const bool closed = ::close(fd) == 0;
    const bool copied = written && closed && GT::CopyFile(temporary, path, true);
    ::unlink(temporary.c_str());
    return copied;
}

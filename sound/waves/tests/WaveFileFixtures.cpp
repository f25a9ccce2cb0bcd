/*
 * Builds the bytes of small RIFF and FORM files for the tests, prepares and runs shell commands,
 * and collects log output. The builders return strings that nest: a chunk body goes into a chunk,
 * and the chunks into a file. One capturing logger is installed on first use and shared by the
 * whole process, and each CFileFixture checks on destruction that it is still the current one.
 */
#include "WaveFileFixtures.h"

#include "sound/formats/Logger.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace SL::Fx {

// The size field counts the 4 bytes of WAVE and the body, but not the 8 bytes before them.
std::string RiffFile(const std::string& body)
{
    return Le().Text("RIFF").U32(static_cast<std::uint32_t>(body.size() + 4)).Text("WAVE").Raw(body);
}

std::string FormFile(const std::string& body, const std::string& formType)
{
    return Be().Text("FORM").U32(static_cast<std::uint32_t>(body.size() + 4)).Text(formType).Raw(body);
}

// Derives block size and byte rate: 2 channels of 16 bits at 44100 give 4 and 176400.
std::string FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    const std::uint32_t block = channels * (bits / 8u);
    return Le().U16(tag).U16(channels).U32(rate).U32(rate * block).U16(block).U16(bits);
}

std::string ExtendedRate(std::uint32_t rate)
{
    // Normalise so that the top bit of the 64-bit significand is set.
    int exponent = 16383 + 31;
    std::uint64_t significand = rate;
    // Zero has no top bit to find, so the loop below would never end.
    if (rate == 0)
        return std::string(10, '\0');
    // 44100 is 0xAC44 and needs 16 shifts, giving significand 0xAC440000 and exponent 16383 + 15.
    while ((significand & 0x80000000u) == 0) {
        significand <<= 1;
        --exponent;
    }
    CBytes bytes(true);
    bytes.U16(static_cast<std::uint32_t>(exponent)).U32(static_cast<std::uint32_t>(significand)).U32(0);
    return bytes;
}

std::string CommBody(std::int16_t channels, std::uint32_t frames, std::int16_t bits, std::uint32_t rate)
{
    return Be()
        .U16(static_cast<std::uint16_t>(channels))
        .U32(frames)
        .U16(static_cast<std::uint16_t>(bits))
        .Raw(ExtendedRate(rate));
}

// SRC is replaced before %s, so an SRC inside path stays as it is. The quotes keep a name with
// spaces one shell word.
std::string Expand(const std::string& pattern, const std::string& source, const std::string& path)
{
    std::string result = pattern;
    for (std::size_t at = result.find("SRC"); at != std::string::npos; at = result.find("SRC"))
        result.replace(at, 3, "'" + source + "'");
    for (std::size_t at = result.find("%s"); at != std::string::npos; at = result.find("%s"))
        result.replace(at, 2, "'" + path + "'");
    return result;
}

// Returns the command's exit code, or -1 if it did not exit normally, for instance when a signal
// ended it.
int Run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

class CCapturingPrinter : public CGeneralStringBuffer::IPrinter
{
public:
    void Print(const std::string& text) override { log += text; }
    std::string log;
};

struct SSharedLogger
{
    CCapturingPrinter* printer;
    const std::ostream* logger;
};

const SSharedLogger& SharedLogger()
{
    // A static local, so the logger is pushed once however often this is called. The current
    // logger's address is taken after the push, for later comparison.
    static const SSharedLogger shared = [] {
        auto printer = boost::make_shared<CCapturingPrinter>();
        PushLogger(printer);
        return SSharedLogger{printer.get(), &CLogger::GetCurrent()};
    }();
    return shared;
}

} // namespace

// Text accumulates across tests; the reference is writable, so a test can clear it first.
std::string& LoggedText()
{
    return SharedLogger().printer->log;
}

CFileFixture::CFileFixture() : folder(ZTE_BINARY_DIR, "wavefiles")
{
    // Installs the logger before the test body runs.
    SharedLogger();
}

CFileFixture::~CFileFixture()
{
    EXPECT_EQ(&CLogger::GetCurrent(), SharedLogger().logger)
        << "a logger the test pushed outlives it: the tests share Fx::LoggedText";
}

} // namespace SL::Fx

/*
 * Lets tests run the player without a sound card. Pull takes the place of the stream callback and
 * runs the source's rendering on the calling thread, while PlayClick turns a kit note into a voice
 * request. Sounds sit in the process-wide CBufferedWaveSamples under a name, so the objects here
 * remove their names again when they die.
 */
#include "audio/tests/PlayerFixture.h"

#include "audio/BufferedWaveSamples.h"
#include "audio/tests/PreviewFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace PlayerTest {

std::int64_t CFakeOutDevice::Pull(int frames, std::vector<std::int16_t>* samples)
{
    // Without a source, or with one that is not 16-bit, the cast gives null and the result is 0.
    auto* typed = dynamic_cast<SL::ITypedInputSampleIterator<SL::INTEGER16>*>(source.get());
    std::int64_t sounding = 0;
    for (int i = 0; typed && i < frames * 2; ++i) {
        const std::int16_t value = typed->Get();
        typed->Next();
        sounding += value != 0;
        if (samples)
            samples->push_back(value);
        // Left and right alternate, so a frame ends at an odd index: Pull(100) reads 200 values
        // and moves the position by 100.
        if (i % 2 == 1)
            position.fetch_add(1);
    }
    return sounding;
}

CCachedSound::CCachedSound(const std::string& name, int frames, double value) : m_name(name)
{
    auto values = std::make_shared<std::vector<double>>(static_cast<std::size_t>(frames), value);
    CBufferedWaveSamples::GetInstance().AddNew()->Assign(
        values->data(), static_cast<std::uint32_t>(values->size()),
        SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, 1, frames, 1), name, values);
}

CCachedSound::~CCachedSound()
{
    CBufferedWaveSamples::GetInstance().Remove(m_name);
}

CWaveFileOnDisk::CWaveFileOnDisk(std::int16_t value, int frames)
{
    std::string pattern = "/tmp/zte-wave-XXXXXX";
    // mkdtemp writes the real folder name into pattern; on failure both paths stay empty and the
    // destructor removes nothing.
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    m_folder = pattern;
    m_path = m_folder + "/hit.wav";
    std::string bytes;
    // Low byte first: 44100, which is 0xAC44, is written as 44 AC.
    const auto put = [&bytes](std::uint32_t number, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(number >> (8 * i) & 0xFF);
    };
    const auto data = static_cast<std::uint32_t>(2 * frames);
    bytes += "RIFF";
    // Counts the bytes after this field: 36 of headers plus the samples, so 100 frames give 236.
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);         // integer samples
    put(1, 2);         // one channel
    put(44100, 4);
    put(2 * 44100, 4); // bytes a second
    put(2, 2);         // bytes a frame
    put(16, 2);
    bytes += "data";
    put(data, 4);
    for (int i = 0; i < frames; ++i)
        put(static_cast<std::uint16_t>(value), 2);
    std::ofstream(m_path, std::ios::binary) << bytes;
}

CWaveFileOnDisk::~CWaveFileOnDisk()
{
    // More than one entry may carry the path, so removal repeats until none is found.
    while (!m_path.empty() && CBufferedWaveSamples::GetInstance().Remove(m_path)) {
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

bool PlayClick(CSynthesizeGenerator* generator, const IPreviewKitNote& kitNote, double gain, int mode)
{
    if (!generator)
        return false;
    const PreviewTest::CFakeKitNote& note = PreviewTest::KitNote(kitNote);
    CSynthesizeGenerator::CVoiceRequest request;
    request.name = note.name;
    request.waveName = "preview-click";
    request.wave = note.wave;
    request.gain = note.level * gain;
    request.pan = note.pan;
    request.level = note.gain;
    CSynthesizeGenerator::CModifier scope(*generator);
    const int result = scope.PlayVoice(request, mode);
    return result == 1 || result == 2;
}

}  // namespace PlayerTest

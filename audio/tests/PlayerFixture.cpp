#include "audio/tests/PlayerFixture.h"

#include "audio/BufferedWaveSamples.h"
#include "audio/tests/PreviewFixture.h"

namespace PlayerTest {

std::int64_t CFakeOutDevice::Pull(int frames, std::vector<std::int16_t>* samples)
{
    auto* typed = dynamic_cast<SL::ITypedInputSampleIterator<SL::INTEGER16>*>(source.get());
    std::int64_t sounding = 0;
    for (int i = 0; typed && i < frames * 2; ++i) {
        const std::int16_t value = typed->Get();
        typed->Next();
        sounding += value != 0;
        if (samples)
            samples->push_back(value);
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

bool PlayClick(CSynthesizeGenerator* generator, const IPreviewKitNote& kitNote, double gain, int mode)
{
    if (!generator)
        return false;
    const PreviewTest::CFakeKitNote& note = PreviewTest::KitNote(kitNote);
    CSynthesizeGenerator::CVoiceRequest request;
    request.name = note.name;
    request.waveName = "preview-click";
    request.gain = note.level * gain;
    request.pan = note.pan;
    request.level = note.gain;
    CSynthesizeGenerator::CModifier scope(*generator);
    const int result = scope.PlayVoice(request, mode);
    return result == 1 || result == 2;
}

}  // namespace PlayerTest

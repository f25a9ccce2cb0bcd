#include "audio/BufferedWaveSamples.h"

#include "sound/formats/SampleIterator.h"
#include "sound/waves/FileSampleBufferFactory.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

// Reads RIFF WAVE or FORM AIFF files of 16-bit samples; their values are kept
// as they are (-32768..32767), frames interleaved. Other sample formats are
// refused rather than converted. Which files are taken and how many frames
// they hold is decided as the tone import's loader decides it. A file that ends before its data chunk does
// keeps the whole frames it holds: the iterator never delivers a sample it
// could not read whole, so HasNext is asked before every Get.
bool CBufferedWaveSample<double>::ReadSamples(const std::string& path, std::vector<double>& storage,
                                              SL::CSampleAttribute& attribute)
{
    const boost::shared_ptr<SL::IInputSampleIterator> samples =
        SL::CFileSampleBufferFactory().CreateInputIterator(path);
    auto* input = dynamic_cast<SL::ITypedInputSampleIterator<SL::INTEGER16>*>(samples.get());
    if (input == nullptr)
        return false;
    // The values come in native byte order, as the attribute says.
    attribute = input->GetSampleAttribute();
    const std::int32_t frames = attribute.GetFrameCount();
    const std::int32_t channels = attribute.GetChannelCount();
    const std::int64_t count = frames > 0 && channels > 0 ? std::int64_t{frames} * channels : 0;
    storage.clear();
    storage.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count && input->HasNext(); ++i) {
        storage.push_back(input->Get());
        input->Next();
    }
    // A read that failed part way keeps the whole frames it got, and says so.
    if (static_cast<std::int64_t>(storage.size()) < count) {
        const std::size_t kept = storage.size() / static_cast<std::size_t>(channels);
        storage.resize(kept * static_cast<std::size_t>(channels));
        attribute.SetFrameCount(static_cast<std::int32_t>(kept));
    }
    return true;
}

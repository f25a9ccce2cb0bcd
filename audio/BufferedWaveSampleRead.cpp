#include "audio/BufferedWaveSamples.h"

#include "sound/formats/Channel.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using CInt16Channel = SL::CChannel<SL::INTEGER16>;

} // namespace

// Reads RIFF WAVE or FORM AIFF files of 16-bit samples; their values are kept
// as they are (-32768..32767), frames interleaved. Other sample formats are
// refused rather than converted.
bool CBufferedWaveSample<double>::ReadSamples(const std::string& path, std::vector<double>& storage,
                                              SL::CSampleAttribute& attribute)
{
    struct Format
    {
        SL::CWaveFileFormat format;
        int byteOrder;
    };
    for (const Format& candidate : {Format{SL::CWaveFileFormat::WINWAVE, 1}, Format{SL::CWaveFileFormat::AIFF, 0}}) {
        SL::CWaveFile file(true);
        file.SetFormats({candidate.format});
        // The file's own sample format: nothing is converted.
        const boost::shared_ptr<SL::IWave> wave = file.Load(path, false, SL::CBitDepth::NONE);
        if (!wave)
            continue;
        const SL::CChannelCollection* channels = wave->GetChannelCollectionObject();
        if (wave->GetBitDepth().GetCode() != SL::INTEGER16 || channels == nullptr || channels->empty())
            return false;
        std::vector<const CInt16Channel*> columns;
        std::size_t frames = std::numeric_limits<std::size_t>::max();
        for (const boost::shared_ptr<SL::IChannel>& channel : *channels) {
            const auto* column = dynamic_cast<const CInt16Channel*>(channel.get());
            if (column == nullptr)
                return false;
            columns.push_back(column);
            frames = std::min(frames, column->GetSize());
        }
        const std::size_t count = frames * columns.size();
        if (count > std::numeric_limits<std::uint32_t>::max())
            return false;
        storage.clear();
        storage.reserve(count);
        for (std::size_t f = 0; f < frames; ++f)
            for (const CInt16Channel* column : columns)
                storage.push_back(column->GetData()[f]);
        attribute = SL::CSampleAttribute(SL::CBitDepth::INTEGER16, wave->GetSampleRate(),
                                         static_cast<std::int32_t>(columns.size()),
                                         static_cast<std::int32_t>(std::min<std::size_t>(frames, 2147483647)),
                                         candidate.byteOrder);
        return true;
    }
    return false;
}

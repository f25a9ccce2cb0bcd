#include "sound/waves/WaveFile.h"

#include "platform/FileSystem.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/Logger.h"
#include "sound/formats/NullChannel.h"
#include "sound/waves/DataSource.h"
#include "sound/waves/FormAiffConverter.h"
#include "sound/waves/RiffWaveConverter.h"
#include "sound/waves/Wave.h"

#include <algorithm>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace SL {

namespace {

void Log(const char* message, const std::string& path)
{
    CLogger::GetCurrent() << message << path << '\n' << std::flush;
}

// A wave that was to hold samples holds them in at least one channel of its
// own sample type: a file without sample data, or with no channels, gives only
// channel objects that cannot hold any.
bool HoldsSamples(const IWave& wave)
{
    const CChannelCollection* collection = wave.GetChannelCollectionObject();
    if (collection == nullptr)
        return false;
    return std::any_of(collection->begin(), collection->end(), [](const boost::shared_ptr<IChannel>& channel) {
        return channel && dynamic_cast<const CNullChannel*>(channel.get()) == nullptr;
    });
}

template <class Dto, class Factory, class SampleChunk, class Converter>
CWaveFile::CReadResult ReadWith(std::istream& stream, bool keepData, const CBitDepth& depth,
                                const CIffChunk::CFourCharacterCode& sampleId, Converter convert)
{
    CWaveFile::CReadResult result;
    {
        Dto probe(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new Factory(true)));
        if (!probe.CanRead(stream))
            return result;
    }
    result.recognised = true;
    Dto dto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new Factory(keepData)));
    if (!dto.Read(stream))
        return result;
    // Without its sample chunk a file has no sound to give: refused before a
    // wave with as many channels as the header names is made for nothing.
    if (keepData && dto.template FindChunkAs<SampleChunk>(sampleId) == nullptr)
        return result;
    std::unique_ptr<IWave> wave = convert(dto, depth);
    // A file that holds no whole frame has no sound to give.
    if (wave && keepData && (!HoldsSamples(*wave) || wave->GetRange().end <= 0))
        wave.reset();
    result.wave.reset(wave.release());
    return result;
}

} // namespace

CWaveFile::CWaveFile(bool keepData)
    : keepData(keepData)
    , formats{CWaveFileFormat::WINWAVE, CWaveFileFormat::AIFF}
{
}

void CWaveFile::SetFormats(const std::vector<CWaveFileFormat>& newFormats)
{
    formats = newFormats;
}

boost::shared_ptr<IWave> CWaveFile::Load(const std::string& path, bool normalise, const CBitDepth& depth)
{
    boost::shared_ptr<std::istream> stream = CFileDataSource(path, false).OpenRead();
    if (!stream) {
        Log("Cannot open the file.: ", path);
        return {};
    }
    try {
        for (const CWaveFileFormat& format : formats) {
            CReadResult result = ReadAs(format, depth, *stream);
            if (!result.recognised)
                continue;
            if (result.wave && normalise && !result.wave->IsValid()) {
                result.wave->Update();
                Log("Invalid parameter has normalized.: ", path);
            }
            return result.wave;
        }
    } catch (const std::bad_alloc&) {
        // A file the reader cannot hold in memory is a file it cannot use.
    } catch (const std::length_error&) {
    }
    return {};
}

CWaveFile::CReadResult CWaveFile::ReadAs(const CWaveFileFormat& format, const CBitDepth& depth, std::istream& stream)
{
    if (format == CWaveFileFormat::WINWAVE)
        return ReadWith<CRiffWaveDto, CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory,
                        CRiffWaveFileChunks::CDataChunk>(stream, keepData, depth, ChunkId::DATA, RiffWaveDtoToWave);
    if (format == CWaveFileFormat::AIFF)
        return ReadWith<CFormAiffDto, CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory,
                        CFormAiffFileChunks::CSoundDataChunk>(stream, keepData, depth, ChunkId::SSND,
                                                              FormAiffDtoToWave);
    return {};
}

bool CWaveFile::Save(const IWave& wave, const std::string& path, const CWaveFileFormat& format, const CBitDepth& depth)
{
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
        return false;
    // Everything is built and written in memory first; only a complete file
    // goes to disk, beside the target, and replaces it. Samples past what a
    // sample chunk or memory can hold fail the save as any other refusal
    // does, at whichever step they fail.
    try {
        std::ostringstream bytes(std::ios::binary);
        if (!WriteAs(wave, bytes, format, depth))
            return false;
        Platform::CAtomicFile file(path);
        if (!file.Open(0666)) {
            Log("Cannot open the file.: ", path);
            return false;
        }
        // Written from the stream's own buffer: a copy of the whole file
        // would need as much memory again.
        const std::string_view written = bytes.view();
        return file.Write(written.data(), written.size()) && file.Commit();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool CWaveFile::WriteAs(const IWave& wave, std::ostream& stream, const CWaveFileFormat& format,
                        const CBitDepth& depth)
{
    std::unique_ptr<IDto> dto;
    if (format == CWaveFileFormat::WINWAVE)
        dto = WaveToRiffWaveDto(wave, depth);
    else if (format == CWaveFileFormat::AIFF)
        dto = WaveToFormAiffDto(wave, depth);
    if (!dto)
        return false;
    return dto->Write(stream);
}

} // namespace SL

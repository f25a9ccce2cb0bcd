#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/waves/WaveFileFormat.h"

#include <boost/shared_ptr.hpp>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace SL {

class IWave;

// Reads a wave file of any supported format into a new wave, and writes waves
// to files.
class CWaveFile
{
public:
    struct CReadResult
    {
        bool recognised = false;
        boost::shared_ptr<IWave> wave;
    };

    // keepData: load the samples into the wave; without it the wave only
    // describes them (channel objects over the right frames, no samples).
    explicit CWaveFile(bool keepData);

    // The formats Load tries, in order, and the only ones Save writes.
    void SetFormats(const std::vector<CWaveFileFormat>& formats);

    // The first format that recognises the file reads it; a file it
    // recognises but cannot read is not offered to the next. With normalise,
    // a wave read with invalid attributes is normalised. The channels hold
    // the requested sample format (the file's own for NONE). None on failure.
    boost::shared_ptr<IWave> Load(const std::string& path, bool normalise, const CBitDepth& depth);

    // Writes the file beside the target and moves it into place only once it
    // is complete: a failed save leaves an existing file as it was. A target
    // depth of NONE means the wave's bit depth.
    bool Save(const IWave& wave, const std::string& path, const CWaveFileFormat& format, const CBitDepth& depth);

    CReadResult ReadAs(const CWaveFileFormat& format, const CBitDepth& depth, std::istream& stream);
    bool WriteAs(const IWave& wave, std::ostream& stream, const CWaveFileFormat& format, const CBitDepth& depth);

private:
    bool keepData;
    std::vector<CWaveFileFormat> formats;
};

} // namespace SL

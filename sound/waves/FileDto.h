#pragma once

#include "sound/waves/FormAiffFileChunks.h"
#include "sound/waves/RiffWaveFileChunks.h"

#include <istream>

namespace SL {

// A whole wave file in memory as its chunk tree.
class IDto : public virtual IStreamable
{
public:
    // Whether the stream holds a file of this kind from its read position on.
    // Leaves the object, the stream's position and its state as they were.
    virtual bool CanRead(std::istream& stream) = 0;
};

namespace Detail {

// Reads only the top-level header and form type into a scratch container of
// the same kind, then puts the stream back.
template <class T>
bool ProbeContainer(std::istream& stream, const boost::shared_ptr<CIffContainerChunk::IChunkFactory>& factory)
{
    const std::ios::iostate state = stream.rdstate();
    const std::streampos position = stream.fail() ? std::streampos(-1) : stream.tellg();

    T scratch(factory);
    CIffContainerChunk::CChildReader reader(stream);
    const bool opened = reader.Open(scratch) && !stream.fail();

    // Clear first: a probe that ran off the end must not leave the position
    // there for the next probe.
    stream.clear();
    if (position != std::streampos(-1))
        stream.seekg(position);
    stream.clear(state);
    return opened;
}

} // namespace Detail

template <class T>
class CIffDto : public T, public IDto
{
public:
    explicit CIffDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory) : T(std::move(factory)) {}

    bool Read(std::istream& stream) override { return T::Read(stream); }
    bool Write(std::ostream& stream) override { return T::Write(stream); }

    bool CanRead(std::istream& stream) override { return Detail::ProbeContainer<T>(stream, this->GetFactory()); }
};

class CRiffWaveDto : public CIffDto<CRiffWaveFileChunks::CRiffWaveChunk>, public CRiffWaveFileChunks
{
public:
    using CIffDto::CIffDto;
};

class CFormAiffDto : public CIffDto<CFormAiffFileChunks::CFormAiffChunk>, public CFormAiffFileChunks
{
public:
    using CIffDto::CIffDto;
};

} // namespace SL

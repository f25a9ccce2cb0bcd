#pragma once

#include "foundation/ml/Smf.h"
#include "foundation/ml/SmfReader.h"
#include "framework/midi/PimMidiMessage.h"

#include <cstdint>

// The Standard MIDI File structures, with tempo in beats per minute on meta events.
class CPimSmf : public ML::CSmf {
public:
    class CMetaEvent : public ML::CSmf::CMetaEvent {
    public:
        using ML::CSmf::CMetaEvent::CMetaEvent;
        CMetaEvent() = default;
        explicit CMetaEvent(const ML::CSmf::CMetaEvent& event) : ML::CSmf::CMetaEvent(event) {}

        // 60000000 / the 3-byte tempo in microseconds per quarter note; 0 for a tempo of 0.
        double GetTempoBpm() const;
        // trunc(60000000 / bpm) as 3 bytes; rates too slow for 3 bytes give the slowest.
        void SetTempoBpm(double bpm);
    };
};

// A push reader of Standard MIDI Files, parsing exactly as the MIDI library's reader
// does; channel and system-exclusive events arrive as framework messages.
class CPimSmfRead : public CPimSmf {
public:
    CPimSmfRead() : m_parser(*this) {}
    CPimSmfRead(const CPimSmfRead&) = delete;
    CPimSmfRead& operator=(const CPimSmfRead&) = delete;
    virtual ~CPimSmfRead() = default;

    // False at the first malformed or missing byte; hooks already called stay called.
    bool Read() { return m_parser.Read(); }

protected:
    virtual void OnHeader(const CHeaderChunk& header) { (void)header; }
    virtual void OnTrack(const CTrackChunk& track) { (void)track; }
    virtual void OnShortMessage(std::int32_t delta, const CPimShortMessage& message) {
        (void)delta;
        (void)message;
    }
    virtual void OnSysEx(std::int32_t delta, const CPimLongMessage& message) {
        (void)delta;
        (void)message;
    }
    virtual void OnMetaEvent(std::int32_t delta, const CMetaEvent& event) {
        (void)delta;
        (void)event;
    }
    // As ML::CSmfReader::ReadBytes: at most `count` bytes from `position`, sized by what
    // the source holds.
    virtual void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) = 0;

private:
    class CParser : public ML::CSmfReader {
    public:
        explicit CParser(CPimSmfRead& owner) : m_owner(owner) {}

    protected:
        void OnHeader(const CHeaderChunk& header) override { m_owner.OnHeader(header); }
        void OnTrack(const CTrackChunk& track) override { m_owner.OnTrack(track); }
        void OnShortMessage(std::int32_t delta, const ML::CShortMessage& message) override;
        void OnSysEx(std::int32_t delta, const ML::CLongMessage& message) override;
        void OnMetaEvent(std::int32_t delta, const ML::CSmf::CMetaEvent& event) override;
        void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) override {
            m_owner.ReadBytes(out, position, count);
        }

    private:
        CPimSmfRead& m_owner;
    };

    CParser m_parser;
};

// Writes a Standard MIDI File block by block through WriteBytes; the track and
// header lengths are written again once known.
class CPimSmfWrite : public CPimSmf {
public:
    virtual ~CPimSmfWrite() = default;

    bool Begin();
    bool Begin(const CHeaderChunk& header);
    bool BeginTrack();
    // Channel messages only, always with their status byte; anything else is skipped.
    bool WriteShortEvent(std::int32_t delta, const CPimShortMessage& message);
    bool WriteSysExEvent(std::int32_t delta, const CPimLongMessage& message);
    bool WriteMetaEvent(std::int32_t delta, const CMetaEvent& event);
    bool EndTrack(std::int32_t delta);
    bool Finish();

    // The variable-length form of the low 28 bits of `value`.
    static ML::ByteVector EncodeVariableLength(std::uint32_t value);

protected:
    // Writes at `position`; returns how many bytes were written.
    virtual std::int32_t WriteBytes(std::uint32_t position, const ML::ByteVector& bytes) = 0;

private:
    void Reset();
    bool WriteBlock(const ML::ByteVector& bytes);

    std::uint16_t m_trackCount = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_trackStart = 0;
    CHeaderChunk m_header;
    CTrackChunk m_track;
};

#pragma once

#include "framework/midi/PimMidiDevice.h"
#include "framework/midi/PimSmf.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class CPimMidiIn;
class CPimProgressBar;

// Plays a file of data-set messages back into the MIDI input that serves the struct,
// as if the device had sent it, and on to that struct's output device.
class CPimDataSmfReader : public CPimSmfRead {
public:
    // Device data files are small; anything larger is not one of ours.
    static constexpr std::uint32_t kMaxFileBytes = 16u << 20;
    // Files above this size show their reading on the root's progress bar, with the
    // file's size as the step count and this localized text.
    static constexpr std::uint32_t kProgressThreshold = 0x3FFF;
    static constexpr int kProgressTextId = 1;

    // False when no input serves a root struct holding `path`, when the stream fails
    // or is too large, or when the file is malformed (data read before the fault stays
    // stored).
    bool Read(std::istream& stream, const std::string& path);
    bool ShowsProgress() const { return m_progress; }

protected:
    void OnSysEx(std::int32_t delta, const CPimLongMessage& message) override;
    void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) override;

private:
    using CPimSmfRead::Read;

    CPimMidiIn* m_input = nullptr;
    CPimMidiOutDevice* m_device = nullptr;
    ML::ByteVector m_bytes;
    bool m_progress = false;
    // The bar begun for this file, null when none shows.
    CPimProgressBar* m_bar = nullptr;
};

// Saves the data of structs as the data-set messages their MIDI output would send,
// spaced in time as a device needs them, in a one-track Standard MIDI File.
class CPimDataSmfWriter : public CPimSmfWrite, public CPimMidiOutDevice {
public:
    // False, writing nothing to the stream, when a path names no struct, a struct's
    // root has no MIDI output, or a message sent is no complete system-exclusive
    // message (a data byte above 0x7F).
    bool Write(std::ostream& stream, const std::vector<std::string>& paths);
    // Records one message sent by a struct while Write runs.
    void Send(const CPimMidiBytes& bytes) override;

    // Ticks at 96 per quarter note and 120 beats per minute to send `count` bytes
    // over a MIDI cable, plus the 20 ms a device needs, plus one.
    static std::int32_t GetDelayTicks(std::size_t count);

protected:
    std::int32_t WriteBytes(std::uint32_t position, const ML::ByteVector& bytes) override;

private:
    bool WriteStructs(const std::vector<std::string>& paths);

    ML::ByteVector m_bytes;
    std::int32_t m_pendingDelta = 0;
    bool m_failed = false;
};

#pragma once

#include "framework/values/PimBuffer.h"
#include "framework/values/PimStruct.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CPimShortMessage;
class CPimLongMessage;
struct CPimMidiChannel;

// What a MIDI input hands received channel and universal messages to.
class IPimMidiStruct {
public:
    virtual bool ReceiveChannelMessage(const CPimShortMessage& message) {
        (void)message;
        return true;
    }
    virtual bool ReceiveUniversalMessage(const CPimLongMessage& message) {
        (void)message;
        return true;
    }

protected:
    ~IPimMidiStruct() = default;
};

// A value of one MIDI channel. It keeps its data itself, not in struct bytes, and
// reads its channel number from its channel block.
class CPimMidiChannelValue : public CPimValue {
public:
    CPimStruct* GetParentStruct() const override { return m_parent; }
    bool Attach(CPimStruct* parent) override;
    virtual bool SetChannelSource(const CPimMidiChannel& channel);
    std::uint8_t GetChannel() const;

protected:
    // Sets the parent and a pooled definition of the given name, type and range.
    bool AttachAs(CPimStruct* parent, std::string name, CPimValueType type, std::int32_t maximum);
    // The MIDI output of the parent MIDI struct, or null.
    IPimMidiOut* GetMidiOut() const;
    void DumpWrapped(CPimTextOut& out, const char* extra = nullptr, int ccId = 0, int data = 0) const;

private:
    CPimStruct* m_parent = nullptr;
    const CPimMidiChannel* m_channel = nullptr;
};

// The 128 notes of a channel: velocity above 0 is on, 0 or below off (minus the
// release velocity). Each note knows whether its state has been sent.
class CPimMidiNoteValue : public CPimMidiChannelValue {
public:
    static constexpr int kNoteCount = 128;
    struct CEntry {
        bool sent = true;
        std::int32_t velocity = 0;
    };

    bool Attach(CPimStruct* parent) override;
    void Dump(CPimTextOut& out) const override;
    std::int32_t GetInteger() const override { return 0; }
    void SetInteger(std::int32_t number) override { (void)number; }
    // Velocities for notes 0 on; notes past the end of a shorter sequence keep their
    // state and numbers past 128 are ignored.
    void SetData(const CPimNumbers& numbers) override;
    CPimNumbers GetData() const override;
    // A note message for every note not yet sent; false without an output.
    bool SendDt1() const override;

    // Stores a received note without touching its sent flag; notes above 127 are
    // ignored.
    void StoreNote(std::int32_t note, std::int32_t velocity);
    const CEntry& GetEntry(int note) const { return m_entries[static_cast<std::size_t>(note)]; }
    const std::vector<std::uint8_t>& GetChangedNotes() const { return m_changed; }

private:
    void MoveToEnd(std::uint8_t note);

    // Sending sets the flags: they belong to what was sent, not to the value's content.
    mutable std::array<CEntry, kNoteCount> m_entries{};
    std::vector<std::uint8_t> m_changed;
};

class CPimMidiCcValue : public CPimMidiChannelValue {
public:
    bool Attach(CPimStruct* parent) override;
    void Dump(CPimTextOut& out) const override;
    std::int32_t GetInteger() const override { return m_data; }
    void SetInteger(std::int32_t number) override { m_data = static_cast<std::uint8_t>(number); }
    bool SendDt1() const override;

    void SetNumber(std::uint8_t number) { m_number = number; }
    std::uint8_t GetNumber() const { return m_number; }

private:
    std::uint8_t m_number = 0;
    std::uint8_t m_data = 0;
};

// Controller j (most significant 7 bits) with controller j + 32 (least significant).
class CPimMidiCc2Value : public CPimMidiChannelValue {
public:
    bool Attach(CPimStruct* parent) override;
    void Dump(CPimTextOut& out) const override;
    std::int32_t GetInteger() const override;
    void SetInteger(std::int32_t number) override;
    bool SendDt1() const override;

    void Bind(CPimMidiCcValue* most, CPimMidiCcValue* least) {
        m_most = most;
        m_least = least;
    }

private:
    CPimMidiCcValue* m_most = nullptr;
    CPimMidiCcValue* m_least = nullptr;
};

// Marked changed whenever its channel receives a message it handles.
class CPimMidiReceivedValue : public CPimMidiChannelValue {
public:
    bool Attach(CPimStruct* parent) override;
    void Dump(CPimTextOut& out) const override;
    std::int32_t GetInteger() const override { return 0; }
    void SetInteger(std::int32_t number) override { (void)number; }
    bool SendDt1() const override { return true; }
};

struct CPimMidiChannel {
    static constexpr int kCcCount = 120;
    static constexpr int kCc2Count = 32;

    std::uint8_t number = 0;
    CPimMidiNoteValue note;
    std::array<CPimMidiCcValue, kCcCount> cc;
    std::array<CPimMidiCc2Value, kCc2Count> cc2;
    CPimMidiReceivedValue received;
};

// Mirrors the sixteen channels of a MIDI connection as values, so that views show
// and change notes and controllers as they do device data.
class CPimMidiStruct : public CPimRootStruct, public IPimMidiStruct {
public:
    static constexpr int kChannelCount = 16;

    CPimMidiStruct();
    ~CPimMidiStruct() override;

    bool Attach(CPimStruct* parent) override;
    void Dump(CPimTextOut& out) const override;
    int GetKind() const override { return kMidi; }
    const CPimStructList* GetChildStructs() const override { return nullptr; }
    CPimStructList* GetChildStructs() override { return nullptr; }
    bool StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) override;
    bool FindValue(std::string_view path, CPimValue*& value) override;
    bool FindStruct(std::string_view path, CPimStruct*& found) override;
    bool SendDt1() const override { return false; }
    std::unique_ptr<CPimStruct> Clone() const override;
    bool StoreReceivedData(const CPimBytes& addressBytes, const CPimBytes& data) override;

    bool ReceiveChannelMessage(const CPimShortMessage& message) override;

    CPimMidiChannel& GetChannel(int channel) { return (*m_channels)[static_cast<std::size_t>(channel)]; }

private:
    std::unique_ptr<std::array<CPimMidiChannel, kChannelCount>> m_channels;
};

// Builds the MIDI structs of the script into `output`: read, attach, unknown tags
// reported. False with a line on the error output.
bool PimCreateMidiStructs(const CPimElementDefinitions& elements, CPimStructList& output, CPimTextOut* errors);
// "Midi NAME unknown tags. : " and each tag left over.
void PimReportUnknownMidiTags(CPimTextOut* out, const std::string& name, const CPimTags& tags);

/*
 * Keeps the state of the MIDI channels as values of a struct: notes, single controllers,
 * controller pairs of fourteen bits and a received value. Attach comes first, since it gives the
 * values their channel, name and limits and binds the pairs; it needs a CPimBufferManager
 * instance, whose pool takes the definitions. Incoming messages enter through
 * ReceiveChannelMessage, which stores them and passes the values touched to the manager's Refresh.
 * Going out, SendDt1 of a value turns its stored state into short messages on the output of the
 * parent struct.
 */
#include "framework/midi/PimMidiStruct.h"

#include "framework/values/PimBufferManager.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/midi/PimMidiMessage.h"
#include "framework/values/PimMidiOut.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// ---- CPimMidiChannelValue ----

bool CPimMidiChannelValue::Attach(CPimStruct* parent) {
    m_parent = parent;
    return true;
}

// Keeps a pointer to the channel rather than a copy of its number, so the number may be set later,
// as CPimMidiStruct::Attach does. The channel must outlive the value.
bool CPimMidiChannelValue::SetChannelSource(const CPimMidiChannel& channel) {
    m_channel = &channel;
    return true;
}

std::uint8_t CPimMidiChannelValue::GetChannel() const { return m_channel ? m_channel->number : 0; }

// The parent is set even when this fails for want of a buffer manager; the value then gets no
// definition here.
bool CPimMidiChannelValue::AttachAs(CPimStruct* parent, std::string name, CPimValueType type, std::int32_t maximum) {
    m_parent = parent;
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    if (!manager) {
        return false;
    }
    auto definition = std::make_unique<CPimValueDefinition>();
    definition->SetName(std::move(name));
    definition->SetType(type);
    // Data values reach down to -127 because the note value stores a note-off as a negative
    // velocity.
    definition->SetLimits(type == CPimValueType::Data ? -127 : 0, maximum);
    definition->SetDefault(0);
    SetDefinition(manager->PoolValueDefinition(std::move(definition)));
    return true;
}

// The cast yields null both for a value without a parent and for a parent that is not a root
// struct, so callers need only one check.
IPimMidiOut* CPimMidiChannelValue::GetMidiOut() const {
    const auto* root = dynamic_cast<const IPimRootStruct*>(m_parent);
    return root ? root->GetMidiOut() : nullptr;
}

void CPimMidiChannelValue::DumpWrapped(CPimTextOut& out, const char* extra, int ccId, int data) const {
    out.Write("<value>\n");
    out.Indent(4);
    CPimValue::Dump(out);
    if (extra) {
        out.WriteFormat("<ccId>%d<ccId>\n", ccId);
        out.WriteFormat("<data>%d<data>\n", data);
    }
    out.Indent(-4);
    out.Write("</value>\n");
}

// ---- CPimMidiNoteValue ----

bool CPimMidiNoteValue::Attach(CPimStruct* parent) { return AttachAs(parent, "note", CPimValueType::Data, 127); }

void CPimMidiNoteValue::Dump(CPimTextOut& out) const { DumpWrapped(out); }

// Keeps each note at most once, ordered by its latest change: with 60, 64 in the list, a change of
// 60 gives 64, 60.
void CPimMidiNoteValue::MoveToEnd(std::uint8_t note) {
    std::erase(m_changed, note);
    m_changed.push_back(note);
}

// The position in the list is the note number. A number that differs from the stored velocity
// marks the note for the next SendDt1. Surplus numbers are ignored, and a short list leaves the
// remaining notes as they are.
void CPimMidiNoteValue::SetData(const CPimNumbers& numbers) {
    const std::size_t count = std::min(numbers.size(), m_entries.size());
    for (std::size_t n = 0; n < count; ++n) {
        CEntry& entry = m_entries[n];
        if (numbers[n] == entry.velocity) {
            entry.sent = true;
        } else {
            MoveToEnd(static_cast<std::uint8_t>(n));
            entry.sent = false;
            entry.velocity = numbers[n];
        }
    }
}

CPimNumbers CPimMidiNoteValue::GetData() const {
    CPimNumbers velocities;
    velocities.reserve(m_entries.size());
    for (const CEntry& entry : m_entries) {
        velocities.push_back(entry.velocity);
    }
    return velocities;
}

// Goes by note number, not by the order in m_changed. Marking each note as it is sent means that a
// second call with no change in between sends nothing and still returns true; false means there is
// no output.
bool CPimMidiNoteValue::SendDt1() const {
    IPimMidiOut* out = GetMidiOut();
    if (!out) {
        return false;
    }
    for (std::size_t n = 0; n < m_entries.size(); ++n) {
        CEntry& entry = m_entries[n];
        if (entry.sent) {
            continue;
        }
        // The sign selects the message: on channel 0, velocity 100 for note 60 goes out as 90 3C
        // 64, and -64 as 80 3C 40. Zero counts as a note-off too. The magnitude is taken in 64
        // bits because the smallest 32-bit number has no positive counterpart.
        const std::uint8_t kind = entry.velocity > 0 ? 0x90 : 0x80;
        // The magnitude of a velocity is a data byte on the wire.
        const auto magnitude = static_cast<std::uint8_t>(std::min<std::uint32_t>(
            static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(entry.velocity))), 0x7F));
        out->SendShortMessage(CPimShortMessage(kind, GetChannel(), static_cast<std::uint8_t>(n), magnitude));
        entry.sent = true;
    }
    return true;
}

// Used for received notes. It leaves the sent mark alone, so storing a note does not by itself
// queue it to be sent back.
void CPimMidiNoteValue::StoreNote(std::int32_t note, std::int32_t velocity) {
    if (note < 0 || note >= kNoteCount) {
        return;
    }
    m_entries[static_cast<std::size_t>(note)].velocity = velocity;
    MoveToEnd(static_cast<std::uint8_t>(note));
}

// ---- CPimMidiCcValue, CPimMidiCc2Value, CPimMidiReceivedValue ----

bool CPimMidiCcValue::Attach(CPimStruct* parent) {
    char name[16];
    // The bracketed number is part of the name that FindValue compares, so controller 7 is found
    // only as cc[7].
    std::snprintf(name, sizeof name, "cc[%d]", m_number);
    return AttachAs(parent, name, CPimValueType::Int1x7, 127);
}

void CPimMidiCcValue::Dump(CPimTextOut& out) const { DumpWrapped(out, "cc", m_number, m_data); }

bool CPimMidiCcValue::SendDt1() const {
    IPimMidiOut* out = GetMidiOut();
    if (!out) {
        return false;
    }
    // There is no sent mark as for notes, so each call sends. Controller 7 at 100 on channel 2
    // goes out as B2 07 64.
    out->SendShortMessage(CPimShortMessage(0xB0, GetChannel(), m_number, m_data));
    return true;
}

bool CPimMidiCc2Value::Attach(CPimStruct* parent) {
    char name[16];
    // A pair is named after its high controller, so Bind has to come before Attach; an unbound
    // pair would be called cc2[0].
    std::snprintf(name, sizeof name, "cc2[%d]", m_most ? m_most->GetNumber() : 0);
    return AttachAs(parent, name, CPimValueType::Int2x7, 16383);
}

void CPimMidiCc2Value::Dump(CPimTextOut& out) const { DumpWrapped(out); }

// The pair stores no number of its own here but computes it from its two controllers: 100 and 5
// give 100 * 128 + 5 = 12805.
std::int32_t CPimMidiCc2Value::GetInteger() const {
    return m_most && m_least ? m_most->GetInteger() * 128 + m_least->GetInteger() : 0;
}

// Reverses GetInteger: 12805 splits into 100 and 5. Bits above the fourteenth are dropped, and an
// unbound pair ignores the call.
void CPimMidiCc2Value::SetInteger(std::int32_t number) {
    if (m_most && m_least) {
        m_most->SetInteger((number >> 7) & 0x7F);
        m_least->SetInteger(number & 0x7F);
    }
}

// The high half goes first because a receiver may clear the low half when a high half arrives, as
// ReceiveChannelMessage does. If the high half cannot be sent, the low half is not tried.
bool CPimMidiCc2Value::SendDt1() const { return m_most && m_least && m_most->SendDt1() && m_least->SendDt1(); }

bool CPimMidiReceivedValue::Attach(CPimStruct* parent) {
    return AttachAs(parent, "received", CPimValueType::Int1x7, 1);
}

void CPimMidiReceivedValue::Dump(CPimTextOut& out) const { DumpWrapped(out); }

// ---- CPimMidiStruct ----

CPimMidiStruct::CPimMidiStruct() : m_channels(std::make_unique<std::array<CPimMidiChannel, kChannelCount>>()) {}

CPimMidiStruct::~CPimMidiStruct() = default;

// Stops at the first value that fails, leaving the earlier ones attached. It can be run again on
// the same struct, which Clone relies on to point copied values at the copy's own channels.
bool CPimMidiStruct::Attach(CPimStruct* parent) {
    (void)parent;
    for (int k = 0; k < kChannelCount; ++k) {
        CPimMidiChannel& channel = GetChannel(k);
        channel.note.SetChannelSource(channel);
        if (!channel.note.Attach(this)) {
            return false;
        }
        for (int i = 0; i < CPimMidiChannel::kCcCount; ++i) {
            CPimMidiCcValue& cc = channel.cc[static_cast<std::size_t>(i)];
            cc.SetChannelSource(channel);
            // The number must be known before Attach builds the name from it. The pairs follow in
            // a later loop because their names use these numbers in turn.
            cc.SetNumber(static_cast<std::uint8_t>(i));
            if (!cc.Attach(this)) {
                return false;
            }
        }
        for (int j = 0; j < CPimMidiChannel::kCc2Count; ++j) {
            CPimMidiCc2Value& cc2 = channel.cc2[static_cast<std::size_t>(j)];
            cc2.SetChannelSource(channel);
            // MIDI places the low seven bits of controller j at j + 32, so cc2[7] joins cc[7] and
            // cc[39].
            cc2.Bind(&channel.cc[static_cast<std::size_t>(j)], &channel.cc[static_cast<std::size_t>(j + 32)]);
            if (!cc2.Attach(this)) {
                return false;
            }
        }
        channel.received.SetChannelSource(channel);
        if (!channel.received.Attach(this)) {
            return false;
        }
        channel.number = static_cast<std::uint8_t>(k);
    }
    return true;
}

void CPimMidiStruct::Dump(CPimTextOut& out) const {
    out.Write("<midiStruct>\n");
    out.Indent(4);
    out.WriteFormat("<name>%s</name>\n", GetName().c_str());
    for (const CPimMidiChannel& channel : *m_channels) {
        out.Write("<value>\n");
        out.Indent(4);
        channel.note.Dump(out);
        for (const CPimMidiCcValue& cc : channel.cc) {
            cc.Dump(out);
        }
        for (const CPimMidiCc2Value& cc2 : channel.cc2) {
            cc2.Dump(out);
        }
        out.Indent(-4);
        out.Write("</value>\n");
    }
    out.Indent(-4);
    out.Write("</midiStruct>\n");
}

// Data sent to an address is refused and the list left unchanged; this struct takes its received
// state from channel messages.
bool CPimMidiStruct::StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) {
    (void)range;
    (void)bytes;
    (void)touched;
    return false;
}

bool CPimMidiStruct::StoreReceivedData(const CPimBytes& addressBytes, const CPimBytes& data) {
    (void)addressBytes;
    (void)data;
    return false;
}

namespace {

// "ch[N]" as a scanf "%d" reads it: blanks, a sign, decimal digits. What follows the
// number is not looked at.
bool ReadChannelComponent(std::string_view text, std::int64_t& channel) {
    if (text.substr(0, 3) != "ch[") {
        return false;
    }
    std::size_t at = 3;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digits = at;
    std::int64_t number = 0;
    // Stopping once the number reaches 1000 keeps a long run of digits from overflowing: 99999
    // ends as 9999, still far above a MIDI channel number.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && number < 1000) {
        number = number * 10 + (text[at] - '0');
        ++at;
    }
    // Without a digit the text is no channel, so "ch[]" and "ch[-]" fail instead of meaning
    // channel 0.
    if (at == digits) {
        return false;
    }
    channel = negative ? -number : number;
    return true;
}

} // namespace

// Expects the struct's name, then a channel and a value name, as in "ch[2].cc[7]". The result is
// written only on a match, so on failure the caller's pointer keeps what it held.
bool CPimMidiStruct::FindValue(std::string_view path, CPimValue*& value) {
    std::string_view rest;
    if (!PimMatchNamePrefix(path, GetName(), rest) || rest.empty()) {
        return false;
    }
    std::int64_t number = 0;
    if (!ReadChannelComponent(rest, number) || number < 0 || number >= kChannelCount) {
        return false;
    }
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string_view name = rest.substr(dot + 1);
    // Cuts the name at the next dot and ignores what follows, so "ch[2].cc[7].x" still finds
    // cc[7].
    name = name.substr(0, name.find('.'));
    CPimMidiChannel& channel = GetChannel(static_cast<int>(number));
    const auto match = [&](CPimValue& candidate) {
        if (candidate.GetName() != name) {
            return false;
        }
        value = &candidate;
        return true;
    };
    if (match(channel.note)) {
        return true;
    }
    for (CPimMidiCcValue& cc : channel.cc) {
        if (match(cc)) {
            return true;
        }
    }
    for (CPimMidiCc2Value& cc2 : channel.cc2) {
        if (match(cc2)) {
            return true;
        }
    }
    return match(channel.received);
}

// Channels are not structs, so the struct's own complete name is the one path that matches.
bool CPimMidiStruct::FindStruct(std::string_view path, CPimStruct*& found) {
    if (path != GetName()) {
        return false;
    }
    found = this;
    return true;
}

std::unique_ptr<CPimStruct> CPimMidiStruct::Clone() const {
    auto copy = std::make_unique<CPimMidiStruct>();
    copy->SetDefinition(&GetDefinition());
    copy->SetMidiOut(GetMidiOut());
    copy->SetModified(IsModified());
    *copy->m_channels = *m_channels;
    // The copied values still point to this struct's blocks until attached again.
    copy->Attach(nullptr);
    return copy;
}

// Takes status bytes 0x80 to 0xEF and refuses others. A kind that stores nothing here, such as a
// program change, still touches the received value. Without a buffer manager the data is stored
// but nothing is refreshed, and the result is true.
bool CPimMidiStruct::ReceiveChannelMessage(const CPimShortMessage& message) {
    const std::uint8_t status = message.GetStatus();
    if (status < 0x80 || status >= 0xF0) {
        return false;
    }
    const std::uint8_t kind = status & 0xF0;
    CPimMidiChannel& channel = GetChannel(status & 0x0F);
    const std::uint8_t data1 = message.GetData1();
    const std::uint8_t data2 = message.GetData2();
    CPimValueList touched;
    switch (kind) {
    case 0x80:
    case 0x90:
        // A note number is a data byte; anything above 127 names no note.
        if (data1 < CPimMidiNoteValue::kNoteCount) {
            // A note-off keeps its release velocity as a negative number: 80 3C 40 stores -64 for
            // note 60, while 90 3C 00 stores 0. SendDt1 turns both back into note-offs.
            channel.note.StoreNote(data1, kind == 0x80 ? -std::int32_t{data2} : std::int32_t{data2});
            touched.push_back(&channel.note);
        }
        break;
    case 0xB0:
        if (data1 < CPimMidiChannel::kCcCount) {
            channel.cc[data1].SetInteger(data2);
            touched.push_back(&channel.cc[data1]);
            // A new high half makes the old low half stale. With cc[7] at 100 and cc[39] at 5,
            // receiving 101 for controller 7 gives cc2[7] = 101 * 128 = 12928, not 12933.
            if (data1 < 32) {
                channel.cc[data1 + 32u].SetInteger(0);
                touched.push_back(&channel.cc[data1 + 32u]);
            }
            // Controllers below 64 are halves of a pair, and the remainder finds it from either
            // half: 7 and 39 both lead to cc2[7].
            if (data1 < 64) {
                touched.push_back(&channel.cc2[data1 % 32u]);
            }
        }
        break;
    default:
        break;
    }
    touched.push_back(&channel.received);
    if (CPimBufferManager* manager = CPimBufferManager::GetInstance()) {
        return manager->Refresh(touched);
    }
    return true;
}

// Stops at the first bad declaration. The struct being built is already in the output by then and
// stays there with the earlier ones, so on false the list may hold an incomplete struct.
bool PimCreateMidiStructs(const CPimElementDefinitions& elements, CPimStructList& output, CPimTextOut* errors) {
    for (const CPimElementDefinition& element : elements) {
        auto& midi = output.emplace_back(std::make_unique<CPimMidiStruct>());
        // Works on a copy so that the declaration keeps its tags. Those still in the copy after
        // reading count as unknown and make the creation fail.
        CPimTags tags = element.tags;
        if (!PimReadStructDefinition(*midi, tags, 0, 0)) {
            PimWriteErrorTo(errors, "Unable to convert MIDI struct definition %s to MIDI struct.\n", element.type.c_str());
            return false;
        }
        if (!midi->Attach(nullptr)) {
            PimWriteErrorTo(errors, "Unable to create MIDI struct %s.\n", midi->GetName().c_str());
            return false;
        }
        if (!tags.empty()) {
            PimReportUnknownMidiTags(errors, midi->GetName(), tags);
            return false;
        }
    }
    return true;
}

// Only reports, and does nothing without an output; the caller decides that leftover tags are an
// error.
void PimReportUnknownMidiTags(CPimTextOut* out, const std::string& name, const CPimTags& tags) {
    if (!out) {
        return;
    }
    out->WriteFormat("Midi %s unknown tags. : ", name.c_str());
    for (const CPimTag& tag : tags) {
        out->WriteFormat("%s, ", tag.name.c_str());
    }
    out->Write("\n");
}

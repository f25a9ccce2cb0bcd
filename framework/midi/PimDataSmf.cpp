/*
 * Plays data files into the program and records structs into them. The reader finds the input
 * serving a path, loads the whole stream into memory and hands each system-exclusive message
 * parsed from it to that input and the output device. The writer puts itself in place of an
 * output's device while a struct sends its data, so the messages land in a memory buffer. That
 * buffer reaches the stream only after the whole file has been built.
 */
#include "framework/midi/PimDataSmf.h"

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimManagers.h"
#include "framework/midi/PimMidi.h"
#include "framework/values/PimStruct.h"
#include "framework/core/PimWaitCursor.h"

#include "foundation/gt/LanguageStringTable.h"

// ---- CPimDataSmfReader ----

bool CPimDataSmfReader::Read(std::istream& stream, const std::string& path) {
    const CPimWaitCursor wait;
    m_input = nullptr;
    m_device = nullptr;
    m_bytes.clear();
    m_progress = false;
    CPimMidiManager* manager = CPimMidiManager::GetInstance();
    if (!manager) {
        return false;
    }
    // The first input with a root holding the path wins. The inner break leaves just the root
    // loop, so m_input is tested again to end the outer one.
    for (const auto& input : manager->GetInputs()) {
        for (IPimRootStruct* root : input->GetRootStructs()) {
            auto* structure = dynamic_cast<CPimStruct*>(root);
            CPimStruct* found = nullptr;
            if (structure && structure->FindStruct(path, found)) {
                m_input = input.get();
                const auto* output = dynamic_cast<const CPimMidiOut*>(root->GetMidiOut());
                m_device = output ? output->GetOutputDevice() : nullptr;
                break;
            }
        }
        if (m_input) {
            break;
        }
    }
    if (!m_input) {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    // Tested before the buffer is sized, so a failed tellg, which gives -1, or an oversized stream
    // leads to no allocation.
    if (!stream || size < 0 || size > std::streamoff{kMaxFileBytes}) {
        return false;
    }
    m_bytes.resize(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(m_bytes.data()), size);
    if (!stream) {
        return false;
    }
    // The threshold is 16383, so a file of 16383 bytes shows no bar and one of 16384 does.
    m_progress = size > std::streamoff{kProgressThreshold};
    bool result = false;
    {
        // Ends the bar however reading ends.
        struct CBarScope {
            CPimProgressBar*& bar;
            ~CBarScope() {
                if (bar) {
                    bar->End();
                    bar = nullptr;
                }
            }
        } barScope{m_bar};
        // The scope object holds a reference to m_bar, so its destructor sees the value assigned
        // here.
        m_bar = m_progress ? PimGetFramework().GetProgressBar() : nullptr;
        if (m_bar) {
            m_bar->Begin(static_cast<std::int32_t>(size), PimGetLocalizedStrings().GetString(kProgressTextId), false);
        }
        result = Read();
    }
    // Done after a failed parse too, because messages before the fault are already stored.
    if (IPimBufferManager* buffers = CPimBufferManager::GetInstance()) {
        buffers->UpdateViews();
        buffers->ClearChanged();
    }
    return result;
}

void CPimDataSmfReader::OnSysEx(std::int32_t delta, const CPimLongMessage& message) {
    (void)delta;
    m_input->Receive(message.GetBytes());
    if (m_device) {
        m_device->Send(message.GetBytes());
    }
}

void CPimDataSmfReader::ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) {
    if (m_bar) {
        m_bar->SetPos(static_cast<std::int32_t>(position));
    }
    ML::CopySourceBytes(m_bytes, out, position, count);
}

// ---- CPimDataSmfWriter ----

std::int32_t CPimDataSmfWriter::GetDelayTicks(std::size_t count) {
    // 192 ticks pass per second and the cable carries 3125 bytes in that time; 12000 / 3125 is the
    // 20 ms. For 14 bytes, 14688 / 3125 is cut to 4, and the added one gives 5.
    return static_cast<std::int32_t>((count * 192 + 12000) / 3125 + 1);
}

bool CPimDataSmfWriter::Write(std::ostream& stream, const std::vector<std::string>& paths) {
    const CPimWaitCursor wait;
    m_bytes.clear();
    m_pendingDelta = 0;
    m_failed = false;
    // Send returns nothing, so its failures show in m_failed, which can be tested only once
    // WriteStructs has run.
    if (!Begin() || !BeginTrack() || !WriteStructs(paths) || m_failed || !EndTrack(m_pendingDelta) || !Finish()) {
        return false;
    }
    stream.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
    return stream.good();
}

bool CPimDataSmfWriter::WriteStructs(const std::vector<std::string>& paths) {
    CPimBufferManager* buffers = CPimBufferManager::GetInstance();
    if (!buffers) {
        return false;
    }
    for (const std::string& path : paths) {
        CPimStruct* structure = nullptr;
        if (!buffers->FindStruct(path, structure)) {
            return false;
        }
        auto* root = dynamic_cast<IPimRootStruct*>(&structure->GetRoot());
        auto* output = root ? dynamic_cast<CPimMidiOut*>(root->GetMidiOut()) : nullptr;
        if (!output) {
            return false;
        }
        // The real device is put back after each struct, so later messages do not go to this
        // writer.
        CPimMidiOutDevice* previous = output->GetOutputDevice();
        output->SetOutputDevice(this);
        structure->SendDt1();
        output->SetOutputDevice(previous);
    }
    return true;
}

void CPimDataSmfWriter::Send(const CPimMidiBytes& bytes) {
    CPimLongMessage message;
    // A message the file cannot hold fails the whole write rather than vanishing.
    if (!message.SetBytes(bytes) || !WriteSysExEvent(m_pendingDelta, message)) {
        m_failed = true;
        return;
    }
    // A delta time stands before its event, so this message's delay is kept for the next event or
    // the track end; the first event gets 0.
    m_pendingDelta = GetDelayTicks(bytes.size());
}

std::int32_t CPimDataSmfWriter::WriteBytes(std::uint32_t position, const ML::ByteVector& bytes) {
    // Writing inside the existing bytes overwrites them; writing past the end grows the buffer and
    // fills a gap with zeros.
    const std::size_t end = std::size_t{position} + bytes.size();
    if (m_bytes.size() < end) {
        m_bytes.resize(end, 0);
    }
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + position);
    return static_cast<std::int32_t>(bytes.size());
}

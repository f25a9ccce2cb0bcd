// Cost of the progress bar while a large data file is read: the reader moves the
// bar once per byte it takes, and the real dialog (offscreen Qt) pumps events and
// paints only when the shown thousandth changes. The baseline reads the same 1 MiB
// file with no bar installed, so "x_no_bar" is what showing progress adds (goal: at
// most 1.5).
#include "QtBenchMain.h"

#include "framework/core/PimFramework.h"
#include "framework/midi/PimDataSmf.h"
#include "framework/midi/PimMidi.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/ProgressBar.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The path "wq.common" that the writer and the reader are given follows this nesting: struct wq of
// type song holds struct common of type part. A renamed struct needs the same change in both
// calls.
const char* const kScript = R"(
<structType><type>part</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>level</name><range>0,127</range><default>100</default></value>
  <value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
</structType>
<structType><type>song</type><name>$name</name><address>$address</address>
  <struct><type>part</type><name>common</name><address>00 00</address></struct>
</structType>
<struct><type>song</type><name>wq</name><address>10 00 00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
<midiOut><type>port</type><name>out</name><modelID>00 6B</modelID><rootStructRef>wq</rootStructRef><midiStructRef>keys</midiStructRef></midiOut>
<midiIn><type>port</type><name>in</name><modelID>00 6B</modelID><rootStructRef>wq</rootStructRef><midiStructRef>keys</midiStructRef></midiIn>
)";

// Needs four bytes from `at` on. Each goes through unsigned char first: where char is signed, a
// byte of 0x80 or more would otherwise spread ones over the higher bits.
std::uint32_t ReadBig(const std::string& bytes, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

void WriteBig(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

// Reads a variable-length quantity at `at`; false past the end.
bool ReadQuantity(const std::string& bytes, std::size_t& at, std::uint32_t& value) {
    value = 0;
    // At most four bytes, so a value has up to 28 bits; a fourth byte with its top bit still set
    // also gives false. `at` stays advanced even then.
    for (int i = 0; i < 4 && at < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        // Seven bits a byte, high group first: 0x81 0x48 gives 1, then 1 * 128 + 72 = 200.
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

// The written file's system-exclusive events (each with its delta) repeated until
// the file holds about `size` bytes, so that the reader walks, and steps the bar
// through, all of it.
std::string Enlarge(const std::string& file, std::size_t size) {
    const std::size_t track = file.find("MTrk");
    if (track == std::string::npos) {
        return {};
    }
    // Skips the four letters of the tag and the four-byte length after it.
    const std::size_t start = track + 8;
    const std::size_t end = std::min<std::size_t>(file.size(), start + ReadBig(file, track + 4));
    std::string events;
    for (std::size_t at = start; at < end;) {
        // Marks the place before the delta, so that the copied slice carries its own timing.
        const std::size_t event = at;
        std::uint32_t delta = 0, length = 0;
        if (!ReadQuantity(file, at, delta) || at >= end) {
            return {};
        }
        const auto status = static_cast<unsigned char>(file[at++]);
        if (status == 0xFF) {
            break;  // the end of the track (or another meta event): the data is over
        }
        // After 0xF0 comes a length, then that many bytes. Another kind of event, or one running
        // past the track, rejects the file as a whole.
        if (status != 0xF0 || !ReadQuantity(file, at, length) || at + length > end) {
            return {};
        }
        at += length;
        events += file.substr(event, at - event);
    }
    if (events.empty()) {
        return {};
    }
    // The explicit length is needed: the literal begins with a zero byte, at which a plain C
    // string would end.
    const std::string endOfTrack("\x00\xFF\x2F\x00", 4);
    std::string result = file.substr(0, start);
    // Appends whole copies only, so no event is cut. With a 22-byte start, 100 bytes of events and
    // a size of 1000, nine copies give 922; a tenth would pass the limit, and the result is 926
    // bytes.
    while (result.size() + events.size() + endOfTrack.size() < size) {
        result += events;
    }
    result += endOfTrack;
    // The copied header still holds the small track's length; the new one counts everything after
    // that field, the end mark included.
    WriteBig(result, track + 4, static_cast<std::uint32_t>(result.size() - start));
    return result;
}

// The stream's copy of the file is made before the clock starts, so only the read is timed. A
// failed read gives -1, which no real time can be.
double ReadSeconds(const std::string& file) {
    std::istringstream stream(file);
    CPimDataSmfReader reader;
    const auto start = std::chrono::steady_clock::now();
    const bool read = reader.Read(stream, "wq.common");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return read ? seconds : -1.0;
}

void BM_ReadOneMebibyteUnderTheBar(benchmark::State& state) {
    CPimFramework& root = PimGetFramework();
    root.GetScriptDefinitions() = {};
    root.SetViewManager(std::make_unique<CPimViewManager>());
    root.SetMidiManager(std::make_unique<CPimMidiManager>());
    std::istringstream script(kScript);
    if (!root.ReadScript(script) || !root.CreateManagers()) {
        state.SkipWithError("the script does not build");
        return;
    }
    std::ostringstream written;
    CPimDataSmfWriter writer;
    // A failed write and a failed enlargement both end as an empty string, so one check covers
    // them.
    const std::string file = writer.Write(written, {"wq.common"}) ? Enlarge(written.str(), 1u << 20) : std::string();
    if (file.empty()) {
        state.SkipWithError("no data file");
        return;
    }
    PimRegisterProgressDialog();
    double withBar = 0, without = 0;
    for (auto _ : state) {
        // Takes out the bar the previous iteration left; otherwise the baseline would be read
        // under it.
        root.SetProgressBar(nullptr);
        const double plain = ReadSeconds(file);
        // Installed between the two timed reads, so making the bar counts in neither.
        root.SetProgressBar(new CProgressBar(kProgressDialogId, kProgressTextId, kProgressControlId));
        const double shown = ReadSeconds(file);
        if (plain < 0 || shown < 0) {
            state.SkipWithError("the file does not read");
            break;
        }
        without += plain;
        withBar += shown;
    }
    root.SetProgressBar(nullptr);
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["ms_bar"] = withBar / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["ms_no_bar"] = without / static_cast<double>(state.iterations()) * 1000.0;
    // Total over total: 0.3 s with the bar against 0.2 s without gives 1.5.
    state.counters["x_no_bar"] = without > 0 ? withBar / without : 0.0;
    root.DestroyManagers();
    root.SetViewManager(nullptr);
    root.SetMidiManager(nullptr);
}

// The time the library reports spans both reads of an iteration; the counters are what tells them
// apart.
BENCHMARK(BM_ReadOneMebibyteUnderTheBar)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }

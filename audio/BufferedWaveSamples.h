#pragma once

#include "sound/formats/SampleAttribute.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

template <typename T> class CBufferedWaveSample;

// One cached drum sound: interleaved samples as doubles with the sound's
// attribute. The values are kept as given: the wave data file's sounds arrive
// scaled to -1..1, sounds read from wave files keep their 16-bit values.
template <>
class CBufferedWaveSample<double> {
public:
    CBufferedWaveSample() = default;
    CBufferedWaveSample(const CBufferedWaveSample&) = delete;
    CBufferedWaveSample& operator=(const CBufferedWaveSample&) = delete;
    virtual ~CBufferedWaveSample() = default;

    // Refers to samples another owner keeps; they are not copied. `owner`, when
    // given, keeps them alive for as long as this sample exists, so that a voice
    // still playing a removed sample never reads freed memory.
    void Assign(const double* data, std::uint32_t count, const SL::CSampleAttribute& attribute,
                std::string_view name, std::shared_ptr<const void> owner = {});
    // Reads a wave file of 16-bit samples into the sample's own storage and
    // names the sample after the path.
    bool Load(const std::string& path);

    const std::string& GetName() const { return m_name; }
    const double* GetData() const { return m_data; }
    std::uint32_t GetSampleCount() const { return m_count; }
    const SL::CSampleAttribute& GetAttribute() const { return m_attribute; }
    int GetFrameCount() const { return m_attribute.GetFrameCount(); }

private:
    friend class CBufferedWaveSamples;

    bool ReadSamples(const std::string& path, std::vector<double>& storage, SL::CSampleAttribute& attribute);

    std::string m_name;
    const double* m_data = nullptr;
    std::uint32_t m_count = 0;
    SL::CSampleAttribute m_attribute;
    std::vector<double> m_storage;
    std::shared_ptr<const void> m_owner;
    // The cache's lock once the sample is in the cache: look-ups on one thread
    // read the name while another assigns it.
    std::mutex* m_guard = nullptr;
};

// The process-wide cache of named drum sounds that the synthesizer plays.
//
// Entries are shared: a voice, or a change handed to the audio thread, holds
// the entry it plays. Remove and Clear move entries to a retired list; the
// user-interface thread frees them at the next change of the cache, at its
// idle turn and at exit, once nothing else holds them, so the last hold the
// audio thread lets go of is never the last one: the sample goes back to this
// list, and is freed off the audio thread. The synthesizer's audio thread
// does not look up at all, its voices carry their sounds; Get never reads a
// file on a marked audio thread, so it never allocates there either.
class CBufferedWaveSamples {
public:
    using CSample = CBufferedWaveSample<double>;
    using SamplePtr = std::shared_ptr<CSample>;

    static CBufferedWaveSamples& GetInstance();

    CBufferedWaveSamples() = default;
    CBufferedWaveSamples(const CBufferedWaveSamples&) = delete;
    CBufferedWaveSamples& operator=(const CBufferedWaveSamples&) = delete;
    virtual ~CBufferedWaveSamples();

    // The first sample with exactly this name.
    SamplePtr Find(std::string_view name) const;
    // Find; on a miss and with `load`, reads the name as a wave file's path and
    // caches what it holds. On the audio thread (CAudioThread) a miss is
    // answered with none, as for a file that cannot be read.
    SamplePtr Get(std::string_view name, bool load);
    // Appends an empty sample for the caller to Assign.
    SamplePtr AddNew();
    bool Remove(std::string_view name);
    void Clear();
    // The name itself when free, else the first free "name-000", "name-001", ...
    std::string MakeUniqueName(const std::string& name) const;

    std::size_t GetCount() const;
    // Removed samples that a voice still holds.
    std::size_t GetRetiredCount() const;
    // Frees the retired samples no voice holds, outside the lock; off the audio
    // thread, as it frees memory.
    void ReleaseRetired();

protected:
    // Takes a sample out of use; it is freed once nothing holds it.
    virtual void DeleteSample(SamplePtr sample);

private:
    SamplePtr FindLocked(std::string_view name) const;

    mutable std::mutex m_mutex;
    std::vector<SamplePtr> m_samples;
    std::vector<SamplePtr> m_retired;
};

// A sine test tone entered into the cache. The cached sample shares the tone's
// samples, so they stay valid while either exists.
class CSineTone {
public:
    // None when the cache already holds a sample of that name.
    static std::shared_ptr<CSineTone> Create(const std::string& name, double frequency, double seconds,
                                             double amplitude);

    const std::vector<double>& GetSamples() const { return *m_samples; }
    std::int32_t GetLastCycleStart() const { return m_lastCycleStart; }
    std::int32_t GetFirstThreeQuarterPoint() const { return m_firstThreeQuarterPoint; }
    std::int32_t GetLastMarker() const { return m_lastMarker; }

private:
    std::shared_ptr<std::vector<double>> m_samples = std::make_shared<std::vector<double>>();
    std::int32_t m_lastCycleStart = 0;
    std::int32_t m_firstThreeQuarterPoint = 0;
    std::int32_t m_lastMarker = 0;
};

/*
 * Keeps named samples in a list that one mutex guards, and hands them out as shared pointers, so a
 * voice can go on using a sample after it has left the cache. A removed sample moves to a retired
 * list and is freed by a later ReleaseRetired, once nobody else holds it. Samples in the cache
 * carry a pointer to the cache's mutex, so that Assign and Load change them under the same lock as
 * lookups. CSineTone computes a tone and enters it in this cache without copying it.
 */
#include "audio/BufferedWaveSamples.h"

#include "audio/AudioThread.h"

#include <cmath>
#include <cstdio>
#include <utility>

// The data is not copied: owner must keep it alive for as long as the sample refers to it.
void CBufferedWaveSample<double>::Assign(const double* data, std::uint32_t count,
                                         const SL::CSampleAttribute& attribute, std::string_view name,
                                         std::shared_ptr<const void> owner)
{
    // Declared outside the locked block, so the old contents are freed after the mutex is
    // released.
    std::vector<double> released;
    std::shared_ptr<const void> releasedOwner;
    {
        std::unique_lock<std::mutex> lock;
        if (m_guard)
            lock = std::unique_lock<std::mutex>(*m_guard);
        released.swap(m_storage);
        releasedOwner.swap(m_owner);
        m_data = data;
        m_count = count;
        m_attribute = attribute;
        m_name.assign(name);
        m_owner = std::move(owner);
    }
}

bool CBufferedWaveSample<double>::Load(const std::string& path)
{
    std::vector<double> storage;
    SL::CSampleAttribute attribute;
    // The file is read before the lock is taken, so lookups do not wait for the disk. A file
    // without samples counts as a failed read.
    const bool read = ReadSamples(path, storage, attribute) && !storage.empty();
    std::unique_lock<std::mutex> lock;
    if (m_guard)
        lock = std::unique_lock<std::mutex>(*m_guard);
    m_owner.reset();
    // A failed load empties the sample and its name, so a cached one is no longer found under its
    // former name.
    if (!read) {
        m_name.clear();
        m_count = 0;
        m_data = nullptr;
        m_storage.clear();
        return false;
    }
    m_storage = std::move(storage);
    m_attribute = attribute;
    m_data = m_storage.data();
    // Counts values, not frames: 100 stereo frames give 200.
    m_count = static_cast<std::uint32_t>(m_storage.size());
    m_name = path;
    return true;
}

CBufferedWaveSamples& CBufferedWaveSamples::GetInstance()
{
    static CBufferedWaveSamples instance;
    return instance;
}

// Clear only retires the samples, so a second ReleaseRetired is needed to free them. Those still
// held lose their guard, because the mutex it points to is destroyed with the cache.
CBufferedWaveSamples::~CBufferedWaveSamples()
{
    Clear();
    ReleaseRetired();
    // Samples a voice still holds at exit live on with that voice.
    for (const SamplePtr& sample : m_retired)
        sample->m_guard = nullptr;
}

// The caller holds m_mutex. With duplicate names the sample added first wins.
CBufferedWaveSamples::SamplePtr CBufferedWaveSamples::FindLocked(std::string_view name) const
{
    for (const SamplePtr& sample : m_samples)
        if (sample->m_name == name)
            return sample;
    return nullptr;
}

CBufferedWaveSamples::SamplePtr CBufferedWaveSamples::Find(std::string_view name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindLocked(name);
}

CBufferedWaveSamples::SamplePtr CBufferedWaveSamples::Get(std::string_view name, bool load)
{
    if (SamplePtr found = Find(name))
        return found;
    // The audio thread never waits for a file: there a miss is a file that
    // cannot be read.
    if (!load || CAudioThread::IsCurrent())
        return nullptr;
    // Comes after the audio thread check, so a lookup there never pays for freeing samples.
    ReleaseRetired();
    auto sample = std::make_shared<CSample>();
    // The file is read before the sample joins the cache, without the lock.
    if (!sample->Load(std::string(name)))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // From here on Assign and Load lock m_mutex themselves; calling them with it held would
    // deadlock.
    sample->m_guard = &m_mutex;
    m_samples.push_back(sample);
    return sample;
}

CBufferedWaveSamples::SamplePtr CBufferedWaveSamples::AddNew()
{
    ReleaseRetired();
    auto sample = std::make_shared<CSample>();
    std::lock_guard<std::mutex> lock(m_mutex);
    sample->m_guard = &m_mutex;
    m_samples.push_back(sample);
    return sample;
}

// The sample must already be out of m_samples: a reference left there would keep its use count
// above 1, and it would never be freed.
void CBufferedWaveSamples::DeleteSample(SamplePtr sample)
{
    if (!sample)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retired.push_back(std::move(sample));
}

bool CBufferedWaveSamples::Remove(std::string_view name)
{
    ReleaseRetired();
    SamplePtr removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_samples.begin(); it != m_samples.end(); ++it) {
            if ((*it)->m_name == name) {
                removed = std::move(*it);
                m_samples.erase(it);
                break;
            }
        }
    }
    if (!removed)
        return false;
    // Called after the lock is released, because DeleteSample takes the same non-recursive mutex.
    DeleteSample(std::move(removed));
    return true;
}

// Takes one sample per lock and stops once the list is empty, so samples added meanwhile go too.
void CBufferedWaveSamples::Clear()
{
    ReleaseRetired();
    for (;;) {
        SamplePtr front;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_samples.empty())
                break;
            front = std::move(m_samples.front());
            m_samples.erase(m_samples.begin());
        }
        DeleteSample(std::move(front));
    }
}

// A sample held by the list and one voice has a use count of 2 and stays; after the voice lets go,
// the next call frees it, on the calling thread rather than the voice's.
void CBufferedWaveSamples::ReleaseRetired()
{
    std::vector<SamplePtr> unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            // Only the retired list holds it, and the list is reached only under
            // the lock: no voice can take it up again.
            if (it->use_count() == 1) {
                unused.push_back(std::move(*it));
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    // `unused` frees the samples here, outside the lock.
}

// A free name comes back unchanged; if "piano" is taken, "piano-000" is tried, then "piano-001".
// The name is not reserved.
std::string CBufferedWaveSamples::MakeUniqueName(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!FindLocked(name))
        return name;
    for (unsigned counter = 0;; ++counter) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%03u", counter);
        std::string candidate = name + suffix;
        if (!FindLocked(candidate))
            return candidate;
    }
}

std::size_t CBufferedWaveSamples::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples.size();
}

std::size_t CBufferedWaveSamples::GetRetiredCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_retired.size();
}

std::shared_ptr<CSineTone> CSineTone::Create(const std::string& name, double frequency, double seconds,
                                             double amplitude)
{
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    if (cache.Find(name))
        return nullptr;
    auto tone = std::make_shared<CSineTone>();
    const double frames = std::trunc(seconds * 44100.0);
    // Half a second gives 22050 samples. A negative, NaN or too large length gives 0; the bound
    // keeps the count within the 32 bits Assign takes.
    const std::size_t count = frames > 0.0 && frames < 4294967295.0 ? static_cast<std::size_t>(frames) : 0;
    std::vector<double>& samples = *tone->m_samples;
    samples.assign(count, 0.0);
    const double period = 44100.0 / frequency;
    const double threshold = period * 3.0 * 0.25;
    std::int32_t k = 0;
    std::int32_t cycles = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::int32_t>(i);
        // Amplitude 1.0 peaks at 32767, the 16-bit scale that ReadSamples keeps for files.
        samples[i] = std::sin(k / period * 6.283185307179586) * amplitude * 32767.0;
        ++k;
        if (period < k) {
            ++cycles;
            k = 0;
            tone->m_lastCycleStart = at;
        }
        if (k > threshold) {
            // 0 means not yet set. At 441 Hz the period is 100 and the threshold 75: k becomes 76
            // at i = 75, so 75 is stored, the trough of the first cycle.
            if (tone->m_firstThreeQuarterPoint == 0)
                tone->m_firstThreeQuarterPoint = at;
            if (tone->m_lastMarker < cycles * period)
                tone->m_lastMarker = at;
        }
    }
    // The entry points into the tone's own vector and shares its ownership, so that vector must
    // not be resized afterwards.
    const auto entry = cache.AddNew();
    entry->Assign(samples.data(), static_cast<std::uint32_t>(count),
                  SL::CSampleAttribute(SL::CBitDepth::INTEGER16, 44100.0, 1, 0,
                                                                   GT::kNativeByteOrder),
                  name, tone->m_samples);
    return tone;
}

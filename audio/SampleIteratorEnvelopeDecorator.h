#pragma once

#include "sound/formats/SampleIterator.h"
#include "sound/waves/EnvelopeCurve.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace SL {

// Scales the samples of an inner iterator by an envelope that advances one
// unit per frame of the inner stream (every channel of a frame gets the same
// value). Without envelope points every sample passes unchanged.
template <SampleFormatCode Code>
class CSampleIteratorEnvelopeDecorator final : public ITypedInputSampleIterator<Code>
{
public:
    using CInner = ITypedInputSampleIterator<Code>;
    using CElement = SampleElement<Code>;
    static_assert(std::is_floating_point_v<CElement>, "the envelope scales real samples");

    // The envelope must outlive the decorator, or the next Reset; its points
    // must not change in between.
    CSampleIteratorEnvelopeDecorator(std::shared_ptr<CInner> inner, const CEnvelope& envelope)
        : m_inner(std::move(inner)), m_cursor(envelope)
    {
        Reset(envelope);
    }

    // Takes up the envelope's points again, back at its first point, and the
    // inner iterator's channel count.
    void Reset(const CEnvelope& envelope)
    {
        m_enabled = !envelope.empty();
        m_cursor = CEnvelopeCursor(envelope);
        m_lastValue = 1.0;
        const std::int32_t channels = m_inner->GetSampleAttribute().GetChannelCount();
        m_channels = channels > 0 ? channels : 1;
        m_channel = 0;
    }

    bool HasNext() const override { return m_inner->HasNext(); }

    void Next() override
    {
        if (m_enabled && ++m_channel >= m_channels) {
            m_channel = 0;
            m_cursor.Step();
        }
        m_inner->Next();
    }

    CElement Get() const override
    {
        const double value = m_enabled ? m_cursor.GetValue() : 1.0;
        m_lastValue = value;
        return m_inner->Get() * value;
    }

    const CSampleAttribute& GetSampleAttribute() const override { return m_inner->GetSampleAttribute(); }
    bool IsGood() const override { return m_inner->IsGood(); }
    std::int32_t ToSourceSampleCount(std::int32_t count) const override
    {
        return m_inner->ToSourceSampleCount(count);
    }

    void SetLocation(std::int32_t location) override
    {
        if (m_enabled) {
            m_cursor.Seek(location);
            m_channel = 0;
        }
        m_inner->SetLocation(location);
    }

    std::int32_t GetLocation() const override { return m_inner->GetLocation(); }

    // The envelope value the last Get applied.
    double GetLastEnvelopeValue() const { return m_lastValue; }

    // For readers that evaluate the envelope over runs of frames of a
    // one-channel stream themselves: where the cursor stands, and where they
    // leave it, with the value of the last frame they read.
    const CEnvelopeCursor& GetCursor() const { return m_cursor; }
    void MoveCursor(double x, const CEnvelopeSegment& segment, double lastValue)
    {
        m_cursor.Place(x, segment);
        m_channel = 0;
        m_lastValue = lastValue;
    }
    bool IsEnabled() const { return m_enabled; }
    CInner& GetInner() const { return *m_inner; }

private:
    std::shared_ptr<CInner> m_inner;
    bool m_enabled = false;
    CEnvelopeCursor m_cursor;
    mutable double m_lastValue = 1.0;
    std::int32_t m_channels = 1;
    std::int32_t m_channel = 0;
};

} // namespace SL

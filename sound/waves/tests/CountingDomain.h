/*
 * Replaces the library's domain during a test with one that has a description for waves, channels,
 * envelopes and loops, each counting its calls. The test creates the scope, runs the code of
 * interest, then reads the counters or sets valid through the scope's pointer operators.
 */
#pragma once

#include <boost/make_shared.hpp>

#include "sound/formats/Domain.h"

namespace SL::Testing {

// A domain whose descriptions count what entities hand them and give the
// verdict a test chooses. The scope installs it and puts a default domain back.
class CCountingDomain : public IDomain
{
public:
    template <class T>
    struct CDescription : IEntityDescription<T>
    {
        // Only counts: the entity is left unchanged, so an update here repairs nothing.
        void Update(T&) override { ++updates; }
        bool IsValid(const T&) const override
        {
            ++checks;
            return valid;
        }
        int updates = 0;
        // Mutable because IsValid is const and still has to count.
        mutable int checks = 0;
        bool valid = true;
    };

    IEntityDescription<IWave>& GetWaveDescription() override { return wave; }
    IEntityDescription<IChannel>& GetChannelDescription() override { return channel; }
    IEntityDescription<IEnvelope>& GetEnvelopeDescription() override { return envelope; }
    IEntityDescription<ILoop>& GetLoopDescription() override { return loop; }

    CDescription<IWave> wave;
    CDescription<IChannel> channel;
    CDescription<IEnvelope> envelope;
    CDescription<ILoop> loop;
};

class CCountingDomainScope
{
public:
    CCountingDomainScope() : m_domain(boost::make_shared<CCountingDomain>()) { SetDomain(m_domain); }
    ~CCountingDomainScope() { SetDomain(nullptr); }
    // A copy's destructor would remove the domain while the other scope still lives.
    CCountingDomainScope(const CCountingDomainScope&) = delete;
    CCountingDomainScope& operator=(const CCountingDomainScope&) = delete;

    CCountingDomain& operator*() const { return *m_domain; }
    CCountingDomain* operator->() const { return m_domain.get(); }

private:
    // Keeps the concrete type, so the test reaches the counters without a cast.
    boost::shared_ptr<CCountingDomain> m_domain;
};

} // namespace SL::Testing

/*
 * Tests the process-wide domain, which hands out the descriptions of the entity kinds, and the
 * offset arithmetic of a location on the frame axis. GetDomain returns one shared object until
 * SetDomain replaces it, and an empty pointer brings a default back. CCountingDomain and
 * CFixedLocation are minimal implementations of the interfaces for these checks.
 */
#include "sound/formats/Domain.h"
#include "sound/formats/SampleIterator.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace {

class CCountingDomain : public SL::IDomain
{
public:
    template <class T>
    struct CDescription : SL::IEntityDescription<T>
    {
        void Update(T&) override {}
        // Answers false for any entity, the opposite of a harmless default, so this domain should
        // not stay installed after the test.
        bool IsValid(const T&) const override { return false; }
    };

    SL::IEntityDescription<SL::IWave>& GetWaveDescription() override { return wave; }
    SL::IEntityDescription<SL::IChannel>& GetChannelDescription() override { return channel; }
    SL::IEntityDescription<SL::IEnvelope>& GetEnvelopeDescription() override { return envelope; }
    SL::IEntityDescription<SL::ILoop>& GetLoopDescription() override { return loop; }

    CDescription<SL::IWave> wave;
    CDescription<SL::IChannel> channel;
    CDescription<SL::IEnvelope> envelope;
    CDescription<SL::ILoop> loop;
};

TEST(Domain, OneDefaultDomainAndReplacementReleasesTheOldOne)
{
    SL::IDomain& first = SL::GetDomain();
    EXPECT_EQ(&first, &SL::GetDomain());
    EXPECT_EQ(&first.GetChannelDescription(), &SL::GetDomain().GetChannelDescription());

    auto replacement = boost::make_shared<CCountingDomain>();
    boost::weak_ptr<CCountingDomain> watch = replacement;
    SL::SetDomain(replacement);
    // Drops the test's own reference, so the installed domain is the only owner left. Otherwise
    // the weak pointer could not expire after the next replacement.
    replacement.reset();
    EXPECT_EQ(&SL::GetDomain(), watch.lock().get());

    // An empty domain puts a default one back: entities never find none.
    SL::SetDomain(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_NE(dynamic_cast<const SL::IDomain*>(&SL::GetDomain()), nullptr);
}

class CFixedLocation : public SL::ILocatable1D
{
public:
    explicit CFixedLocation(std::int32_t location) : m_location(location) {}
    void SetLocation(std::int32_t location) override { m_location = location; }
    std::int32_t GetLocation() const override { return m_location; }

private:
    std::int32_t m_location;
};

TEST(Locatable1D, OffsetLocationAddsToTheCurrentFrame)
{
    EXPECT_EQ(CFixedLocation(100).GetOffsetLocation(5), 105);
    // The result may go below zero: 100 - 150 gives -50, with no clamping at frame 0.
    EXPECT_EQ(CFixedLocation(100).GetOffsetLocation(-150), -50);
    // No signed overflow at the edge of the frame axis.
    EXPECT_EQ(CFixedLocation(std::numeric_limits<std::int32_t>::max()).GetOffsetLocation(1),
              std::numeric_limits<std::int32_t>::min());
}

} // namespace

/*
 * Keeps the process-wide current domain as a raw pointer for quick reading, beside a shared
 * pointer that owns it. SetDomain changes both together, and GetDomain falls back on a default
 * domain when none has been set.
 */
#include "sound/formats/Domain.h"

#include <boost/make_shared.hpp>

namespace SL {

namespace {

template <class T>
class CDefaultDescription : public IEntityDescription<T>
{
public:
    void Update(T&) override {}
    bool IsValid(const T&) const override { return true; }
};

class CDefaultDomain : public IDomain
{
public:
    IEntityDescription<IWave>& GetWaveDescription() override { return Description<IWave>(); }
    IEntityDescription<IChannel>& GetChannelDescription() override { return Description<IChannel>(); }
    IEntityDescription<IEnvelope>& GetEnvelopeDescription() override { return Description<IEnvelope>(); }
    IEntityDescription<ILoop>& GetLoopDescription() override { return Description<ILoop>(); }

private:
    template <class T>
    static IEntityDescription<T>& Description()
    {
        // One stateless object per entity type, shared by all default domains, so a reference to
        // it stays good after its domain is replaced.
        static CDefaultDescription<T> description;
        return description;
    }
};

IDomain* g_current = nullptr;

boost::shared_ptr<IDomain>& Owner()
{
    static boost::shared_ptr<IDomain> owner;
    return owner;
}

} // namespace

IDomain& GetDomain()
{
    // Installed once, thread-safely, unless a domain was set before.
    static const bool installed = [] {
        if (g_current == nullptr)
            SetDomain(boost::make_shared<CDefaultDomain>());
        return true;
    }();
    (void)installed;
    return *g_current;
}

void SetDomain(boost::shared_ptr<IDomain> domain)
{
    // Entities ask the domain without a test, so there is always one.
    if (!domain)
        domain = boost::make_shared<CDefaultDomain>();
    // Must come before the move, which empties domain. The old domain is released only by the
    // assignment below, when g_current no longer points to it.
    g_current = domain.get();
    Owner() = std::move(domain);
}

} // namespace SL

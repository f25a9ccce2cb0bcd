#pragma once

#include <boost/shared_ptr.hpp>

namespace SL {

class IWave;
class IChannel;
class IEnvelope;
class ILoop;

// The rules an application attaches to one kind of entity: every entity of the
// kind hands itself to Update when it is built or updated, and to IsValid when
// it is judged.
template <class T>
class IEntityDescription
{
public:
    virtual ~IEntityDescription() = default;
    virtual void Update(T& entity) = 0;
    virtual bool IsValid(const T& entity) const = 0;
};

class IDomain
{
public:
    virtual ~IDomain() = default;
    virtual IEntityDescription<IWave>& GetWaveDescription() = 0;
    virtual IEntityDescription<IChannel>& GetChannelDescription() = 0;
    virtual IEntityDescription<IEnvelope>& GetEnvelopeDescription() = 0;
    virtual IEntityDescription<ILoop>& GetLoopDescription() = 0;
};

// The current domain; the first call installs the default one, whose
// descriptions change nothing and accept everything. Never null.
IDomain& GetDomain();

// Makes domain current and releases the one held before. Descriptions of the
// new domain must outlive every entity that can still ask them.
void SetDomain(boost::shared_ptr<IDomain> domain);

} // namespace SL

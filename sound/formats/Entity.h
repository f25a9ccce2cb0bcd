#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace SL {

// Copying that a class may or may not support: Clone answers a new object the
// caller owns, or null for a class that does not copy.
class ICloneable
{
public:
    virtual ~ICloneable() = default;
    virtual ICloneable* Clone() const = 0;
};

// Root of the library's objects. Without a value of its own an object is equal
// only to itself; classes that hold a value override both operations.
class CObject : public ICloneable
{
public:
    CObject* Clone() const override { return nullptr; }
    virtual bool Equals(const CObject& other) const { return this == &other; }
};

class IActivatable
{
public:
    virtual ~IActivatable() = default;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
};

class INamable
{
public:
    virtual ~INamable() = default;
    virtual void SetName(const std::string& name) = 0;
    virtual const std::string& GetName() const = 0;
};

// The attributes every entity keeps, in one record the entity owns alone.
struct AEntity
{
    bool active = false;
    std::string name;
    std::string caption;
    std::string text;

    void swap(AEntity& other) noexcept
    {
        std::swap(active, other.active);
        name.swap(other.name);
        caption.swap(other.caption);
        text.swap(other.text);
    }

    friend bool operator==(const AEntity&, const AEntity&) = default;
};

// A wave, channel, envelope or loop. Update brings derived state up to date and
// then hands the entity to the domain; IsValid asks the entity's own rules and
// then the domain.
class IEntity : public CObject, public IActivatable, public INamable
{
public:
    IEntity* Clone() const override = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual const std::string& GetCaption() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual const std::string& GetText() const = 0;
    virtual void Update() = 0;
    virtual bool IsValid() const = 0;

    // Activity, name, caption and text, in this order, through the setters.
    static void CopyAttributes(IEntity& destination, const IEntity& source);
};

// Implements the activity, name, caption and text of an entity interface over
// an AEntity record the entity owns alone (a copy gets a copy of the record).
template <class Interface>
class CEntityMixin : public Interface
{
public:
    void SetActive(bool active) override { m_entity->active = active; }
    bool IsActive() const override { return m_entity->active; }
    void SetName(const std::string& name) override { m_entity->name = name; }
    const std::string& GetName() const override { return m_entity->name; }
    void SetCaption(const std::string& caption) override { m_entity->caption = caption; }
    const std::string& GetCaption() const override { return m_entity->caption; }
    void SetText(const std::string& text) override { m_entity->text = text; }
    const std::string& GetText() const override { return m_entity->text; }

protected:
    CEntityMixin() : m_entity(boost::make_shared<AEntity>()) {}
    CEntityMixin(const CEntityMixin& other)
        : Interface(other)
        , m_entity(boost::make_shared<AEntity>(*other.m_entity))
    {
    }
    CEntityMixin& operator=(const CEntityMixin&) = delete;

    bool HasEqualEntityAttributes(const CEntityMixin& other) const { return *m_entity == *other.m_entity; }

    boost::shared_ptr<AEntity> m_entity;
};

// Entity types as they appear in entity collections.
struct EntityType
{
    enum : std::int32_t { Invalid = -1, Wave = 0, Channel = 1, Envelope = 2, Loop = 3 };
};

// Flag bits every entity type shares. A flag word of 0 means the whole entity;
// each type numbers its own groups from 0x10 upward.
struct EntityChangeFlag
{
    enum : std::int32_t { Activity = 0x1, Name = 0x2, Caption = 0x4, Text = 0x8 };
};

// "Wave", "Channel", "Envelope", "Loop", "Invalid"; empty for any other number.
std::string EntityTypeName(std::int32_t type);

// "(Activity)", "(Name)", "(Caption)", "(Text)" for the bits set, in that order.
std::string EntityChangeFlagsToText(std::int32_t flags);

} // namespace SL

#pragma once

#include "sound/formats/Entity.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace SL {

// The element type and whether access through the iterator is const.
template <bool IsConst, class T>
struct CIteratorTraits
{
    using Value = T;
    using Pointer = std::conditional_t<IsConst, const T*, T*>;
    using Reference = std::conditional_t<IsConst, const T&, T&>;
    static constexpr bool kIsConst = IsConst;
};

// Iterator interfaces, each level adding movement to the one before. Clone
// answers a new implementation at the same position, or null for a level that
// does not copy; Dereference and ElementAt answer null outside the elements
// and for an element that holds no T.
template <bool IsConst, class T>
class ITrivialIterator : public CObject, public CIteratorTraits<IsConst, T>
{
public:
    using Pointer = typename CIteratorTraits<IsConst, T>::Pointer;

    ITrivialIterator* Clone() const override = 0;
    virtual Pointer Dereference() const = 0;
};

template <bool IsConst, class T>
class IForwardIterator : public ITrivialIterator<IsConst, T>
{
public:
    IForwardIterator* Clone() const override = 0;
    virtual IForwardIterator& Increment() = 0;
};

template <bool IsConst, class T>
class IBidirectionalIterator : public IForwardIterator<IsConst, T>
{
public:
    IBidirectionalIterator* Clone() const override = 0;
    virtual IBidirectionalIterator& Decrement() = 0;
};

template <bool IsConst, class T>
class IRandomAccessIterator : public IBidirectionalIterator<IsConst, T>
{
public:
    using Pointer = typename CIteratorTraits<IsConst, T>::Pointer;

    IRandomAccessIterator* Clone() const override = 0;
    // A negative n moves the other way.
    virtual IRandomAccessIterator& Advance(std::int32_t n) = 0;
    virtual IRandomAccessIterator& Retreat(std::int32_t n) = 0;
    // Elements from other's position to this one; 0 against another kind or
    // an iterator over another container.
    virtual std::int32_t Distance(const IRandomAccessIterator& other) const = 0;
    virtual Pointer ElementAt(std::int32_t n) const = 0;
    // Whether this position lies before other's; false against another kind
    // or an iterator over another container.
    virtual bool IsLess(const IRandomAccessIterator& other) const = 0;
};

// Positions over a vector of shared pointers: an index into it, signed so
// that a position before the first element is one too. An element's value is
// the object it holds seen as T, or null when it holds nothing or something
// that is not a T.
template <class ContainerType>
struct CSharedPtrContainerIteratorPolicyTyper
{
    using Container = ContainerType;
    using Element = typename Container::value_type;
    using Position = std::int64_t;

    template <class T>
    static T* ToValue(const Element& element)
    {
        return dynamic_cast<T*>(element.get());
    }

    // position moved by n. Worked out on unsigned numbers, which wrap where a
    // signed sum would overflow.
    static Position Offset(Position position, std::int64_t n)
    {
        return static_cast<Position>(static_cast<std::uint64_t>(position) + static_cast<std::uint64_t>(n));
    }

    // The value of the element n places from position; null where the
    // container has no element now: below 0, or at or past its size as it is
    // when asked. The container may have moved its storage or changed its
    // size since the position was taken: an index within it reads whatever
    // element is there now.
    template <class T>
    static T* ToValueAt(const Container& container, Position position, std::int64_t n)
    {
        const Position index = Offset(position, n);
        if (index < 0 || static_cast<std::uint64_t>(index) >= container.size())
            return nullptr;
        return ToValue<T>(container[static_cast<std::size_t>(index)]);
    }
};

// The implementation levels. Each fills the interface up to its own level and
// tests equality against its own class, so a lower level can equal a higher
// one at its position but not the other way round. Only the random-access
// level is complete and copies.
template <bool IsConst, class T, class Policy, template <bool, class> class Interface>
class CTrivialIteratorImplement : public Interface<IsConst, T>
{
public:
    using Container = typename Policy::Container;
    using Position = typename Policy::Position;
    using Pointer = typename CIteratorTraits<IsConst, T>::Pointer;

    // A position in container, which must outlive the iterator.
    CTrivialIteratorImplement(const Container& container, Position position)
        : m_container(&container)
        , m_position(position)
    {
    }

    Interface<IsConst, T>* Clone() const override { return nullptr; }

    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CTrivialIteratorImplement*>(&other);
        return same != nullptr && this->IsAt(*same);
    }

    Pointer Dereference() const override { return Policy::template ToValueAt<T>(*m_container, m_position, 0); }

    const Container* GetContainer() const { return m_container; }
    Position GetPosition() const { return m_position; }

protected:
    // The same position in the same container.
    bool IsAt(const CTrivialIteratorImplement& other) const
    {
        return other.m_container == m_container && other.m_position == m_position;
    }

    const Container* m_container;
    Position m_position;
};

template <bool IsConst, class T, class Policy, template <bool, class> class Interface>
class CForwardIteratorImplement : public CTrivialIteratorImplement<IsConst, T, Policy, Interface>
{
    using Base = CTrivialIteratorImplement<IsConst, T, Policy, Interface>;

public:
    using Base::Base;

    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CForwardIteratorImplement*>(&other);
        return same != nullptr && this->IsAt(*same);
    }

    IForwardIterator<IsConst, T>& Increment() override
    {
        this->m_position = Policy::Offset(this->m_position, 1);
        return *this;
    }
};

template <bool IsConst, class T, class Policy, template <bool, class> class Interface>
class CBidirectionalIteratorImplement : public CForwardIteratorImplement<IsConst, T, Policy, Interface>
{
    using Base = CForwardIteratorImplement<IsConst, T, Policy, Interface>;

public:
    using Base::Base;

    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CBidirectionalIteratorImplement*>(&other);
        return same != nullptr && this->IsAt(*same);
    }

    IBidirectionalIterator<IsConst, T>& Decrement() override
    {
        this->m_position = Policy::Offset(this->m_position, -1);
        return *this;
    }
};

template <bool IsConst, class T, class Policy, template <bool, class> class Interface>
class CRandomAccessIteratorImplement : public CBidirectionalIteratorImplement<IsConst, T, Policy, Interface>
{
    using Base = CBidirectionalIteratorImplement<IsConst, T, Policy, Interface>;

public:
    using typename Base::Pointer;
    using Base::Base;

    CRandomAccessIteratorImplement* Clone() const override { return new CRandomAccessIteratorImplement(*this); }

    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CRandomAccessIteratorImplement*>(&other);
        return same != nullptr && this->IsAt(*same);
    }

    IRandomAccessIterator<IsConst, T>& Advance(std::int32_t n) override
    {
        this->m_position = Policy::Offset(this->m_position, n);
        return *this;
    }

    IRandomAccessIterator<IsConst, T>& Retreat(std::int32_t n) override
    {
        this->m_position = Policy::Offset(this->m_position, -static_cast<std::int64_t>(n));
        return *this;
    }

    std::int32_t Distance(const IRandomAccessIterator<IsConst, T>& other) const override
    {
        const auto* same = dynamic_cast<const CRandomAccessIteratorImplement*>(&other);
        if (same == nullptr || same->m_container != this->m_container)
            return 0;
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(this->m_position) -
                                         static_cast<std::uint64_t>(same->m_position));
    }

    Pointer ElementAt(std::int32_t n) const override
    {
        return Policy::template ToValueAt<T>(*this->m_container, this->m_position, n);
    }

    bool IsLess(const IRandomAccessIterator<IsConst, T>& other) const override
    {
        const auto* same = dynamic_cast<const CRandomAccessIteratorImplement*>(&other);
        return same != nullptr && same->m_container == this->m_container && this->m_position < same->m_position;
    }
};

// Iterator handles: small values that own one implementation each (a copy
// owns a clone) or none. The handle's class says what the caller may do.
template <bool IsConst, class T>
class CTrivialIterator : public CIteratorTraits<IsConst, T>
{
public:
    using Pointer = typename CIteratorTraits<IsConst, T>::Pointer;
    using Reference = typename CIteratorTraits<IsConst, T>::Reference;

    CTrivialIterator() = default;
    // Holds the implementation's clone, never the object itself; a level that
    // does not copy leaves the handle without implementation.
    explicit CTrivialIterator(const ITrivialIterator<IsConst, T>& implement) : m_implement(implement.Clone()) {}
    CTrivialIterator(const CTrivialIterator& other)
        : m_implement(other.m_implement != nullptr ? other.m_implement->Clone() : nullptr)
    {
    }
    CTrivialIterator(CTrivialIterator&& other) noexcept : m_implement(std::exchange(other.m_implement, nullptr)) {}
    CTrivialIterator& operator=(CTrivialIterator other) noexcept
    {
        std::swap(m_implement, other.m_implement);
        return *this;
    }
    ~CTrivialIterator() { delete m_implement; }

    const ITrivialIterator<IsConst, T>* GetImplement() const { return m_implement; }
    ITrivialIterator<IsConst, T>* GetImplement() { return m_implement; }

    // Null without implementation, outside the elements or at an element
    // that holds no T; where there is no T, * has nothing to refer to and
    // throws std::out_of_range.
    Pointer operator->() const { return m_implement != nullptr ? m_implement->Dereference() : nullptr; }
    Reference operator*() const
    {
        const Pointer element = operator->();
        if (element == nullptr)
            throw std::out_of_range("no channel at this iterator");
        return *element;
    }

    // Two handles without implementation are equal; otherwise the
    // implementations decide.
    friend bool operator==(const CTrivialIterator& a, const CTrivialIterator& b)
    {
        if (a.m_implement == nullptr || b.m_implement == nullptr)
            return a.m_implement == b.m_implement;
        return a.m_implement->Equals(*b.m_implement);
    }

protected:
    ITrivialIterator<IsConst, T>* m_implement = nullptr;
};

template <bool IsConst, class T>
class CForwardIterator : public CTrivialIterator<IsConst, T>
{
public:
    CForwardIterator() = default;
    explicit CForwardIterator(const IForwardIterator<IsConst, T>& implement) : CTrivialIterator<IsConst, T>(implement) {}

    const IForwardIterator<IsConst, T>* GetImplement() const
    {
        return static_cast<const IForwardIterator<IsConst, T>*>(this->m_implement);
    }
    IForwardIterator<IsConst, T>* GetImplement() { return static_cast<IForwardIterator<IsConst, T>*>(this->m_implement); }
};

template <bool IsConst, class T>
class CBidirectionalIterator : public CForwardIterator<IsConst, T>
{
public:
    CBidirectionalIterator() = default;
    explicit CBidirectionalIterator(const IBidirectionalIterator<IsConst, T>& implement)
        : CForwardIterator<IsConst, T>(implement)
    {
    }

    const IBidirectionalIterator<IsConst, T>* GetImplement() const
    {
        return static_cast<const IBidirectionalIterator<IsConst, T>*>(this->m_implement);
    }
    IBidirectionalIterator<IsConst, T>* GetImplement()
    {
        return static_cast<IBidirectionalIterator<IsConst, T>*>(this->m_implement);
    }
};

template <bool IsConst, class T>
class CRandomAccessIterator : public CBidirectionalIterator<IsConst, T>
{
public:
    CRandomAccessIterator() = default;
    explicit CRandomAccessIterator(const IRandomAccessIterator<IsConst, T>& implement)
        : CBidirectionalIterator<IsConst, T>(implement)
    {
    }

    const IRandomAccessIterator<IsConst, T>* GetImplement() const
    {
        return static_cast<const IRandomAccessIterator<IsConst, T>*>(this->m_implement);
    }
    IRandomAccessIterator<IsConst, T>* GetImplement()
    {
        return static_cast<IRandomAccessIterator<IsConst, T>*>(this->m_implement);
    }

    bool IsLess(const CRandomAccessIterator& other) const { return GetImplement()->IsLess(*other.GetImplement()); }

    CRandomAccessIterator& operator++()
    {
        GetImplement()->Increment();
        return *this;
    }
};

} // namespace SL

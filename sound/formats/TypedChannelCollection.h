#pragma once

#include "sound/formats/Channel.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/ChannelIterator.h"
#include "sound/formats/NullChannel.h"
#include "sound/formats/SampleFormat.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace SL {

// A vector interface over shared pointers whose elements are seen as T.
// Counts and indexes are unsigned 32-bit: a negative count or index turns
// into a huge one and is refused where the operation checks (At, GetAt and
// everything that grows the vector).
template <class T>
class IStlSharedPtrVector
{
public:
    using Value = boost::shared_ptr<T>;
    using ConstIterator = CRandomAccessIterator<true, T>;
    using Iterator = CRandomAccessIterator<false, T>;

    virtual ~IStlSharedPtrVector() = default;

    // count copies of value (one channel, shared).
    virtual void Assign(std::uint32_t count, const Value& value) = 0;
    virtual std::uint32_t Size() const = 0;
    virtual std::uint32_t MaxSize() const = 0;
    virtual bool Empty() const = 0;
    virtual std::uint32_t Capacity() const = 0;
    virtual void Resize(std::uint32_t count, const Value& value) = 0;
    virtual void Resize(std::uint32_t count) = 0;
    virtual void Reserve(std::uint32_t count) = 0;
    virtual ConstIterator Begin() const = 0;
    virtual Iterator Begin() = 0;
    virtual ConstIterator End() const = 0;
    virtual Iterator End() = 0;
    // Reverse walks are not offered: these handles hold no implementation.
    virtual ConstIterator RBegin() const = 0;
    virtual Iterator RBegin() = 0;
    virtual ConstIterator REnd() const = 0;
    virtual Iterator REnd() = 0;
    // Null for an index outside the vector (or an empty vector).
    virtual const T* Front() const = 0;
    virtual T* Front() = 0;
    virtual const T* Back() const = 0;
    virtual T* Back() = 0;
    virtual const T* operator[](std::uint32_t index) const = 0;
    virtual T* operator[](std::uint32_t index) = 0;
    // std::out_of_range for an index not below Size.
    virtual const T* At(std::uint32_t index) const = 0;
    virtual T* At(std::uint32_t index) = 0;
    // std::out_of_range for an index not below Size.
    virtual void SetAt(std::uint32_t index, const Value& value) = 0;
    // Empty when the element holds no T; checked as At.
    virtual Value GetAt(std::uint32_t index) const = 0;
    virtual void Clear() = 0;
    virtual void PushBack(const Value& value) = 0;
    // Nothing on an empty vector.
    virtual void PopBack() = 0;
    virtual void Insert(Iterator position, std::uint32_t count, const Value& value) = 0;
    virtual Iterator Insert(Iterator position, const Value& value) = 0;
    // On an empty vector nothing is erased and the answer is Begin.
    virtual Iterator Erase(Iterator first, Iterator last) = 0;
    virtual Iterator Erase(Iterator position) = 0;
};

// The vector interface over a std::vector of shared pointers to B that the
// derived class hands out through GetVector.
//
// Pointer accessors and iterators answer null outside the vector and for an
// element that holds no T (an empty element, or a null channel in a
// collection that still makes them). Iterator arguments must come from this vector; an empty handle or a
// position outside it is refused with std::out_of_range.
template <class B, class T>
class CStlSharedPtrVectorMixin : public IStlSharedPtrVector<T>
{
public:
    using typename IStlSharedPtrVector<T>::Value;
    using typename IStlSharedPtrVector<T>::ConstIterator;
    using typename IStlSharedPtrVector<T>::Iterator;
    using Vector = std::vector<boost::shared_ptr<B>>;

    // Not the vector's own limit, which on a 64-bit machine would let
    // Resize(-1) ask for gigabytes.
    static constexpr std::uint32_t kMaxSize = 0x1FFFFFFF;

    // The old elements go first, so a count the vector cannot hold leaves it
    // empty.
    void Assign(std::uint32_t count, const Value& value) override
    {
        const Value kept = value;
        GetVector()->clear();
        CheckLength(count);
        GetVector()->assign(count, kept);
    }

    std::uint32_t Size() const override
    {
        const Vector* vector = GetVector();
        return vector == nullptr ? 0 : static_cast<std::uint32_t>(vector->size());
    }

    std::uint32_t MaxSize() const override { return kMaxSize; }
    bool Empty() const override { return Size() == 0; }

    std::uint32_t Capacity() const override
    {
        const Vector* vector = GetVector();
        return vector == nullptr ? 0 : static_cast<std::uint32_t>(vector->capacity());
    }

    void Resize(std::uint32_t count, const Value& value) override
    {
        CheckLength(count);
        GetVector()->resize(count, value);
    }

    void Resize(std::uint32_t count) override { Resize(count, Value()); }

    void Reserve(std::uint32_t count) override
    {
        CheckLength(count);
        GetVector()->reserve(count);
    }

    ConstIterator Begin() const override { return MakeIterator<true>(*GetVector(), 0); }
    Iterator Begin() override { return MakeIterator<false>(*GetVector(), 0); }
    ConstIterator End() const override { return MakeIterator<true>(*GetVector(), GetVector()->size()); }
    Iterator End() override { return MakeIterator<false>(*GetVector(), GetVector()->size()); }
    ConstIterator RBegin() const override { return {}; }
    Iterator RBegin() override { return {}; }
    ConstIterator REnd() const override { return {}; }
    Iterator REnd() override { return {}; }

    const T* Front() const override { return ElementOrNull(0); }
    T* Front() override { return ElementOrNull(0); }
    const T* Back() const override { return ElementOrNull(Size() - 1u); }
    T* Back() override { return ElementOrNull(Size() - 1u); }
    const T* operator[](std::uint32_t index) const override { return ElementOrNull(index); }
    T* operator[](std::uint32_t index) override { return ElementOrNull(index); }
    const T* At(std::uint32_t index) const override { return ToPointer(GetVector()->at(index)); }
    T* At(std::uint32_t index) override { return ToPointer(GetVector()->at(index)); }

    void SetAt(std::uint32_t index, const Value& value) override { GetVector()->at(index) = value; }

    Value GetAt(std::uint32_t index) const override { return boost::dynamic_pointer_cast<T>(GetVector()->at(index)); }

    void Clear() override { GetVector()->clear(); }

    void PushBack(const Value& value) override
    {
        CheckLength(static_cast<std::uint64_t>(Size()) + 1);
        GetVector()->push_back(value);
    }

    void PopBack() override
    {
        if (!Empty())
            GetVector()->pop_back();
    }

    void Insert(Iterator position, std::uint32_t count, const Value& value) override
    {
        const std::size_t index = IndexOf(position, false);
        CheckLength(static_cast<std::uint64_t>(Size()) + count);
        Vector& vector = *GetVector();
        vector.insert(vector.begin() + static_cast<std::ptrdiff_t>(index), count, value);
    }

    Iterator Insert(Iterator position, const Value& value) override
    {
        const std::size_t index = IndexOf(position, false);
        CheckLength(static_cast<std::uint64_t>(Size()) + 1);
        Vector& vector = *GetVector();
        vector.insert(vector.begin() + static_cast<std::ptrdiff_t>(index), value);
        return MakeIterator<false>(vector, index);
    }

    Iterator Erase(Iterator first, Iterator last) override
    {
        if (Empty())
            return Begin();
        const std::size_t from = IndexOf(first, false);
        const std::size_t to = IndexOf(last, false);
        if (to < from)
            throw std::out_of_range("erase range ends before it starts");
        Vector& vector = *GetVector();
        vector.erase(vector.begin() + static_cast<std::ptrdiff_t>(from), vector.begin() + static_cast<std::ptrdiff_t>(to));
        return MakeIterator<false>(vector, from);
    }

    Iterator Erase(Iterator position) override
    {
        if (Empty())
            return Begin();
        const std::size_t index = IndexOf(position, true);
        Vector& vector = *GetVector();
        vector.erase(vector.begin() + static_cast<std::ptrdiff_t>(index));
        return MakeIterator<false>(vector, index);
    }

    virtual const Vector* GetVector() const = 0;
    virtual Vector* GetVector() = 0;

private:
    using Policy = CSharedPtrContainerIteratorPolicyTyper<Vector>;
    template <bool IsConst>
    using Implement = CRandomAccessIteratorImplement<IsConst, T, Policy, IRandomAccessIterator>;

    static void CheckLength(std::uint64_t count)
    {
        if (count > kMaxSize)
            throw std::length_error("channel vector too long");
    }

    static T* ToPointer(const boost::shared_ptr<B>& element) { return dynamic_cast<T*>(element.get()); }

    // Front, Back and operator[] report no error: outside the vector, null.
    T* ElementOrNull(std::uint32_t index) const
    {
        const Vector* vector = GetVector();
        return vector != nullptr && index < vector->size() ? ToPointer((*vector)[index]) : nullptr;
    }

    template <bool IsConst>
    static CRandomAccessIterator<IsConst, T> MakeIterator(const Vector& vector, std::size_t index)
    {
        return CRandomAccessIterator<IsConst, T>(Implement<IsConst>(vector, static_cast<std::int64_t>(index)));
    }

    // The index of a handle's position in this vector; the end counts only
    // when allowed.
    std::size_t IndexOf(const Iterator& iterator, bool elementOnly)
    {
        const auto* implement = dynamic_cast<const Implement<false>*>(iterator.GetImplement());
        const Vector& vector = *GetVector();
        if (implement != nullptr && implement->GetContainer() == &vector) {
            const std::int64_t index = implement->GetPosition();
            const auto size = static_cast<std::int64_t>(vector.size());
            if (index >= 0 && (index < size || (!elementOnly && index == size)))
                return static_cast<std::size_t>(index);
        }
        throw std::out_of_range("iterator does not belong to this channel vector");
    }
};

// A view that sees the channels of a shared untyped collection as CChannel of
// one code. It stores no channels: everything goes to the collection, and
// every other holder of that collection sees it.
template <SampleFormatCode Code>
class CTypedChannelCollection : public CStlSharedPtrVectorMixin<IChannel, CChannel<Code>>, public IChannelCollection
{
public:
    using Channel = CChannel<Code>;
    using typename CStlSharedPtrVectorMixin<IChannel, Channel>::Vector;

    // A new empty collection of the format whose factory makes Channel.
    explicit CTypedChannelCollection(const CWaveFormat& format)
        : m_collection(boost::make_shared<CChannelCollection>(format))
    {
        m_collection->SetChannelFactory(&CreateChannel<Code>);
    }

    // Shares the given collection as it is, factory included. Every operation
    // goes through it, so it must be there.
    explicit CTypedChannelCollection(boost::shared_ptr<CChannelCollection> collection)
        : m_collection(std::move(collection))
    {
        if (!m_collection)
            throw std::invalid_argument("typed channel view without a collection");
    }

    // A new collection copied from other's (channels cloned, or shared when
    // clone is false); the factory goes with it.
    CTypedChannelCollection(const CTypedChannelCollection& other, bool clone = true)
        : ILocatable2D()
        , CStlSharedPtrVectorMixin<IChannel, Channel>()
        , IChannelCollection(other)
        , m_collection(boost::make_shared<CChannelCollection>(*other.m_collection, clone))
    {
    }

    CTypedChannelCollection& operator=(const CTypedChannelCollection&) = delete;

    CTypedChannelCollection* Clone() const override { return new CTypedChannelCollection(*this, true); }

    // Only a view of the same code over an equal collection.
    bool Equals(const CObject& other) const override
    {
        const auto* view = dynamic_cast<const CTypedChannelCollection*>(&other);
        return view != nullptr && m_collection->IsEqual(*view->m_collection);
    }

    friend bool operator==(const CTypedChannelCollection& a, const CTypedChannelCollection& b)
    {
        return a.m_collection->IsEqual(*b.m_collection);
    }

    void Reset(std::int32_t count) override { m_collection->Reset(count); }
    void Update() override { m_collection->Update(); }
    bool IsValid() const override { return m_collection->IsValid(); }

    // The collection's own check, and every element a Channel or a null channel.
    bool IsConsistent() const override
    {
        if (!m_collection->IsConsistent())
            return false;
        for (const auto& element : *m_collection) {
            if (dynamic_cast<const Channel*>(element.get()) == nullptr &&
                dynamic_cast<const CNullChannel*>(element.get()) == nullptr)
                return false;
        }
        return true;
    }

    bool IsStereo() const override { return m_collection->IsStereo(); }
    CWaveFormat GetWaveFormat() const override { return m_collection->GetWaveFormat(); }
    void SetRange(const CLocationRange& range) override { m_collection->SetRange(range); }
    CLocationRange GetRange() const override { return m_collection->GetRange(); }

    // The collection itself, not a copy.
    boost::shared_ptr<CChannelCollection> GetChannelCollection() const { return m_collection; }

    const Vector* GetVector() const override { return m_collection.get(); }
    Vector* GetVector() override { return m_collection.get(); }

private:
    boost::shared_ptr<CChannelCollection> m_collection;
};

// Made once per format in the library, like the channels themselves.
#define SL_TYPED_CHANNEL_CLASSES(prefix, Code) \
    prefix template class IStlSharedPtrVector<CChannel<Code>>; \
    prefix template class CStlSharedPtrVectorMixin<IChannel, CChannel<Code>>; \
    prefix template class CTypedChannelCollection<Code>;
#define SL_EXTERN_TYPED_CHANNEL_CLASSES(Code) SL_TYPED_CHANNEL_CLASSES(extern, Code)
SL_FOR_EACH_SAMPLE_FORMAT(SL_EXTERN_TYPED_CHANNEL_CLASSES)
#undef SL_EXTERN_TYPED_CHANNEL_CLASSES

// A view over a new sharing copy of collection: the view has its own vector
// (adding or removing channels leaves collection alone) while the channels
// themselves are shared.
template <SampleFormatCode Code>
boost::shared_ptr<CTypedChannelCollection<Code>> MakeTypedChannelCollection(const CChannelCollection& collection)
{
    return boost::make_shared<CTypedChannelCollection<Code>>(boost::make_shared<CChannelCollection>(collection, false));
}

// The collection behind view; empty for an empty view.
template <SampleFormatCode Code>
boost::shared_ptr<CChannelCollection> ToChannelCollection(boost::shared_ptr<CTypedChannelCollection<Code>> view)
{
    return view ? view->GetChannelCollection() : boost::shared_ptr<CChannelCollection>();
}

} // namespace SL

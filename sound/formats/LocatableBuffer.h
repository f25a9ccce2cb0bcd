#pragma once

#include "sound/formats/Locatable.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace SL {

// Samples of one element type laid out contiguously from a first frame:
// element i belongs to frame start + i. Accessors do no checking, so that the
// copy and conversion loops can run over raw pointers.
template <class T>
class ILocatableBuffer : public virtual ILocatable2D
{
public:
    // Exchanges contents and start with another buffer of the same class;
    // std::bad_cast for any other.
    virtual void Swap(ILocatableBuffer& other) = 0;
    // Null when the buffer holds no element.
    virtual T* GetData() = 0;
    virtual const T* GetData() const = 0;
    virtual T* GetEnd() = 0;
    virtual const T* GetEnd() const = 0;
    // The element of a frame; only frames in the range, or its end to form an
    // end pointer.
    virtual T* GetAt(std::int32_t location) = 0;
    virtual const T* GetAt(std::int32_t location) const = 0;
    virtual std::size_t GetSize() const = 0;
    // New buffers owned by the caller alone: a copy of the range's samples
    // starting at data, or zeros.
    virtual boost::shared_ptr<ILocatableBuffer> CreateBuffer(const T* data, const CLocationRange& range) const = 0;
    virtual boost::shared_ptr<ILocatableBuffer> CreateBuffer(const CLocationRange& range) const = 0;
};

// The element count of a range. An end before the start is refused before
// anything is allocated or changed (taken as unsigned it would ask for
// gigabytes); the difference is taken in 64 bits, where it cannot overflow.
inline std::size_t LocationRangeLength(const CLocationRange& range)
{
    const std::int64_t length = static_cast<std::int64_t>(range.end) - range.start;
    if (length < 0)
        throw std::length_error("location range ends before it starts");
    return static_cast<std::size_t>(length);
}

namespace Detail {

// Elements made without a value are left unset (default-initialised) rather
// than zeroed, so that a buffer about to be overwritten whole is not written
// twice. Everything else that grows a buffer passes its zero explicitly.
template <class T>
class CDefaultInitAllocator : public std::allocator<T>
{
public:
    template <class U>
    struct rebind
    {
        using other = CDefaultInitAllocator<U>;
    };

    CDefaultInitAllocator() = default;
    template <class U>
    CDefaultInitAllocator(const CDefaultInitAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace Detail

template <class T>
class CLocatableBuffer : public ILocatableBuffer<T>
{
public:
    CLocatableBuffer() = default;

    explicit CLocatableBuffer(const CLocationRange& range)
        : m_samples(LocationRangeLength(range), T{})
        , m_start(range.start)
    {
    }

    CLocatableBuffer(const T* data, const CLocationRange& range)
        : m_start(range.start)
    {
        const std::size_t length = LocationRangeLength(range);
        if (length != 0)
            m_samples.assign(data, data + length);
    }

    CLocatableBuffer(const CLocatableBuffer&) = default;
    CLocatableBuffer& operator=(const CLocatableBuffer&) = default;

    // Resizes by index (element i stays element i, now at frame range.start +
    // i; new elements are zero) and then moves the start. Throws
    // std::length_error for an end before the start, changing nothing.
    void SetRange(const CLocationRange& range) override
    {
        m_samples.resize(LocationRangeLength(range), T{});
        m_start = range.start;
    }

    // SetRange for a caller that writes every new element at once: they are
    // left unset instead of zeroed.
    void SetRangeForOverwrite(const CLocationRange& range)
    {
        m_samples.resize(LocationRangeLength(range));
        m_start = range.start;
    }

    CLocationRange GetRange() const override
    {
        return {m_start, static_cast<std::int32_t>(m_start + static_cast<std::int64_t>(m_samples.size()))};
    }

    void Swap(ILocatableBuffer<T>& other) override
    {
        auto& same = dynamic_cast<CLocatableBuffer&>(other);
        m_samples.swap(same.m_samples);
        std::swap(m_start, same.m_start);
    }

    T* GetData() override { return const_cast<T*>(std::as_const(*this).GetData()); }
    const T* GetData() const override { return m_samples.empty() ? nullptr : m_samples.data(); }
    T* GetEnd() override { return const_cast<T*>(std::as_const(*this).GetEnd()); }
    const T* GetEnd() const override
    {
        const T* data = GetData();
        return data == nullptr ? nullptr : data + m_samples.size();
    }

    T* GetAt(std::int32_t location) override { return const_cast<T*>(std::as_const(*this).GetAt(location)); }
    const T* GetAt(std::int32_t location) const override
    {
        const std::int64_t offset = static_cast<std::int64_t>(location) - m_start;
        // The start of an empty buffer is its null data pointer.
        return offset == 0 ? GetData() : m_samples.data() + offset;
    }

    std::size_t GetSize() const override { return m_samples.size(); }

    boost::shared_ptr<ILocatableBuffer<T>> CreateBuffer(const T* data, const CLocationRange& range) const override
    {
        return boost::make_shared<CLocatableBuffer>(data, range);
    }

    boost::shared_ptr<ILocatableBuffer<T>> CreateBuffer(const CLocationRange& range) const override
    {
        return boost::make_shared<CLocatableBuffer>(range);
    }

    // Same start and equal elements (floating-point values compare as numbers).
    friend bool operator==(const CLocatableBuffer& a, const CLocatableBuffer& b)
    {
        return a.m_start == b.m_start && a.m_samples == b.m_samples;
    }

protected:
    std::vector<T, Detail::CDefaultInitAllocator<T>> m_samples;
    std::int32_t m_start = 0;
};

} // namespace SL

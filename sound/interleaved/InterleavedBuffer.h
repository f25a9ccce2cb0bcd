#pragma once

#include "foundation/gt/Endianed.h"
#include "sound/formats/ByteOrder.h"
#include "sound/formats/SampleFormat.h"

#include <boost/iterator/iterator_facade.hpp>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

// A view on interleaved sample bytes: frame after frame, channels 0 to N - 1
// within a frame, each sample BytesPerSample(Code) bytes in the view's byte
// order (0 big-endian, 1 little-endian; every multi-byte value, the parts of a
// complex or a point included, follows it). The view owns nothing: whoever owns
// the bytes keeps them alive while it or its iterators are used.
//
// Iterators walk a span of adjacent columns frame by frame; the builders use
// one-column spans, which step exactly one frame per sample. Nothing is
// checked: callers keep column ranges inside [0, N) and walks inside the bytes.

namespace SL {

// Columns [first, end) of an interleaved buffer.
struct CColumnRange
{
    std::int32_t first = 0;
    std::int32_t end = 0;
};

template <SampleFormatCode Code>
class CInterleavedBuffer : public GT::CEndianed
{
public:
    using Element = SampleElement<Code>;
    static constexpr std::int32_t kSampleSize = BytesPerSample(Code);
    static_assert(kSampleSize > 0, "no interleaved layout for this code");
    static_assert(std::is_trivially_copyable_v<Element>);

    class COutputIterator;

    // A position in the buffer. The position is kept as the buffer's first byte
    // plus an offset, so a walk may step past the last byte (a column other than
    // 0 ends there) without ever forming an out-of-range pointer.
    class CIteratorBase : public GT::CEndianed
    {
    public:
        // Written through by the output iterator's dereference.
        class COutputProxy
        {
        public:
            explicit COutputProxy(CIteratorBase* position) : m_position(position) {}
            COutputProxy(const COutputProxy&) = delete;
            COutputProxy& operator=(const COutputProxy&) = delete;

            COutputProxy& operator=(const Element& value)
            {
                m_position->Store(value);
                return *this;
            }

        private:
            friend class COutputIterator;
            CIteratorBase* m_position;
        };

        CIteratorBase(int byteOrder, unsigned char* base, std::int32_t channelCount, CColumnRange columns,
                      std::ptrdiff_t byteOffset = 0)
            : GT::CEndianed(byteOrder)
            , m_base(base)
            , m_firstColumn(columns.first)
            , m_lastColumn(columns.end - 1)
            , m_frameRemainder((static_cast<std::ptrdiff_t>(channelCount) - (columns.end - columns.first) + 1)
                               * kSampleSize)
            , m_column(columns.first)
            , m_offset(byteOffset + static_cast<std::ptrdiff_t>(columns.first) * kSampleSize)
        {
        }

        CIteratorBase(const CIteratorBase&) = default;

        // Takes the other's position only; the byte order stays this one's.
        CIteratorBase& operator=(const CIteratorBase& other)
        {
            m_base = other.m_base;
            m_firstColumn = other.m_firstColumn;
            m_lastColumn = other.m_lastColumn;
            m_frameRemainder = other.m_frameRemainder;
            m_column = other.m_column;
            m_offset = other.m_offset;
            return *this;
        }

        void Increment()
        {
            if (m_column < m_lastColumn) {
                m_offset += kSampleSize;
                ++m_column;
            } else {
                m_offset += m_frameRemainder;
                m_column = m_firstColumn;
            }
        }

        // Positions are the same when they address the same byte; span and
        // byte order play no part.
        bool Equals(const CIteratorBase& other) const { return Address() == other.Address(); }

        // Only for a position inside the bytes.
        unsigned char* GetBytePointer() const { return m_base + m_offset; }

        std::int32_t GetColumn() const { return m_column; }

        // Exchanges positions; each keeps its byte order.
        void Swap(CIteratorBase& other)
        {
            CIteratorBase mine(*this);
            *this = other;
            other = mine;
        }

        // A two-double sample in or out of the byte order (the same operation
        // both ways): each double reversed on its own, their order kept.
        template <class Pair>
        Pair ApplyByteOrder(const Pair& value) const
        {
            return IsNativeByteOrder() ? value : ReverseBytesDoublePair(value);
        }

        // The sample at the position, with the byte order undone.
        Element Load() const { return LoadSample(*this, m_base + m_offset); }

        // Stores a sample at the position in the byte order.
        void Store(const Element& value)
        {
            unsigned char* bytes = m_base + m_offset;
            if constexpr (Code == INTEGER24) {
                WriteInt24(value, bytes);
            } else {
                const Element stored = ApplyOrder(*this, value);
                std::memcpy(bytes, &stored, sizeof(Element));
            }
        }

    private:
        std::uintptr_t Address() const { return reinterpret_cast<std::uintptr_t>(m_base) + m_offset; }

        unsigned char* m_base;
        std::int32_t m_firstColumn;
        std::int32_t m_lastColumn;
        std::ptrdiff_t m_frameRemainder;
        std::int32_t m_column;
        std::ptrdiff_t m_offset;
    };

    class CInputIterator
        : public boost::iterator_facade<CInputIterator, Element, boost::forward_traversal_tag, Element, std::int32_t>
        , public CIteratorBase
    {
    public:
        using CIteratorBase::CIteratorBase;

        Element Dereference() const { return this->Load(); }

    private:
        friend class boost::iterator_core_access;
        Element dereference() const { return Dereference(); }
        void increment() { this->Increment(); }
        bool equal(const CInputIterator& other) const { return this->Equals(other); }
    };

    class COutputIterator
        : public boost::iterator_facade<COutputIterator, typename CIteratorBase::COutputProxy,
                                        boost::forward_traversal_tag, typename CIteratorBase::COutputProxy&,
                                        std::int32_t>
        , public CIteratorBase
    {
    public:
        using COutputProxy = typename CIteratorBase::COutputProxy;

        COutputIterator(int byteOrder, unsigned char* base, std::int32_t channelCount, CColumnRange columns)
            : CIteratorBase(byteOrder, base, channelCount, columns)
            , m_proxy(this)
        {
        }

        // A copy writes through its own proxy, never through the original's.
        COutputIterator(const COutputIterator& other)
            : CIteratorBase(other)
            , m_proxy(this)
        {
        }

        COutputIterator& operator=(const COutputIterator& other)
        {
            CIteratorBase::operator=(other);
            return *this;
        }

    private:
        friend class boost::iterator_core_access;
        COutputProxy& dereference() const { return m_proxy; }
        void increment() { this->Increment(); }
        bool equal(const COutputIterator& other) const { return this->Equals(other); }

        mutable COutputProxy m_proxy;
    };

    // The sample stored at bytes in order's byte order.
    static Element LoadSample(const GT::CEndianed& order, const unsigned char* bytes)
    {
        if constexpr (Code == INTEGER24) {
            return order.ReadInt24(bytes);
        } else {
            Element value;
            std::memcpy(&value, bytes, sizeof(Element));
            return ApplyOrder(order, value);
        }
    }

    CInterleavedBuffer(int byteOrder, unsigned char* firstByte, unsigned char* endByte, std::int32_t channelCount)
        : GT::CEndianed(byteOrder)
        , m_firstByte(firstByte)
        , m_endByte(endByte)
        , m_channelCount(channelCount)
    {
    }

    CInputIterator BeginInput(CColumnRange columns) const
    {
        return CInputIterator(GetByteOrder(), m_firstByte, m_channelCount, columns);
    }

    // Where a walk from BeginInput over every whole frame of the bytes stops.
    CInputIterator EndInput(CColumnRange columns) const
    {
        return CInputIterator(GetByteOrder(), m_firstByte, m_channelCount, columns, m_endByte - m_firstByte);
    }

    // Writers count their samples; there is no end position.
    COutputIterator BeginOutput(CColumnRange columns) const
    {
        return COutputIterator(GetByteOrder(), m_firstByte, m_channelCount, columns);
    }

    std::int32_t GetChannelCount() const { return m_channelCount; }

private:
    // Byte order of the stored form, its own inverse.
    static Element ApplyOrder(const GT::CEndianed& order, const Element& value)
    {
        if constexpr (sizeof(Element) == 1)
            return value;
        else if constexpr (Code == FLOAT32)
            return order.ConvertFloat(value);
        else if constexpr (Code == COMPLEX32)
            return order.ConvertComplexFloat(value);
        else if constexpr (Code == COMPLEX64 || Code == POINT64)
            return order.IsNativeByteOrder() ? value : ReverseBytesDoublePair(value);
        else
            return order.IsNativeByteOrder() ? value : GT::CEndianness::Reversed(value);
    }

    unsigned char* m_firstByte;
    unsigned char* m_endByte;
    std::int32_t m_channelCount;
};

} // namespace SL

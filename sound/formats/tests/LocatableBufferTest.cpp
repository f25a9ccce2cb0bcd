/*
 * Checks a buffer whose elements are addressed by position in a range, where the end is not part
 * of the range. The typed tests repeat the same steps for each element type in AllSampleFormats,
 * and the plain ones use short and float for details that need readable numbers. Together they
 * show that changing the range keeps elements by their offset from the start, that created buffers
 * share nothing with their source, and that refused calls leave the buffer as it was.
 */
#include "sound/formats/LocatableBuffer.h"
#include "sound/formats/tests/SampleFormatTestTypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// An empty fixture is enough: it only carries the format, whose value selects the element type
// through SL::SampleElement.
template <class Format>
class LocatableBufferOfEveryElement : public ::testing::Test
{
};
TYPED_TEST_SUITE(LocatableBufferOfEveryElement, SLTest::AllSampleFormats);

TYPED_TEST(LocatableBufferOfEveryElement, RangeFollowsTheElementsAndRefusesAnEndBeforeTheStart)
{
    using T = SL::SampleElement<TypeParam::value>;
    SL::CLocatableBuffer<T> buffer;
    EXPECT_EQ(buffer.GetRange(), (SL::CLocationRange{0, 0}));
    EXPECT_EQ(buffer.GetSize(), 0u);
    // An empty buffer has no storage, but start and end are equal, so a loop from one to the other
    // does nothing.
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetEnd(), buffer.GetData());

    // 14 - 10 = 4 elements, each with the value of T(). Positions passed to GetAt count from the
    // range's start, so 10 is the first element.
    buffer.SetRange({10, 14});
    ASSERT_EQ(buffer.GetSize(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(buffer.GetData()[i] == T()) << i;
    *buffer.GetAt(10) = SLTest::MakeSample<T>(1);
    *buffer.GetAt(11) = SLTest::MakeSample<T>(2);

    // An end before the start: the length error for every element type, and
    // nothing changes (taken as unsigned it would ask for gigabytes).
    const SL::CLocationRange inverted[] = {
        {10, 5},
        {-1, -2},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
    };
    // Both ways to set a range and both forms of CreateBuffer must check it. The last call passes
    // a valid data pointer, so the range alone causes the error.
    for (const SL::CLocationRange& range : inverted) {
        EXPECT_THROW(buffer.SetRange(range), std::length_error);
        EXPECT_THROW(SL::CLocatableBuffer<T>{range}, std::length_error);
        EXPECT_THROW(buffer.CreateBuffer(range), std::length_error);
        EXPECT_THROW(buffer.CreateBuffer(buffer.GetData(), range), std::length_error);
    }
    // The check has to come before the buffer is touched, or a refused call could lose the range
    // or the samples.
    EXPECT_EQ(buffer.GetRange(), (SL::CLocationRange{10, 14}));
    EXPECT_TRUE(*buffer.GetAt(11) == SLTest::MakeSample<T>(2));

    // Shrinking keeps elements by index and moves the start with them.
    buffer.SetRange({0, 2});
    EXPECT_EQ(buffer.GetRange(), (SL::CLocationRange{0, 2}));
    EXPECT_TRUE(*buffer.GetAt(0) == SLTest::MakeSample<T>(1));
    EXPECT_TRUE(*buffer.GetAt(1) == SLTest::MakeSample<T>(2));
}

TYPED_TEST(LocatableBufferOfEveryElement, CreateBufferMakesIndependentCopies)
{
    using T = SL::SampleElement<TypeParam::value>;
    const std::vector<T> data = {SLTest::MakeSample<T>(1), SLTest::MakeSample<T>(2), SLTest::MakeSample<T>(3)};
    SL::CLocatableBuffer<T> source(data.data(), {5, 8});
    // Given only a range, CreateBuffer takes the element type from the source but none of its
    // samples.
    auto zeros = source.CreateBuffer({10, 13});
    EXPECT_EQ(zeros->GetRange(), (SL::CLocationRange{10, 13}));
    EXPECT_TRUE(*zeros->GetAt(12) == T());
    auto copy = source.CreateBuffer(source.GetData(), source.GetRange());
    *source.GetAt(6) = T();
    EXPECT_TRUE(*copy->GetAt(6) == SLTest::MakeSample<T>(2));
    // The length follows from the range, 8 - 5 = 3, and data must hold at least that many
    // elements.
    EXPECT_EQ(copy->GetEnd() - copy->GetData(), 3);
}

struct RangeCase
{
    const char* name;
    SL::CLocationRange from;
    SL::CLocationRange to;
    std::vector<short> expected; // elements after the change
};

TEST(LocatableBuffer, SetRangeResizesByIndex)
{
    // Elements are matched by offset, not by position. Going from 100..110 to 105..110 leaves five
    // elements, and these are the first five, 0 to 4, not the samples 5 to 9 that used to lie at
    // those positions.
    const std::vector<RangeCase> cases = {
        {"move back keeps every sample", {100, 110}, {50, 60}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"shorter drops the end", {100, 110}, {100, 105}, {0, 1, 2, 3, 4}},
        {"later start does not cut the front", {100, 110}, {105, 110}, {0, 1, 2, 3, 4}},
        {"longer appends zeros", {0, 3}, {0, 5}, {0, 1, 2, 0, 0}},
        {"empty at a place", {100, 110}, {10, 10}, {}},
    };
    for (const RangeCase& c : cases) {
        SL::CLocatableBuffer<short> buffer(c.from);
        // Each sample holds its own offset from the start, so the expected lists show directly
        // which old elements survived.
        for (std::int32_t frame = c.from.start; frame < c.from.end; ++frame)
            *buffer.GetAt(frame) = static_cast<short>(frame - c.from.start);
        buffer.SetRange(c.to);
        EXPECT_EQ(buffer.GetRange(), c.to) << c.name;
        EXPECT_EQ(std::vector<short>(buffer.GetData(), buffer.GetEnd()), c.expected) << c.name;
    }
}

TEST(LocatableBuffer, EqualityAndSwap)
{
    const short samples[] = {1, 2, 3};
    SL::CLocatableBuffer<short> a(samples, {0, 3});
    SL::CLocatableBuffer<short> b(samples, {0, 3});
    SL::CLocatableBuffer<short> later(samples, {1, 4});
    EXPECT_TRUE(a == b);
    // The samples are the same and only the place differs, which is enough to make the buffers
    // unequal.
    EXPECT_FALSE(a == later);

    SL::CLocatableBuffer<float> nan({0, 1});
    *nan.GetData() = std::numeric_limits<float>::quiet_NaN();
    // Elements are compared by value even when both sides are the same buffer, and NaN is not
    // equal to itself.
    EXPECT_FALSE(nan == nan);

    SL::CLocatableBuffer<short> other({7, 8});
    // Ranges and samples change hands together, so the old position 2 with its sample 3 is now
    // found in other.
    a.Swap(other);
    EXPECT_EQ(a.GetRange(), (SL::CLocationRange{7, 8}));
    EXPECT_EQ(*other.GetAt(2), 3);

    // Another class of buffer over the same element is refused before
    // anything changes.
    struct COther : SL::ILocatableBuffer<short>
    {
        // These bodies only make the class complete; what counts is that its type differs from
        // that of a.
        void SetRange(const SL::CLocationRange&) override {}
        SL::CLocationRange GetRange() const override { return {}; }
        void Swap(ILocatableBuffer&) override {}
        short* GetData() override { return nullptr; }
        const short* GetData() const override { return nullptr; }
        short* GetEnd() override { return nullptr; }
        const short* GetEnd() const override { return nullptr; }
        short* GetAt(std::int32_t) override { return nullptr; }
        const short* GetAt(std::int32_t) const override { return nullptr; }
        std::size_t GetSize() const override { return 0; }
        boost::shared_ptr<ILocatableBuffer> CreateBuffer(const short*, const SL::CLocationRange&) const override
        {
            return {};
        }
        boost::shared_ptr<ILocatableBuffer> CreateBuffer(const SL::CLocationRange&) const override { return {}; }
    } stranger;
    // The interface lets any buffer of the same element through, so the class can only be checked
    // at run time. std::bad_cast is what a failed dynamic_cast to a reference throws.
    EXPECT_THROW(a.Swap(stranger), std::bad_cast);
    EXPECT_EQ(a.GetRange(), (SL::CLocationRange{7, 8}));
}

} // namespace

/*
 * Checks how a transaction's Capture hands recorded samples to its source, with no audio device
 * involved. A buffer of three stereo frames goes first to a source that is also an output
 * iterator, then to one that can only be read. The first must fill up and report completion; the
 * second must be refused and left where it stood.
 */
#include "audio/AudioDeviceBase.h"
#include "audio/tests/AudioTestSources.h"
#include "sound/waves/FileSampleIterator.h"
#include "sound/waves/ReferentialSampleBuffer.h"
#include "sound/waves/SampleTransformer.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace SL;
using SL::Testing::CRampSource;

namespace {

// The common part of a transaction, with the 16-bit transformer a stream of
// that format gets.
class CBareTransaction : public CAudioDeviceBase::ATransaction
{
public:
    explicit CBareTransaction(boost::shared_ptr<IInputSampleIterator> source) : ATransaction(std::move(source))
    {
        transformer = CreateSampleTransformer(CBitDepth(INTEGER16));
    }
    // Fixed answers are enough, as the test calls Capture directly and never runs a stream.
    bool IsOpen() const override { return true; }
    bool Start() override { return true; }
    bool IsFinished() const override { return false; }
    bool IsLost() const override { return false; }
    bool End() override { return true; }
};

// A source that also takes samples: stereo 16-bit frames, room for `frames`.
class CRecorder : public ITypedInputSampleIterator<INTEGER16>, public ITypedOutputSampleIterator<INTEGER16>
{
public:
    // Room is counted in single samples, two per frame, so 2 frames give room for 4.
    explicit CRecorder(std::int32_t frames) : attribute(CBitDepth(INTEGER16), 44100.0, 2, frames, 1), room(frames * 2) {}

    bool HasNext() const override { return static_cast<std::int32_t>(taken.size()) < room; }
    // Put only holds a value; it is Next that stores it, so a sample counts towards the room once
    // the writer has stepped past it.
    void Next() override { taken.push_back(pending); }
    std::int16_t Get() const override { return 0; }
    void Put(const std::int16_t& value) override { pending = value; }
    const CSampleAttribute& GetSampleAttribute() const override { return attribute; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return static_cast<std::int32_t>(taken.size() / 2); }

    std::vector<std::int16_t> taken;

private:
    CSampleAttribute attribute;
    std::int32_t room;
    std::int16_t pending = 0;
};

TEST(AudioTransactionTest, RecordedSamplesGoOnlyToASourceThatTakesThem)
{
    std::vector<std::int16_t> input = {1, -1, 2, -2, 3, -3};
    CReferentialSampleBufferFactory factory;
    factory.SetSampleAttribute(CSampleAttribute(CBitDepth(INTEGER16), 44100.0, 2, 0, GT::kNativeByteOrder));
    const boost::shared_ptr<ISampleBuffer> buffer = factory.CreateBuffer(input.data(), 3);
    ASSERT_TRUE(buffer);

    // Room for 2 of the 3 frames: HasNext turns false after four samples, so 3 and -3 must be left
    // out.
    auto recorder = boost::make_shared<CRecorder>(2);
    CBareTransaction recording(recorder);
    EXPECT_TRUE(recording.Capture(buffer.get()));
    EXPECT_EQ(recorder->taken, (std::vector<std::int16_t>{1, -1, 2, -2})) << "as many as it takes";
    EXPECT_TRUE(recording.IsCaptureComplete());

    // A source that only gives samples has nowhere to put them.
    auto player = boost::make_shared<CRampSource>(4);
    CBareTransaction playing(player);
    EXPECT_FALSE(playing.Capture(buffer.get()));
    // A refused capture must not step the source, or playing would lose samples.
    EXPECT_EQ(player->Delivered(), 0);
    EXPECT_FALSE(playing.IsCaptureComplete());
    EXPECT_EQ(input, (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3}));
}

} // namespace

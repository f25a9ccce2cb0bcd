// A program that ends without ever asking for its sound, while the audio
// library's start handed to a worker has not yet begun: the audio access waits
// for that start when it goes, and everything the start uses is still there
// then. The end is that of a process, so the program runs as a child; a wait
// in that end that is never let go fails the child within a minute.
#include "Editor/domain/model/AudioAccess.h"
#include "audio/PortAudioLibrary.h"
#include "foundation/gt/RunAside.h"
#include "platform/fakes/HangCeiling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(AudioAccessEnd, AStartStillToComeWhenTheProgramEndsFindsTheLibraryItStarts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Never left: it watches the end of the process too.
            const Platform::CHangCeiling ceiling("the end of a process whose audio start is still to come");
            GT::SetAsideWorkHeld(true);
            CAudioAccess::GetInstance().OpenInBackground();
            // The start's first step, taken here whether or not the worker has run.
            SL::GetPortAudioLibrary();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("runtime error")));
}

}  // namespace

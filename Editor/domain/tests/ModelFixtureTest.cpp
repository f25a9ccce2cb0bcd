// The model tests' fixture puts back what a test changed of the process and
// fails a test that changed it without saying so.
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "platform/fakes/ReportedFailures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fixture as a model test has it, around the body a case gives.
class ModelFixtureProbe final : public CModelFixture {
private:
    void TestBody() override {}
};

TEST(ModelFixtureEnvironment, ATestThatLeavesTheDeviceFolderOrTheLanguageFailsAndTheFixturesEnglishGoesBack)
{
    constexpr int kEnglish = GT::CLanguageStringTable::kEnglish;
    constexpr int kJapanese = GT::CLanguageStringTable::kJapanese;
    struct SCase {
        const char* what;
        int start;
        std::function<void()> body;
        const char* failure;  // none when null
    };
    const SCase cases[] = {
        {"the device folder left set", kEnglish, [] { ::setenv(DeviceFolderVariable, "/media/zt/", 1); },
         "the test left ZTE_DEVICE_FOLDER at \"/media/zt/\", not unset"},
        {"the messages left in Japanese", kEnglish,
         [] { PimGetLocalizedStrings().SetLanguage(kJapanese); },
         "the test left the messages in language 1, not 0"},
        {"the fixture's English in a Japanese process", kJapanese,
         [] { EXPECT_EQ(PimGetLocalizedStrings().GetLanguage(), GT::CLanguageStringTable::kEnglish); }, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestEnvironmentScope outer;
        outer.Unset(DeviceFolderVariable);
        outer.SetLanguage(c.start);
        const std::vector<std::string> failures = Platform::ReportedFailures([&] {
            ModelFixtureProbe fixture;
            c.body();
        });
        if (c.failure)
            EXPECT_THAT(failures, ::testing::ElementsAre(::testing::HasSubstr(c.failure)));
        else
            EXPECT_THAT(failures, ::testing::IsEmpty());
        EXPECT_EQ(PimGetLocalizedStrings().GetLanguage(), c.start);
        EXPECT_EQ(std::getenv(DeviceFolderVariable), nullptr);
    }
}

}  // namespace

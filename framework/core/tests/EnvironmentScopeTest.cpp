/*
 * Checks that an environment scope notices when a test leaves the message language or an
 * environment variable changed, and that it puts the old state back. Each test nests two scopes:
 * the outer one fixes a known starting state, and the inner one is created and destroyed while
 * failures are being collected, so its complaint arrives as text to compare and does not fail the
 * test itself.
 */
#include "framework/core/tests/EnvironmentScope.h"

#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "platform/fakes/ReportedFailures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kEnglish = GT::CLanguageStringTable::kEnglish;
constexpr int kJapanese = GT::CLanguageStringTable::kJapanese;

TEST(TestEnvironmentScope, FailsATestThatLeavesTheMessagesInAnotherLanguageAndPutsItBack)
{
    struct SCase {
        const char* what;
        int start;
        std::function<void(CTestEnvironmentScope&)> test;
        const char* failure;  // none when null
    };
    const SCase cases[] = {
        {"changed behind the scope", kEnglish, [](auto&) { PimGetLocalizedStrings().SetLanguage(kJapanese); },
         "the test left the messages in language 1, not 0"},
        // A fixture that sets English for its tests, and a test that leaves Japanese after it.
        {"set through the scope, then changed behind it", kEnglish,
         [](auto& scope) {
             // The scope now accepts English at the end, but the next line leaves Japanese, so
             // having used the scope once does not excuse a later change.
             scope.SetLanguage(kEnglish);
             PimGetLocalizedStrings().SetLanguage(kJapanese);
         },
         "the test left the messages in language 1, not 0"},
        {"set through the scope", kEnglish, [](auto& scope) { scope.SetLanguage(kJapanese); }, nullptr},
        // The fixture's English goes back to the Japanese it found.
        {"a fixture's English", kJapanese, [](auto& scope) { scope.SetLanguage(kEnglish); }, nullptr},
        {"declared", kEnglish,
         [](auto& scope) {
             // After a declaration any final language is accepted, yet the scope still puts the
             // starting one back.
             scope.DeclareLanguage();
             PimGetLocalizedStrings().SetLanguage(kJapanese);
         },
         nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Remembers the language from before the case, so each case starts from its own language
        // and leaves nothing to the next.
        CTestEnvironmentScope outer;
        outer.SetLanguage(c.start);
        const std::vector<std::string> failures = Platform::ReportedFailures([&] {
            // Must be local to the lambda: the check is in its destructor, which has to run while
            // failures are still collected.
            CTestEnvironmentScope scope;
            c.test(scope);
        });
        if (c.failure)
            EXPECT_THAT(failures, ElementsAre(HasSubstr(c.failure)));
        else
            EXPECT_THAT(failures, IsEmpty());
        // Read while the outer scope is still alive, so only the inner one can have put the
        // language back.
        EXPECT_EQ(PimGetLocalizedStrings().GetLanguage(), c.start);
    }
}

// The language's scope watches the variables as well.
TEST(TestEnvironmentScope, FailsATestThatLeavesAVariableChanged)
{
    Platform::CEnvironmentVariablesScope outer;
    outer.Set("LANG", "C.UTF-8");
    const std::vector<std::string> failures = Platform::ReportedFailures([] {
        // Nothing is set through this scope, so the change to LANG below happens behind it.
        const CTestEnvironmentScope scope;
        ::setenv("LANG", "ja_JP.UTF-8", 1);
    });
    EXPECT_THAT(failures, ElementsAre(HasSubstr("the test left LANG at \"ja_JP.UTF-8\", not at \"C.UTF-8\"")));
    EXPECT_STREQ(std::getenv("LANG"), "C.UTF-8");
}

}  // namespace

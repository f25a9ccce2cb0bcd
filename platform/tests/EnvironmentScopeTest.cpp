/*
 * Tests the guard that watches environment variables during a test. An outer scope fixes known
 * starting values, then each case runs its change under an inner scope. The inner scope's end
 * reports changes made behind its back and restores the values it found. Failures are captured as
 * text, so an expected one does not fail this test.
 */
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/ReportedFailures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Platform::CEnvironmentVariablesScope;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::optional<std::string> VariableNow(const char* name)
{
    // Null means unset; a variable set to an empty text still gives a value, so the two stay
    // distinct.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(EnvironmentVariablesScope, FailsATestThatLeavesAWatchedVariableChangedAndPutsEveryOneBack)
{
    // What the cases start from; the real environment comes back at the end.
    CEnvironmentVariablesScope outer;
    outer.Set("HOME", "/home/before");
    outer.Set("XDG_CONFIG_HOME", "/config/before");
    outer.Unset("LC_PAPER");
    outer.Unset("ZTE_DEVICE_FOLDER");
    // Starts unset, so finding it unset after the case that sets it shows that the inner scope
    // removed it.
    outer.Unset("JACK_NO_START_SERVER");
    struct SCase {
        const char* what;
        std::function<void(CEnvironmentVariablesScope&)> test;
        const char* failure;  // none when null
    };
    const SCase cases[] = {
        {"a folder changed", [](auto&) { ::setenv("XDG_CONFIG_HOME", "/elsewhere", 1); },
         "the test left XDG_CONFIG_HOME at \"/elsewhere\", not at \"/config/before\""},
        {"the home removed", [](auto&) { ::unsetenv("HOME"); }, "the test left HOME unset, not at \"/home/before\""},
        {"a locale variable added", [](auto&) { ::setenv("LC_PAPER", "de_DE.UTF-8", 1); },
         "the test left LC_PAPER at \"de_DE.UTF-8\", not unset"},
        {"the program's own", [](auto&) { ::setenv("ZTE_DEVICE_FOLDER", "/media/zt/", 1); },
         "the test left ZTE_DEVICE_FOLDER at \"/media/zt/\", not unset"},
        {"set through the scope, then to another value",
         [](auto& scope) {
             // Only the value set through the scope is excused. The later /third is reported
             // against /config/before, the value from before the scope, not against /second.
             scope.Set("XDG_CONFIG_HOME", "/second");
             ::setenv("XDG_CONFIG_HOME", "/third", 1);
         },
         "the test left XDG_CONFIG_HOME at \"/third\", not at \"/config/before\""},
        {"set through the scope", [](auto& scope) { scope.Set("XDG_CONFIG_HOME", "/second"); }, nullptr},
        {"removed through the scope", [](auto& scope) { scope.Unset("HOME"); }, nullptr},
        {"declared", [](auto& scope) {
             // Declaring a variable permits direct changes to it, but it is still put back at the
             // end.
             scope.Declare("HOME");
             ::setenv("HOME", "/home/sink", 1);
         },
         nullptr},
        {"an unwatched one set through the scope", [](auto& scope) { scope.Set("JACK_NO_START_SERVER", "1"); },
         nullptr},
        {"changed and put back by hand",
         [](auto&) {
             ::setenv("HOME", "/home/other", 1);
             ::setenv("HOME", "/home/before", 1);
         },
         nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The inner scope must end inside this call, because its destructor makes the report that
        // is captured here. ElementsAre then demands exactly one failure, so a second variable
        // wrongly reported would show.
        const std::vector<std::string> failures = Platform::ReportedFailures([&] {
            CEnvironmentVariablesScope scope;
            c.test(scope);
        });
        if (c.failure)
            EXPECT_THAT(failures, ElementsAre(HasSubstr(c.failure)));
        else
            EXPECT_THAT(failures, IsEmpty());
        // Checked after every case, failing or not: a reported change is undone too, and the next
        // case starts from the same values.
        EXPECT_EQ(VariableNow("HOME"), "/home/before");
        EXPECT_EQ(VariableNow("XDG_CONFIG_HOME"), "/config/before");
        EXPECT_EQ(VariableNow("LC_PAPER"), std::nullopt);
        EXPECT_EQ(VariableNow("ZTE_DEVICE_FOLDER"), std::nullopt);
        EXPECT_EQ(VariableNow("JACK_NO_START_SERVER"), std::nullopt);
    }
}

}  // namespace

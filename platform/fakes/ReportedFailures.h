#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Platform {

// The failures `run` reports (a helper's destructor among them), taken from the test
// that runs it: for the tests of helpers that fail a test.
inline std::vector<std::string> ReportedFailures(const std::function<void()>& run)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run();
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i)
        failures.push_back(results.GetTestPartResult(i).message());
    return failures;
}

}  // namespace Platform

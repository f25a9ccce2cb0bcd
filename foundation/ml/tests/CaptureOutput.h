#pragma once

#include "foundation/ml/Message.h"

namespace MlTest
{
// Collects what a dump writes, and how many writes it took.
class CCaptureOutput : public ML::ITextOutput
{
public:
    void Write(const std::string& text) override
    {
        written += text;
        ++writes;
    }
    std::string written;
    int writes = 0;
};

} // namespace MlTest

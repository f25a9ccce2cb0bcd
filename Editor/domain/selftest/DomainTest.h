#pragma once

#include "Editor/domain/selftest/ZTTest.h"

// The domain's self test: the model's write-and-read cycles, then every
// application message shown once as a question, so that a developer can
// check their texts; it stops at the first answer other than OK.
class CDomainTest : public CZTTest {
public:
    static CDomainTest& GetInstance();

    // The cycles' result; the messages do not change it.
    bool Run() override;
};

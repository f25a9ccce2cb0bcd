/*
 * Runs the cycles first and keeps their result, then asks the messages in index order, Japanese
 * above English, until an answer is not 0.
 */
#include "Editor/domain/selftest/DomainTest.h"

#include "Editor/domain/messages/AppMessages.h"

#include <string>

CDomainTest& CDomainTest::GetInstance()
{
    static CDomainTest test;
    return test;
}

bool CDomainTest::Run()
{
    const bool passed = AZTTest::Run();
    for (int i = 0; i < GetAppMessageCount(); ++i) {
        const CAppMessageEntry* entry = GetAppMessageEntry(i);
        const std::string text = std::string(entry->japanese) + "\n\n" + entry->english;
        if (AskAppQuestion(1, text, 0) != 0)
            break;
    }
    return passed;
}

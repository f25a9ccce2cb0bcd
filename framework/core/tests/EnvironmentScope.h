#pragma once

#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "platform/fakes/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <optional>

// The environment scope of the variables (platform/fakes/EnvironmentScope.h) with
// the language of the messages: put back when the scope ends, and a test that
// leaves it at a language it neither set through the scope nor declared fails.
class CTestEnvironmentScope : public Platform::CEnvironmentVariablesScope {
public:
    CTestEnvironmentScope() : m_language(PimGetLocalizedStrings().GetLanguage()) {}
    ~CTestEnvironmentScope()
    {
        const int language = PimGetLocalizedStrings().GetLanguage();
        if (language == m_language)
            return;
        if (!m_languageDeclared && m_expectedLanguage != language)
            ADD_FAILURE() << "the test left the messages in language " << language << ", not " << m_language;
        PimGetLocalizedStrings().SetLanguage(m_language);
    }

    // A language the test (or its fixture) chooses on purpose, put back when the
    // scope ends. The messages may be left in it; in another, the test fails.
    void SetLanguage(int language)
    {
        m_expectedLanguage = language;
        PimGetLocalizedStrings().SetLanguage(language);
    }
    // The code the test drives changes the language on purpose, to whichever:
    // a start in a Japanese locale.
    void DeclareLanguage() { m_languageDeclared = true; }

private:
    const int m_language;
    std::optional<int> m_expectedLanguage;
    bool m_languageDeclared = false;
};

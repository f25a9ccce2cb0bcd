#pragma once

#include "Editor/domain/Domain.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

// What a test changes of its process that the next test would find: the
// variables naming the user's folders (HOME, XDG_*), the locale (LANG,
// LANGUAGE, LC_*) and the device folder, and the language of the messages.
// All are put back when the scope ends, and a test that leaves one at a value
// it neither gave through the scope nor declared fails: otherwise the next
// test runs on what this one left, and the start or the fixture of the one
// after sets it again, so that no order of the tests shows it.
class CTestEnvironmentScope {
public:
    CTestEnvironmentScope() : m_saved(Watched()), m_language(PimGetLocalizedStrings().GetLanguage()) {}
    ~CTestEnvironmentScope()
    {
        std::set<std::string> names;
        for (const auto& [name, value] : m_saved)
            names.insert(name);
        for (const auto& [name, value] : Watched())
            names.insert(name);
        for (const std::string& name : names) {
            const auto saved = m_saved.find(name);
            const std::optional<std::string> before =
                saved == m_saved.end() ? std::nullopt : saved->second;
            const std::optional<std::string> after = Value(name);
            if (before == after)
                continue;
            const auto expected = m_expected.find(name);
            const bool declared =
                m_anyValue.contains(name) || (expected != m_expected.end() && expected->second == after);
            if (!declared)
                ADD_FAILURE() << "the test left " << name << " " << Described(after) << ", not "
                              << Described(before);
            if (before)
                ::setenv(name.c_str(), before->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        const int language = PimGetLocalizedStrings().GetLanguage();
        if (language != m_language) {
            if (!m_languageDeclared)
                ADD_FAILURE() << "the test left the messages in language " << language << ", not " << m_language;
            PimGetLocalizedStrings().SetLanguage(m_language);
        }
    }
    CTestEnvironmentScope(const CTestEnvironmentScope&) = delete;
    CTestEnvironmentScope& operator=(const CTestEnvironmentScope&) = delete;

    // A change the test makes on purpose, put back when the scope ends. The
    // variable may be left so; another value that the test leaves it at
    // still fails it.
    void Set(const std::string& name, const std::string& value)
    {
        Keep(name);
        m_expected[name] = value;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Keep(name);
        m_expected[name] = std::nullopt;
        ::unsetenv(name.c_str());
    }
    // What the code the test drives changes on purpose, to whatever value,
    // put back too: the sound library's sink sets HOME, a start in a Japanese
    // locale sets the language of the messages.
    void Declare(const std::string& name)
    {
        Keep(name);
        m_anyValue.insert(name);
    }
    void DeclareLanguage() { m_languageDeclared = true; }

private:
    // Any other variable is put back as it is now.
    void Keep(const std::string& name)
    {
        if (!IsWatched(name))
            m_saved.try_emplace(name, Value(name));
    }
    static bool IsWatched(const std::string& name)
    {
        return name == "HOME" || name == "LANG" || name == "LANGUAGE" || name == DeviceFolderVariable ||
               name.starts_with("XDG_") || name.starts_with("LC_");
    }
    static std::map<std::string, std::optional<std::string>> Watched()
    {
        std::map<std::string, std::optional<std::string>> watched;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (IsWatched(name))
                watched.emplace(name, Value(name));
        }
        return watched;
    }
    static std::optional<std::string> Value(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static std::string Described(const std::optional<std::string>& value)
    {
        return value ? "at \"" + *value + "\"" : "unset";
    }

    std::map<std::string, std::optional<std::string>> m_saved;
    std::map<std::string, std::optional<std::string>> m_expected;
    std::set<std::string> m_anyValue;
    const int m_language;
    bool m_languageDeclared = false;
};

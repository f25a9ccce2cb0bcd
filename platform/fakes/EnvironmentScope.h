#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Platform {

// What a test changes of its process's environment that the next test would find:
// the variables naming the user's folders (HOME, XDG_*), the locale (LANG,
// LANGUAGE, LC_*) and the program's own (ZTE_*, the device folder among them).
// All are put back when the scope ends, and a test that leaves one at a value it
// neither gave through the scope nor declared fails: otherwise the next test runs
// on what this one left, and the fixture of the one after may set it again, so
// that no order of the tests shows it. Tests above the framework's root hold
// CTestEnvironmentScope (framework/core/tests/EnvironmentScope.h), which adds the
// language of the messages.
class CEnvironmentVariablesScope {
public:
    CEnvironmentVariablesScope() : m_saved(Watched()) {}
    ~CEnvironmentVariablesScope()
    {
        std::set<std::string> names;
        for (const auto& [name, value] : m_saved)
            names.insert(name);
        for (const auto& [name, value] : Watched())
            names.insert(name);
        for (const std::string& name : names) {
            const auto saved = m_saved.find(name);
            const std::optional<std::string> before = saved == m_saved.end() ? std::nullopt : saved->second;
            const std::optional<std::string> after = Value(name);
            if (before == after)
                continue;
            const auto expected = m_expected.find(name);
            const bool declared =
                m_anyValue.contains(name) || (expected != m_expected.end() && expected->second == after);
            if (!declared)
                ADD_FAILURE() << "the test left " << name << " " << Described(after) << ", not " << Described(before);
            if (before)
                ::setenv(name.c_str(), before->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    CEnvironmentVariablesScope(const CEnvironmentVariablesScope&) = delete;
    CEnvironmentVariablesScope& operator=(const CEnvironmentVariablesScope&) = delete;

    // A change the test makes on purpose (no value: unset), put back when the
    // scope ends. The variable may be left so; another value that the test
    // leaves it at still fails it.
    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        Keep(name);
        m_expected[name] = value;
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    void Unset(const std::string& name) { Set(name, std::nullopt); }
    // What the code the test drives changes on purpose, to whatever value, put
    // back too.
    void Declare(const std::string& name)
    {
        Keep(name);
        m_anyValue.insert(name);
    }

private:
    // Any other variable is put back as it is now.
    void Keep(const std::string& name)
    {
        if (!IsWatched(name))
            m_saved.try_emplace(name, Value(name));
    }
    static bool IsWatched(const std::string& name)
    {
        return name == "HOME" || name == "LANG" || name == "LANGUAGE" || name.starts_with("XDG_") ||
               name.starts_with("LC_") || name.starts_with("ZTE_");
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
};

}  // namespace Platform

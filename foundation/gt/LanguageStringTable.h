#pragma once

// The program's messages in English (language 0) and Japanese (language 1), UTF-8, by id.

#include <map>
#include <string>

namespace GT {

class CLanguageStringTable {
public:
    static constexpr int kEnglish = 0;
    static constexpr int kJapanese = 1;

    // Any index other than 0 or 1 is ignored.
    void SetLanguage(int language);
    int GetLanguage() const { return m_language; }

    void SetString(int language, int id, const std::string& text);
    void RemoveString(int language, int id);
    void Clear();

    // The text in the current language. A missing id gives an empty text, never the
    // other language's text.
    const std::string& GetString(int id) const { return GetStringOf(m_language, id); }
    const std::string& GetStringOf(int language, int id) const;

    // Every English id also has a Japanese text.
    bool IsComplete() const;

private:
    static bool IsLanguage(int language) { return language == kEnglish || language == kJapanese; }

    int m_language = kEnglish;
    std::map<int, std::string> m_texts[2];
};

}  // namespace GT

/*
 * Keeps one id-to-text map per language and answers lookups from the current or a named one,
 * ignoring language indexes outside the two.
 */
#include "foundation/gt/LanguageStringTable.h"

#include <algorithm>

namespace GT {

void CLanguageStringTable::SetLanguage(int language) {
    if (IsLanguage(language)) {
        m_language = language;
    }
}

void CLanguageStringTable::SetString(int language, int id, const std::string& text) {
    if (IsLanguage(language)) {
        m_texts[language][id] = text;
    }
}

void CLanguageStringTable::RemoveString(int language, int id) {
    if (IsLanguage(language)) {
        m_texts[language].erase(id);
    }
}

void CLanguageStringTable::Clear() {
    m_texts[kEnglish].clear();
    m_texts[kJapanese].clear();
}

const std::string& CLanguageStringTable::GetStringOf(int language, int id) const {
    // Being static, the empty text can be returned by reference; a found text's reference lasts
    // only until that id is removed or the table cleared.
    static const std::string empty;
    if (!IsLanguage(language)) {
        return empty;
    }
    const auto found = m_texts[language].find(id);
    return found == m_texts[language].end() ? empty : found->second;
}

bool CLanguageStringTable::IsComplete() const {
    // Checks only that ids are present: Japanese-only ids and empty texts pass.
    return std::all_of(m_texts[kEnglish].begin(), m_texts[kEnglish].end(),
                       [this](const auto& text) { return m_texts[kJapanese].count(text.first) != 0; });
}

}  // namespace GT

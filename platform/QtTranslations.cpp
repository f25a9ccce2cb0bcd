/*
 * Keeps at most one Qt catalogue installed, held with its language in one static object. A change
 * removes the old catalogue first and stores the new one only after both loading and installing
 * succeed.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace Platform {

namespace {

struct SQtCatalogue {
    std::unique_ptr<QTranslator> translator;
    std::string language;
};

SQtCatalogue& InstalledQtCatalogue() {
    static SQtCatalogue catalogue;
    return catalogue;
}

}  // namespace

bool InstallQtTranslations(const std::string& language) {
    SQtCatalogue& installed = InstalledQtCatalogue();
    // Runs before the new load, so a failure leaves no catalogue and an empty language, not the
    // previous one.
    if (installed.translator) {
        QCoreApplication::removeTranslator(installed.translator.get());
        installed.translator.reset();
        installed.language.clear();
    }
    if (language.empty() || language == "en") {
        return true;
    }
    // "qt" is the catalogue that pulls in the modules' own (qtbase_ja and its siblings).
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    // Qt keeps only the raw pointer; moving the owner leaves the translator's address unchanged.
    installed.translator = std::move(translator);
    installed.language = language;
    return true;
}

std::string GetInstalledQtTranslations() { return InstalledQtCatalogue().language; }

}  // namespace Platform

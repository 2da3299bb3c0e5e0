/*
 * Loads Qt's Traditional Chinese (Taiwan) catalogue from Qt's translations folder and installs it
 * on the application.
 */
#include "widgets/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace oruk::gui {

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    // Parented to the application, so the application deletes it.
    auto* translator = new QTranslator(&app);
    // "qt_zh_TW.qm" gathers the modules' catalogues (qtbase and the others installed).
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan),
                          QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A failed load or install deletes the translator, and nothing stays installed.
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace oruk::gui

/*
 * Loads Qt's qtbase catalogue for the default locale and installs it only when the load succeeds;
 * app, as parent, then owns the translator.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void LoadQtTranslations(QCoreApplication* app)
{
    auto* translator = new QTranslator(app);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app->installTranslator(translator);
    else
        delete translator; // English, or no translation installed
}

#include "app/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool installTranslations(QTranslator& language, QTranslator& englishPlurals)
{
    const QString folder = QStringLiteral(":/i18n");
    // Installed first, so that the language's own catalogue is searched before it.
    if (englishPlurals.load(QStringLiteral("Ondrelle_en"), folder))
        QCoreApplication::installTranslator(&englishPlurals);
    // An English system finds the plural forms' file as its own: it is installed already.
    if (!language.load(QStringLiteral("Ondrelle_") + QLocale::system().name(), folder)
        || language.language().startsWith(QLatin1String("en")))
        return false;
    QCoreApplication::installTranslator(&language);
    return true;
}

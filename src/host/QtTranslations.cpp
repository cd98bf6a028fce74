/*
 * Loads Qt's French texts and installs them on the application object passed in.
 */
#include "host/QtTranslations.h"

#include "common/Logger.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tilva::host {

bool installQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    // For fr_FR, Qt looks for qtbase_fr_FR.qm, then for shorter names such as qtbase_fr.qm.
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        common::logger().warn("Traductions françaises de Qt introuvables dans "
                              + folder.toStdString() + " (paquet qt6-translations-l10n)");
        // Otherwise the unused translator would stay a child of the application until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace tilva::host

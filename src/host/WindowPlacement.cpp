/*
 * Keeps the window's geometry as one opaque value in an INI file, so reading and writing must
 * share the same key and file.
 */
#include "host/WindowPlacement.h"

#include "ui/frame/MainWindow.h"

#include <QSettings>
#include <QString>

namespace tilva::host {

namespace {

const QString kGeometryKey = QStringLiteral("fenetre/geometrie");

QString settingsFile(const std::filesystem::path &dataDir)
{
    return QString::fromStdString((dataDir / "window.ini").string());
}

} // namespace

QByteArray readPlacement(const std::filesystem::path &dataDir)
{
    // On a first start the key is missing and the result is an empty array, not an error.
    return QSettings(settingsFile(dataDir), QSettings::IniFormat).value(kGeometryKey).toByteArray();
}

void rememberPlacement(const ui::MainWindow &window, const std::filesystem::path &dataDir)
{
    QSettings settings(settingsFile(dataDir), QSettings::IniFormat);
    settings.setValue(kGeometryKey, window.saveGeometry());
    settings.sync();
}

} // namespace tilva::host

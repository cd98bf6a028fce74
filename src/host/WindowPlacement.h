#pragma once

#include <QByteArray>

#include <filesystem>

namespace tilva::ui {
class MainWindow;
}

namespace tilva::host {

// The window's size, position and maximised state between starts, kept in "window.ini" of the
// data folder (QSettings): each shop's folder remembers its own window.
QByteArray readPlacement(const std::filesystem::path &dataDir);
void rememberPlacement(const ui::MainWindow &window, const std::filesystem::path &dataDir);

} // namespace tilva::host

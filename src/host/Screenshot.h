#pragma once

#include <QString>

namespace tilva::ui {
class MainWindow;
}

namespace tilva::host {

inline constexpr int kScreenshotTimeoutMs = 15000;

// Runs the event loop until the window's screen has loaded, for at most timeoutMs.
// Answers whether it loaded.
bool waitForScreen(ui::MainWindow &window, int timeoutMs);

// Draws the window into a PNG file, noting the moment in the mark file when there is one.
// Answers false with the reason in error.
bool saveScreenshot(ui::MainWindow &window, const QString &file, const QString &markFile,
                    QString &error);

} // namespace tilva::host

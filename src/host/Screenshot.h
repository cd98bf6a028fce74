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

// Draws the window into a PNG file. Answers false with the reason in error.
bool saveScreenshot(ui::MainWindow &window, const QString &file, QString &error);

// When this variable names a file, the moment the settled screen has been painted (before
// the picture is encoded) is written there, in nanoseconds of the system's monotonic clock:
// the start-up benchmark reads it to time a start up to the first painted screen.
inline constexpr const char *kPaintedMarkVariable = "TILVA_PAINTED_MARK";
void notePaintedMark();

} // namespace tilva::host

#pragma once

class QString;

namespace tilva::ui {
class MainWindow;
}

namespace tilva::host {

// When this variable names a file, the moment the first settled screen has been painted is
// written there, in nanoseconds of the system's monotonic clock, and a normal start then ends:
// the start-up benchmark reads it to time a start up to its first settled frame.
inline constexpr const char *kPaintedMarkVariable = "TILVA_PAINTED_MARK";

// The file the variable names in this process's environment; empty without it. Read once by
// the host and handed to the two calls below.
QString paintedMarkFile();

// Writes the moment now in the mark file; does nothing when it is empty.
void notePaintedMark(const QString &markFile);

// With a mark file: once the window's screen has settled (the frame's auth check over, the
// screen loaded with its data) and then been painted, notes the moment and quits the event loop.
// Answers whether there is a mark file.
bool endAfterFirstSettledFrame(ui::MainWindow &window, const QString &markFile);

} // namespace tilva::host

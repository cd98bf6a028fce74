#pragma once

namespace tilva::ui {
class MainWindow;
}

namespace tilva::host {

// When this variable names a file, the moment the first settled screen has been painted is
// written there, in nanoseconds of the system's monotonic clock, and a normal start then ends:
// the start-up benchmark reads it to time a start up to its first settled frame.
inline constexpr const char *kPaintedMarkVariable = "TILVA_PAINTED_MARK";

// Writes the moment now in the file the variable names; does nothing without it.
void notePaintedMark();

// With the variable set: once the window's screen has settled (the frame's auth check over, the
// screen loaded with its data) and then been painted, notes the moment and quits the event loop.
// Answers whether the variable is set.
bool endAfterFirstSettledFrame(ui::MainWindow &window);

} // namespace tilva::host

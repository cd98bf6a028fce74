#pragma once

class QDialog;
class QWidget;

namespace tilva::ui {

// Once `dialog` closes, by any means, the keyboard focus goes back to `target`, or, without
// one, to the widget that had it when the dialog opened, and its window is activated again.
void returnFocusOnClose(QDialog *dialog, QWidget *target = nullptr);

} // namespace tilva::ui

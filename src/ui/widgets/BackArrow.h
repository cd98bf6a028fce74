#pragma once

class QToolButton;
class QWidget;

namespace tilva::ui {

// The left arrow at the top left of a screen; the screen says where it leads.
QToolButton *makeBackArrow(QWidget *parent);

} // namespace tilva::ui

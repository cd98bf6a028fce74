/*
 * Latches a screen's loaded state, setting the flag before the signal goes out.
 */
#include "ui/frame/Screen.h"

namespace tilva::ui {

Screen::Screen(QWidget *parent)
    : QWidget(parent)
{}

void Screen::markLoaded()
{
    if (loaded_) {
        return;
    }
    loaded_ = true;
    emit loaded();
}

} // namespace tilva::ui

/*
 * Builds a modal dialog from a scroll area that takes the spare height and a foot fixed below it,
 * then fits it to its content. Derived classes fill the two layouts; on show, fitHeight caps the
 * height, resizes to the size hints and lets placeWithin set the position. Before the dialog is
 * visible fitHeight only sets the cap, so a form that changes while shown needs another call to be
 * fitted again.
 */
#include "ui/widgets/FormDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tilva::ui {

FormDialog::FormDialog(double heightShare, int leastHeight, QWidget *parent)
    : QDialog(parent)
    , heightShare_(heightShare)
    , leastHeight_(leastHeight)
{
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    form_ = new QWidget(scroll);
    formLayout_ = new QVBoxLayout(form_);
    // The foot's top margin stands for the room the last field had above the buttons.
    formLayout_->setContentsMargins(24, 22, 24, 0);
    formLayout_->setSpacing(14);
    scroll->setWidget(form_);

    foot_ = new QWidget(this);
    buttonRow_ = new QHBoxLayout(foot_);
    buttonRow_->setContentsMargins(24, 18, 24, 24);
    buttonRow_->setSpacing(12);
    outer->addWidget(foot_);
}

void FormDialog::fitHeight()
{
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *where = window && window->screen() ? window->screen() : screen();
    const QRect room = where ? where->availableGeometry() : QRect(0, 0, 1200, 800);
    const int base = window ? window->height() : room.height();
    // Never taller than the screen, title bar included: the form scrolls instead.
    const int frame = isVisible() ? frameGeometry().height() - height() : 0;
    const int cap = std::max(1, room.height() - frame);
    // The least height wins over the share, and the screen over both: a window 900 high at 0.5
    // gives 450, a least height of 500 raises it to 500, and a cap of 480 cuts it to 480.
    setMaximumHeight(std::min(cap, std::max(leastHeight_, int(base * heightShare_))));
    if (isVisible()) {
        const int wanted = form_->sizeHint().height() + foot_->sizeHint().height() + 2;
        resize(width(), std::min(wanted, maximumHeight()));
        placeWithin(room, window);
    }
}

void FormDialog::placeWithin(const QRect &room, const QWidget *window)
{
    // Placed once its height is known: centred over the window, then kept on the screen.
    QRect at = frameGeometry();
    at.moveCenter(window ? window->frameGeometry().center() : room.center());
    // right() is left + width - 1, hence the + 1: in a room from 0 to 1199, a dialog 500 wide
    // starts at 700 at most. The inner max keeps the bounds in order, as std::clamp requires, when
    // the dialog is wider than the room; it then sits at the left edge.
    at.moveLeft(
        std::clamp(at.left(), room.left(), std::max(room.left(), room.right() - at.width() + 1)));
    at.moveTop(
        std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() - at.height() + 1)));
    move(at.topLeft());
}

void FormDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Comes after the base handler, which may place the dialog itself, so that this position
    // stands.
    fitHeight();
}

} // namespace tilva::ui

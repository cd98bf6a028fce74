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
    const int available
        = window ? window->height() : (screen() ? screen()->availableGeometry().height() : 800);
    setMaximumHeight(std::max(leastHeight_, int(available * heightShare_)));
    if (isVisible()) {
        const int wanted = form_->sizeHint().height() + foot_->sizeHint().height() + 2;
        resize(width(), std::min(wanted, maximumHeight()));
    }
}

void FormDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitHeight();
}

} // namespace tilva::ui

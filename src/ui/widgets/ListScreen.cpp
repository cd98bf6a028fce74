#include "ui/widgets/ListScreen.h"

#include "ui/frame/Palette.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

// The small ring alone, in the middle of the page.
QWidget *ringView(QWidget *parent)
{
    auto *waiting = new QWidget(parent);
    auto *layout = new QVBoxLayout(waiting);
    layout->addStretch(1);
    layout->addWidget(new Spinner(28, palette::emerald600, waiting), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return waiting;
}

} // namespace

ListScreenParts buildListScreen(QWidget *screen, const ListScreenShape &shape)
{
    makeGradientBackground(screen);
    auto *root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);

    ListScreenParts parts;
    QWidget *holder = screen;
    if (shape.waiting != ListScreenShape::Waiting::None) {
        parts.pages = new QStackedWidget(screen);
        root->addWidget(parts.pages);
        parts.pages->addWidget(shape.waiting == ListScreenShape::Waiting::Ring
                                   ? ringView(parts.pages)
                                   : makeLoadingView(shape.loadingText, parts.pages));
        holder = parts.pages;
    }

    QWidget *page = nullptr;
    QWidget *outer = nullptr;
    if (shape.scrolls) {
        auto *scroll = new QScrollArea(holder);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The gradient shows through.
        scroll->viewport()->setAutoFillBackground(false);
        page = new QWidget(scroll);
        page->setAutoFillBackground(false);
        scroll->setWidget(page);
        outer = scroll;
    } else {
        page = new QWidget(holder);
        outer = page;
    }
    if (parts.pages)
        parts.pages->addWidget(outer);
    else
        root->addWidget(outer);

    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(shape.margins);
    parts.column = new QWidget(page);
    parts.column->setMaximumWidth(shape.maxWidth);
    centre->addWidget(parts.column);
    parts.layout = new QVBoxLayout(parts.column);
    parts.layout->setContentsMargins(0, 0, 0, 0);
    parts.layout->setSpacing(shape.spacing);
    return parts;
}

} // namespace tilva::ui

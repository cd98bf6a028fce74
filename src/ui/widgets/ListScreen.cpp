/*
 * Lays out the common frame of a list screen and hands its parts back to the caller. A build call
 * nests an optional stack, an optional scroll area and a width-limited column; the heading call
 * then appends its row to that column. Widgets are owned through their Qt parents, so the returned
 * structs only carry pointers.
 */
#include "ui/widgets/ListScreen.h"

#include "ui/frame/Palette.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/widgets/BackArrow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

// The small ring alone, in the middle of the page.
QWidget *ringView(QWidget *parent)
{
    // Equal stretches above and below keep the ring at mid-height.
    auto *waiting = new QWidget(parent);
    auto *layout = new QVBoxLayout(waiting);
    layout->addStretch(1);
    layout->addWidget(new Spinner(28, palette::emerald600, waiting), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return waiting;
}

} // namespace

// Call it once per screen: a widget takes a single layout, and this installs it.
ListScreenParts buildListScreen(QWidget *screen, const ListScreenShape &shape)
{
    makeGradientBackground(screen);
    auto *root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);

    ListScreenParts parts;
    QWidget *holder = screen;
    // The waiting page goes in first, which gives it index 0 (kWaitingPage) and makes it the page
    // the stack opens on; the caller switches to kContentPage when its data is there. With
    // Waiting::None, parts.pages stays null, so check it before switching.
    if (shape.waiting != ListScreenShape::Waiting::None) {
        parts.pages = new QStackedWidget(screen);
        root->addWidget(parts.pages);
        parts.pages->addWidget(shape.waiting == ListScreenShape::Waiting::Ring
                                   ? ringView(parts.pages)
                                   : makeLoadingView(shape.loadingText, parts.pages));
        holder = parts.pages;
    }

    // `page` carries the content layout, `outer` is what gets placed in the frame: the scroll area
    // around the page, or the page itself.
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
    // Width beyond the maximum is shared by both sides: a 1000 px page with 24 px side margins has
    // 952 px, so a 600 px column gets 176 px more on each side.
    parts.column->setMaximumWidth(shape.maxWidth);
    centre->addWidget(parts.column);
    parts.layout = new QVBoxLayout(parts.column);
    parts.layout->setContentsMargins(0, 0, 0, 0);
    parts.layout->setSpacing(shape.spacing);
    return parts;
}

// Appends at the end of the column, so call it before adding the content that goes below.
ListScreenHeading addListScreenHeading(const ListScreenParts &parts, const QString &title,
                                       const QString &lineName)
{
    ListScreenHeading heading;
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    heading.back = makeBackArrow(parts.column);
    row->addWidget(heading.back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    heading.title = new QLabel(title, parts.column);
    setTextRole(heading.title, TextRole::Title);
    titles->addWidget(heading.title);
    // Without a name no label is made and heading.line stays null.
    if (!lineName.isEmpty()) {
        heading.line = new QLabel(parts.column);
        heading.line->setObjectName(lineName);
        setTextRole(heading.line, TextRole::Muted);
        titles->addWidget(heading.line);
    }
    row->addLayout(titles, 1);
    parts.layout->addLayout(row);
    return heading;
}

} // namespace tilva::ui

#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tilva::ui {

// How one of the list screens (products, cashiers, history, dashboard, settings) is framed.
struct ListScreenShape
{
    // What shows while the screen reads: nothing (the content stays), the small ring alone, or
    // the loading view with its text.
    enum class Waiting { None, Ring, LoadingView };

    Waiting waiting = Waiting::LoadingView;
    QString loadingText;
    // The content scrolls up and down inside the screen, never sideways.
    bool scrolls = false;
    // The column is centred in the width, never wider than this.
    int maxWidth = QWIDGETSIZE_MAX;
    QMargins margins{24, 16, 24, 24};
    int spacing = 16;
};

// The parts the screen fills: the stack (the waiting page first, the content second; none
// when it waits on nothing) and the centred column with its layout.
struct ListScreenParts
{
    static constexpr int kWaitingPage = 0;
    static constexpr int kContentPage = 1;

    QStackedWidget *pages = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;
};

// Gives `screen` the gradient background and the frame of `shape`.
ListScreenParts buildListScreen(QWidget *screen, const ListScreenShape &shape);

// The heading of a list screen, added to its column: the back arrow, the title and, when
// `lineName` is given, a muted line under the title (named so for tests and styles).
struct ListScreenHeading
{
    QToolButton *back = nullptr;
    QLabel *title = nullptr;
    QLabel *line = nullptr;
};
ListScreenHeading addListScreenHeading(const ListScreenParts &parts, const QString &title,
                                       const QString &lineName = {});

} // namespace tilva::ui

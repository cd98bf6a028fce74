#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

namespace tilva::ui {

class Router;

// How the one main window is set up; the host fills it from the application context.
struct WindowSettings
{
    QString title;
    QSize size{1200, 800};
    QSize minimumSize{800, 600};
    QIcon icon;
};

// Where a first window goes on a screen whose free area (less panels) is `available`: the wanted
// size, shrunk to fit with its frame, never below the minimum unless the area itself is
// smaller, and centred. The answer is the client area, frame excluded.
QRect fittedGeometry(QSize wanted, QSize minimum, const QRect &available, const QMargins &frame);

// The application icon in every size it is drawn in (16 to 256 px), from the resources.
QIcon applicationIcon();

// The one window of the application. It holds the router, which shows the screen of the
// current route; what unknown routes show is the frame's to say. The title is fixed at creation.
// What can wait until the first screen is on display waits for firstPainted: the icon first of
// all, since under a window system turning its six sizes into the window's icon takes longer
// than the first screen itself.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Without a first paint (a window started minimised), firstPainted comes this long after
    // the window was made.
    static constexpr int kFirstPaintFallbackMs = 1000;

    explicit MainWindow(const WindowSettings &settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    Router *router() const { return router_; }
    QString currentRoute() const;
    // True once the current screen has loaded (see Screen).
    bool isScreenLoaded() const;

    // Places the window, frame included, in the middle of the available area of its screen.
    void centreOnScreen();
    // Sizes and places the window inside the available area of its screen (fittedGeometry),
    // with the frame the window system has given it so far.
    void fitToScreen();
    // Puts the window back where saveGeometry() found it, maximised if it was, kept on a
    // screen; false (and nothing changed) when `saved` holds no placement.
    bool restorePlacement(const QByteArray &saved);

public slots:
    void navigate(const QString &route);
    // A full reload of the window at a route: the screen is rebuilt afresh.
    void reloadAt(const QString &route);

signals:
    void routeChanged(const QString &route);
    void screenLoaded();
    // Once: the window has been painted (or the fallback delay has passed), and holds its icon.
    void firstPainted();

protected:
    bool event(QEvent *event) override;

private:
    void afterFirstPaint();

    Router *router_;
    QIcon icon_;
    bool firstPaintDone_ = false;
    QSize wantedSize_;
    QSize minimumSize_;
};

} // namespace tilva::ui

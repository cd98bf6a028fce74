#pragma once

#include <QIcon>
#include <QMainWindow>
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

// The application icon in every size it is drawn in (16 to 256 px), from the resources.
QIcon applicationIcon();

// The one window of the application. It holds the router, which shows the screen of the
// current route; unknown routes show the not-found screen. The title is fixed at creation. The
// icon is given to the window once it has been painted: under a window system, turning its six
// sizes into the window's icon takes longer than the first screen itself.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Without a first paint (a window started minimised), the icon comes after this long.
    static constexpr int kIconFallbackMs = 1000;

    explicit MainWindow(const WindowSettings &settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    Router *router() const { return router_; }
    QString currentRoute() const;
    // True once the current screen has loaded (see Screen).
    bool isScreenLoaded() const;

    // Places the window, frame included, in the middle of the available area of its screen.
    void centreOnScreen();

public slots:
    void navigate(const QString &route);
    // A full reload of the window at a route: the screen is rebuilt afresh.
    void reloadAt(const QString &route);

signals:
    void routeChanged(const QString &route);
    void screenLoaded();
    // The window has been painted once and holds its icon.
    void firstPainted();

protected:
    bool event(QEvent *event) override;

private:
    void applyIcon();

    Router *router_;
    QIcon icon_;
    bool painted_ = false;
    bool iconApplied_ = false;
};

} // namespace tilva::ui

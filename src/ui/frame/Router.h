#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tilva::ui {

// A route text in the form the router keys on, normalised like a request path: one trailing
// "/" removed, percent-decoded (invalid UTF-8 becomes U+FFFD), empty gives "/"; a route
// without a leading "/" gets one, so that "pos" and "/pos" name the same screen.
QString normaliseRoute(const QString &route);

// Shows one screen at a time for the current route. The screen is created by its route's
// factory when the route is entered and destroyed when it is left, so every screen starts
// from a clean state each time it is shown. Routes without a factory show the fallback.
class Router : public QWidget
{
    Q_OBJECT

public:
    // Creates the screen for a route; the router takes ownership of the widget.
    using ScreenFactory = std::function<QWidget *(QWidget *parent)>;

    explicit Router(QWidget *parent = nullptr);
    ~Router() override;

    void registerRoute(const QString &path, ScreenFactory factory);
    bool hasRoute(const QString &path) const;
    // Used for every route that has no factory of its own.
    void setFallback(ScreenFactory factory);

    // The normalised route being shown; empty before the first navigation.
    QString currentRoute() const { return currentRoute_; }
    QWidget *currentScreen() const { return screen_; }
    // True when the current screen has loaded (see Screen); false while there is none.
    bool isCurrentLoaded() const;

public slots:
    // Shows the screen of the route. Navigating to the route already shown keeps its screen.
    void navigate(const QString &route);
    // Rebuilds the screen of the route afresh, even when it is the current one.
    void reloadAt(const QString &route);
    void reload() { reloadAt(currentRoute_); }

signals:
    void routeChanged(const QString &route);
    // The current screen has loaded; emitted once per screen.
    void currentLoaded();

private:
    void show(const QString &route);

    QVBoxLayout *layout_;
    QHash<QString, ScreenFactory> routes_;
    ScreenFactory fallback_;
    QString currentRoute_;
    QPointer<QWidget> screen_;
    // Bumped by every change of screen, so that a factory that navigates elsewhere while it
    // builds its screen wins over the navigation that called it.
    quint64 generation_ = 0;
};

} // namespace tilva::ui

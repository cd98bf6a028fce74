/*
 * Swaps the one visible screen when the route changes. Paths are normalised both on registration
 * and on navigation, so they meet in the same form; show then retires the old screen, builds the
 * new one and announces it. A generation counter lets a navigation started inside another one win.
 */
#include "ui/frame/Router.h"

#include "common/Utf8.h"
#include "ui/frame/Screen.h"

#include <QByteArray>
#include <QVBoxLayout>

namespace tilva::ui {

// "/a/" gives "/a", "a%20b" gives "/a b", and both "" and "/" give "/". One slash is dropped,
// before decoding, so an encoded final slash survives.
QString normaliseRoute(const QString &route)
{
    QByteArray raw = route.toUtf8();
    if (raw.endsWith('/')) {
        raw.chop(1);
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    // Percent-decoding can yield bytes that are not valid UTF-8.
    const std::string text
        = common::sanitizeUtf8(std::string_view(decoded.constData(), size_t(decoded.size())));
    QString result = QString::fromStdString(text);
    if (result.isEmpty()) {
        return QStringLiteral("/");
    }
    if (!result.startsWith(QLatin1Char('/'))) {
        result.prepend(QLatin1Char('/'));
    }
    return result;
}

Router::Router(QWidget *parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

Router::~Router() = default;

void Router::registerRoute(const QString &path, ScreenFactory factory)
{
    routes_.insert(normaliseRoute(path), std::move(factory));
}

bool Router::hasRoute(const QString &path) const
{
    return routes_.contains(normaliseRoute(path));
}

void Router::setFallback(ScreenFactory factory)
{
    fallback_ = std::move(factory);
}

bool Router::isCurrentLoaded() const
{
    if (!screen_) {
        return false;
    }
    const auto *screen = qobject_cast<const Screen *>(screen_.data());
    // A widget that is not a Screen has no loading phase and counts as loaded.
    return !screen || screen->isLoaded();
}

void Router::navigate(const QString &route)
{
    const QString target = normaliseRoute(route);
    if (screen_ && target == currentRoute_) {
        return;
    }
    show(target);
}

void Router::reloadAt(const QString &route)
{
    show(normaliseRoute(route));
}

void Router::show(const QString &route)
{
    // If show(A) takes 1 and its factory navigates to B, B takes 2 and is shown; back in A, 1
    // differs from 2 and A's widget is dropped.
    const quint64 generation = ++generation_;

    // The old screen may be the sender of the navigation (a button's click handler), so it is
    // taken off the screen now and deleted once control is back in the event loop.
    if (QWidget *old = screen_.data()) {
        screen_.clear();
        layout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }

    const auto found = routes_.constFind(route);
    const ScreenFactory &factory = found != routes_.constEnd() ? *found : fallback_;
    QWidget *screen = factory ? factory(this) : nullptr;
    if (!screen) {
        screen = new QWidget(this);
    }
    if (generation != generation_) {
        // The factory navigated elsewhere; that navigation stands.
        screen->deleteLater();
        return;
    }

    screen->setParent(this);
    layout_->addWidget(screen);
    screen_ = screen;
    currentRoute_ = route;
    screen->show();
    if (const auto *loadable = qobject_cast<Screen *>(screen)) {
        connect(loadable, &Screen::loaded, this, [this, screen] {
            // A replaced screen lives until the event loop deletes it, so its late signal is
            // ignored.
            if (screen_ == screen) {
                emit currentLoaded();
            }
        });
    }

    emit routeChanged(route);
    // A screen loaded before the connection above will not signal again, so it is announced here,
    // unless a routeChanged listener has navigated on.
    if (generation == generation_ && isCurrentLoaded()) {
        emit currentLoaded();
    }
}

} // namespace tilva::ui

/*
 * Supplies the thread pool, request tickets and error texts used by the templates of Background. A
 * ticket is a counter per key stored in a child object of the guard; an answer is delivered only
 * if its ticket is still the newest.
 */
#include "ui/frame/Background.h"

#include "common/Logger.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace tilva::ui {

namespace {

constexpr const char *kTicketsName = "tilva_background_tickets";

// The newest ticket of each key, kept beside the guard and gone with it.
class Tickets final : public QObject
{
public:
    explicit Tickets(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QString::fromLatin1(kTicketsName));
    }
    QHash<QString, quint64> latest;
};

// Found by name among the direct children. The table has no lock, so it must be used on the
// guard's thread.
Tickets *ticketsOf(QObject *guard, bool create)
{
    auto *tickets = guard->findChild<Tickets *>(QString::fromLatin1(kTicketsName),
                                                Qt::FindDirectChildrenOnly);
    if (!tickets && create)
        tickets = new Tickets(guard);
    return tickets;
}

} // namespace

QThreadPool *Background::pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool();
        // One ideal thread gives 2, eight give 4. The pool is never deleted, so no static
        // destructor waits for its work at exit.
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 4));
        // The core recurses over JSON documents and sorts long lists; give it the main thread's
        // room.
        p->setStackSize(8u * 1024u * 1024u);
        return p;
    }();
    return instance;
}

quint64 Background::nextTicket(QObject *guard, const QString &key)
{
    if (!guard)
        return 0;
    // A new key starts at 0, so requests get 1, then 2, and answer 1 is dropped. A cancel takes 3,
    // which drops 2 as well.
    return ++ticketsOf(guard, true)->latest[key];
}

bool Background::isLatest(QObject *guard, const QString &key, quint64 ticket)
{
    const Tickets *tickets = ticketsOf(guard, false);
    return tickets && tickets->latest.value(key) == ticket;
}

QString Background::messageOf(std::exception_ptr error)
{
    try {
        // `error` must not be null; rethrowing is how its type is recovered.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

void Background::reportUnhandled(const QString &message)
{
    common::logger().error("Erreur d'une tâche de fond", message.toStdString());
}

} // namespace tilva::ui

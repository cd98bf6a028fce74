/*
 * Small rules for held tickets, free of widgets and storage; the caller passes the current time,
 * so one moment can serve a whole list.
 */
#include "ui/screens/pos/HeldTicketRules.h"

#include <QStringList>

namespace tilva::ui {

QString defaultTicketName(common::Instant now)
{
    const common::LocalTime local = common::toLocal(now);
    // Both parts are padded to two digits: 9 h 5 becomes "Ticket de 09:05".
    return QStringLiteral("Ticket de %1:%2")
        .arg(local.hour, 2, 10, QLatin1Char('0'))
        .arg(local.minute, 2, 10, QLatin1Char('0'));
}

QString ticketAgeText(common::Instant heldAt, common::Instant now)
{
    // Whole minutes, with the rest cut off at each step: 119 minutes read as 1 h, 1500 as 1 j. A
    // heldAt later than now gives "à l'instant".
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - heldAt).count();
    if (minutes < 1)
        return QStringLiteral("à l'instant");
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(minutes);
    if (minutes < 24 * 60)
        return QStringLiteral("il y a %1 h").arg(minutes / 60);
    return QStringLiteral("il y a %1 j").arg(minutes / (24 * 60));
}

bool isOldTicket(common::Instant heldAt, common::Instant now)
{
    return now - heldAt >= kOldTicketAge;
}

bool ticketMatches(const domain::HeldCart &ticket, const QString &query)
{
    QString haystack = QString::fromStdString(ticket.name) + QLatin1Char(' ')
                       + QString::fromStdString(ticket.note);
    for (const domain::SaleLine &line : ticket.items)
        haystack += QLatin1Char(' ') + QString::fromStdString(line.productName);
    // Words may match in different parts and in any order; an empty query has no words and matches
    // every ticket.
    for (const QString &word : query.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!haystack.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

std::optional<std::string> listedOwner(const domain::Cashier &user)
{
    if (user.isAdmin())
        return std::nullopt;
    return user.id;
}

bool mayDeleteTicket(const domain::Cashier &user, const domain::HeldCart &ticket)
{
    return user.isAdmin() || ticket.userId == user.id;
}

} // namespace tilva::ui

/*
 * Turns each kind of record into journal entries through one factory per kind, each returning a
 * function that the journal calls with a range. The function owns a share of its repository, so
 * the repository lives as long as the source does, and it reads afresh at each call. Most of the
 * filtering by range is left to the repository; deleted tickets are filtered here. Entries carry
 * till and user ids without their names, and are given in whatever order the repository returns
 * them, since the journal names and sorts them afterwards.
 */
#include "domain/JournalSources.h"

#include "domain/CashRepository.h"
#include "domain/HeldCartRepository.h"
#include "domain/NumberText.h"
#include "domain/PaymentMethod.h"
#include "domain/ProductRepository.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"

#include <unordered_map>

namespace tilva::domain {

namespace {

std::string signedQuantity(double delta)
{
    // Zero gets no sign, and a negative number relies on the formatted text for its minus: 5
    // becomes "+5".
    return (delta > 0 ? "+" : "") + numberToLocaleText(delta);
}

std::string sequenceName(const std::string &sequence)
{
    // A sequence other than the sales one is shown under its raw name.
    return sequence == kSaleSequence ? std::string("Tickets") : sequence;
}

// Ids of raises of one counter sort as their numbers.
std::string paddedNumber(std::int64_t n)
{
    // Twenty places hold the longest 64-bit value, which has 19 digits. Padded, 9 sorts before 10,
    // where the bare texts "9" and "10" would sort the other way. The size test keeps the unsigned
    // subtraction from wrapping round.
    const std::string digits = std::to_string(n);
    return std::string(digits.size() < 20 ? 20 - digits.size() : 0, '0') + digits;
}

} // namespace

JournalSource stockAdjustmentSource(std::shared_ptr<StockMovementRepository> movements,
                                    std::shared_ptr<ProductRepository> products)
{
    return [movements = std::move(movements),
            products = std::move(products)](const JournalRange &range) {
        const std::vector<StockMovement> found
            = movements->findByKind(kMovementAdjustment, range.start, range.end, range.businessId);
        std::vector<JournalEntry> entries;
        // Without movements there is nothing to name, so the product lookup is skipped.
        if (found.empty()) {
            return entries;
        }
        std::vector<std::string> ids;
        for (const StockMovement &movement : found) {
            // A product adjusted several times has its id listed as many times; the map below
            // still keeps one name for it.
            ids.push_back(movement.productId());
        }
        std::unordered_map<std::string, std::string> names;
        // One lookup serves the whole range instead of one per movement. The name is the product's
        // present one, so an old entry follows a later renaming.
        for (const Product &product : products->findByIds(ids, range.businessId)) {
            names.emplace(product.id(), product.name());
        }
        for (const StockMovement &movement : found) {
            const StockMovementInit &m = movement.fields();
            const auto name = names.find(m.productId);
            // Designated initialisers must follow the order in which JournalEntry declares its
            // members, and those left out keep their defaults. A product the lookup did not return
            // is shown as "Produit supprimé", so its movement stays in the journal.
            entries.push_back({
                .at = m.createdAt,
                .recordId = m.id,
                .tillId = m.tillId.valueOr(std::string()),
                .cashierId = m.cashierId.valueOr(std::string()),
                .title = "Ajustement de stock",
                .detail = (name != names.end() ? name->second : std::string("Produit supprimé"))
                          + " : " + signedQuantity(m.delta),
                .reason = m.reason.valueOr(std::string()),
            });
        }
        return entries;
    };
}

JournalSource creditOverrideSource(std::shared_ptr<SaleRepository> sales)
{
    return [sales = std::move(sales)](const JournalRange &range) {
        // Two queries cover the two kinds of range: by date when both ends are given, otherwise
        // the credit sales of the business without regard to date.
        const std::vector<Sale> found
            = range.start && range.end
                  ? sales->findByDateRange(*range.start, *range.end, range.businessId)
                  : sales->findByPaymentMethod(std::string(kPaymentCredit), range.businessId);
        std::vector<JournalEntry> entries;
        for (const Sale &sale : found) {
            // The query by date returns sales of other payment methods too, so the method is
            // tested here for both queries. A credit sale without an approver was not an override
            // and is left out.
            if (!sale.approvedBy().hasValue()
                || sale.paymentMethod().valueOr(std::string()) != kPaymentCredit) {
                continue;
            }
            // Sale fields may be absent: a missing total counts as 0, a missing text as empty and
            // a missing date as the default instant.
            entries.push_back({
                .at = sale.createdAt().valueOr(common::Instant{}),
                .recordId = sale.id(),
                .tillId = sale.tillId().valueOr(std::string()),
                .cashierId = sale.cashierId().valueOr(std::string()),
                .title = "Dépassement du plafond de crédit",
                .detail = sale.customerName().valueOr(std::string()) + " · N° "
                          + sale.number().valueOr(std::string()),
                .amount = sale.total().valueOr(0.0),
                .reason = "Autorisé par un administrateur",
            });
        }
        return entries;
    };
}

JournalSource counterRaiseSource(std::shared_ptr<TillRepository> tills)
{
    return [tills = std::move(tills)](const JournalRange &range) {
        std::vector<JournalEntry> entries;
        for (const CounterRaise &raise : tills->findRaises(range.start, range.end)) {
            // The record id is made up from till, sequence and new value, as in
            // "till:sequence:00000000000000000042" for a raise to 42, so that two raises of one
            // counter at the same instant sort by number. No cashier is set, because the program
            // makes the raise itself.
            entries.push_back({
                .at = raise.createdAt,
                .recordId = raise.tillId + ":" + raise.sequence + ":" + paddedNumber(raise.to),
                .tillId = raise.tillId,
                .title = "Compteur relevé",
                .detail = sequenceName(raise.sequence) + " : de " + std::to_string(raise.from)
                          + " à " + std::to_string(raise.to),
                .reason = "Numéros déjà donnés, retrouvés à la synchronisation après une "
                          "restauration",
            });
        }
        return entries;
    };
}

JournalSource heldTicketDeletionSource(std::shared_ptr<HeldCartRepository> held)
{
    return [held = std::move(held)](const JournalRange &range) {
        std::vector<JournalEntry> entries;
        // The repository hands over its deletions without taking a range, so date and business are
        // both tested in this loop.
        for (const HeldCartDeletion &deletion : held->deletions()) {
            const bool inRange = (!range.start || deletion.deletedAt >= *range.start)
                                 && (!range.end || deletion.deletedAt < *range.end);
            // A ticket kept without a business id is listed whichever business is being read.
            const bool ofBusiness = deletion.ticket.businessId.empty()
                                    || deletion.ticket.businessId == range.businessId;
            if (!inRange || !ofBusiness) {
                continue;
            }
            // The deletion holds the whole ticket, so its total is worked out again from the lines
            // as they were when it was deleted.
            entries.push_back({
                .at = deletion.deletedAt,
                .recordId = deletion.id,
                .tillId = deletion.ticket.tillId,
                .cashierId = deletion.deletedBy,
                .title = "Ticket en attente supprimé",
                .detail = deletion.ticket.name,
                .amount = deletion.ticket.total(),
                .reason = deletion.reason,
            });
        }
        return entries;
    };
}

JournalSource refundSource(std::shared_ptr<RefundRepository> refunds)
{
    return [refunds = std::move(refunds)](const JournalRange &range) {
        std::vector<JournalEntry> entries;
        for (const Refund &refund :
             refunds->findByDateRange(range.businessId, range.start, range.end)) {
            const RefundInit &r = refund.fields();
            // Any kind other than a void is titled as a refund.
            const bool isVoid = r.kind == kRefundVoid;
            std::string reason = r.reason;
            // A note that is present but empty is treated like a missing one, which avoids a
            // dangling dash. The reason "Erreur" with the note "double saisie" reads "Erreur —
            // double saisie".
            if (const std::string note = r.note.valueOr(std::string()); !note.empty()) {
                reason += " — " + note;
            }
            // The approver's id goes in its own field, apart from the cashier's, and the journal
            // looks up both names. The reason is moved from, so it must not be read after this
            // point.
            entries.push_back({
                .at = r.createdAt,
                .recordId = r.id,
                .tillId = r.tillId,
                .cashierId = r.cashierId.valueOr(std::string()),
                .title = isVoid ? "Vente annulée" : "Remboursement",
                .detail = r.number,
                .approvedBy = r.approvedBy.valueOr(std::string()),
                .amount = r.total,
                .reason = std::move(reason),
            });
        }
        return entries;
    };
}

JournalSource cashMovementSource(std::shared_ptr<CashRepository> cash)
{
    return [cash = std::move(cash)](const JournalRange &range) {
        std::vector<JournalEntry> entries;
        for (const CashMovement &m :
             cash->findMovements(range.start, range.end, range.businessId)) {
            // Any type other than cash in is told as cash out.
            const bool in = m.type == kCashIn;
            // The sign comes from the type and not from the stored amount: 5000 taken out is
            // listed as -5000. The motif goes in the detail, which leaves the reason field for the
            // note.
            entries.push_back({
                .at = m.createdAt,
                .recordId = m.id,
                .tillId = m.tillId,
                .cashierId = m.cashierId,
                .title = in ? "Entrée d'espèces" : "Sortie d'espèces",
                .detail = m.reason,
                .amount = in ? m.amount : -m.amount,
                .reason = m.note.value_or(""),
            });
        }
        return entries;
    };
}

JournalSource zCloseSource(std::shared_ptr<CashRepository> cash)
{
    return [cash = std::move(cash)](const JournalRange &range) {
        std::vector<JournalEntry> entries;
        for (const CashSession &s : cash->findCloses(range.start, range.end, range.businessId)) {
            // The variance as the report froze it.
            const CashSummary summary = summaryFromJson(s.summary);
            // The word in the detail and the amount both come from the same frozen summary, so
            // they agree with each other even if the session's movements were to change. A session
            // without a closing time is dated by its last update, and one without a Z number is
            // labelled with 0.
            entries.push_back({
                .at = s.closedAt.value_or(s.updatedAt),
                .recordId = s.id,
                .tillId = s.tillId,
                .cashierId = s.closedBy.value_or(""),
                .title = "Clôture de caisse",
                .detail = zLabel(s.zNumber.value_or(0)) + " · " + varianceWord(summary.variance()),
                .amount = summary.variance(),
                .reason = s.varianceReason.value_or(""),
            });
        }
        return entries;
    };
}

JournalSource zReprintSource(std::shared_ptr<CashRepository> cash)
{
    return [cash = std::move(cash)](const JournalRange &range) {
        std::vector<JournalEntry> entries;
        for (const ZReprint &r : cash->findReprints(range.start, range.end, range.businessId)) {
            // Amount and reason are left unset: printing a report again moves no money, and the
            // record's date, till and user tell the rest.
            entries.push_back({
                .at = r.createdAt,
                .recordId = r.id,
                .tillId = r.tillId,
                .cashierId = r.cashierId,
                .title = "Réimpression du Z",
                .detail = zLabel(r.zNumber) + " (DUPLICATA)",
            });
        }
        return entries;
    };
}

} // namespace tilva::domain

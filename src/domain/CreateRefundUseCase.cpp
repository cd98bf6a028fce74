/*
 * Records a refund or a void of a sale: it checks the request, caps it by what earlier refunds
 * left, numbers and stores it, then puts the restocked units back. All of that happens in one
 * transaction, so a refusal at any point, even after the insert, abandons everything. The outer
 * call then deals with a commit that reports an error although the refund may be stored. A void
 * takes back the whole sale and is limited to the till's current session, while a refund takes
 * chosen quantities.
 */
#include "domain/CreateRefundUseCase.h"
#include "domain/TextRules.h"

#include "common/Logger.h"
#include "domain/DomainError.h"
#include "domain/LocalDay.h"
#include "domain/NumberText.h"
#include "domain/PaymentMethod.h"
#include "domain/RefundableSale.h"
#include "domain/StockMovement.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tilva::domain {

namespace {

ValidationError refused(const std::string &message)
{
    return ValidationError(message);
}

bool knownMethod(std::string_view method)
{
    return paymentMethodLabel(method).has_value();
}

} // namespace

// Returns the message to show, or an empty text when the reason and note are acceptable. Any kind
// other than a void is checked against the refund reasons, so the caller has to reject unknown
// kinds itself.
std::string reasonError(std::string_view kind, std::string_view reason, std::string_view note)
{
    const auto &list = kind == kRefundVoid ? kVoidReasons : kRefundReasons;
    if (std::find(list.begin(), list.end(), reason) == list.end()) {
        return "Indiquez le motif";
    }
    // The length is measured after trimming: a note of "ab" followed by spaces counts 2 and does
    // not satisfy the "other" reason, which needs 3 to 200 characters. For the other reasons the
    // note may be empty but keeps the 200 limit.
    const std::size_t length = characterCount(trimmedText(note));
    if (reason == kOtherReason && (length < 3 || length > 200)) {
        return "Indiquez une note pour ce motif";
    }
    if (length > 200) {
        return "Indiquez une note pour ce motif";
    }
    return {};
}

// Decides whether a sale may still be voided at this till. A sale without a till id is compared as
// an empty text.
bool inOpenSession(const Sale &sale, const Till &local, const std::optional<CashSession> &open,
                   common::Instant now)
{
    if (sale.tillId().valueOr(std::string()) != local.id()) {
        return false;
    }
    // A recorded session id settles the question alone: a sale made today in a session since
    // closed is refused, and so is one checked while no session is open.
    if (sale.sessionId().hasValue() && !sale.sessionId()->empty()) {
        return open && open->id == *sale.sessionId();
    }
    // Sales without a session id fall back to the calendar: same local day as now. One with no
    // creation time is refused.
    return sale.createdAt().hasValue() && localDay(*sale.createdAt()) == localDay(now);
}

// The clock and the sessions may be empty. Without a clock, common::now is used; without sessions
// no session counts as open, so only sales carrying no session id can be voided.
CreateRefundUseCase::CreateRefundUseCase(std::shared_ptr<SaleRepository> sales,
                                         std::shared_ptr<RefundRepository> refunds,
                                         std::shared_ptr<TillRepository> tills,
                                         std::shared_ptr<StockMovementRepository> movements,
                                         std::shared_ptr<TransactionRunner> transactions,
                                         Clock clock, std::shared_ptr<CashRepository> sessions)
    : sales_(std::move(sales))
    , refunds_(std::move(refunds))
    , tills_(std::move(tills))
    , movements_(std::move(movements))
    , transactions_(std::move(transactions))
    , clock_(clock ? std::move(clock) : Clock(common::now))
    , sessions_(std::move(sessions))
{}

RecordedRefund CreateRefundUseCase::execute(const CreateRefundInput &input)
{
    // Lives outside the transaction so the handler can tell the two failures apart: still empty
    // means the recording itself was refused or failed, filled means the error came afterwards.
    std::optional<Refund> written;
    try {
        transactions_->run([&] { written.emplace(record(input)); });
    } catch (const std::exception &error) {
        if (!written) {
            throw;
        }
        // Only the commit failed, and a commit can fail after its refund reached the file.
        switch (refunds_->settleFailedCommit(written->id())) {
        // The refund is not stored, so the original error goes on to the caller. In the two stored
        // cases the refund is returned instead, because reporting a failure would invite a second
        // refund of the same units; the flag is true only when the disk reports errors.
        case SaleRepository::CommitOutcome::Absent:
            throw;
        case SaleRepository::CommitOutcome::Stored:
            common::logger().warn("Remboursement " + written->number()
                                      + " enregistré malgré l'erreur de sa validation",
                                  error.what());
            return {std::move(*written), false};
        case SaleRepository::CommitOutcome::StoredDiskFailing:
            common::logger().error("Remboursement " + written->number()
                                       + " enregistré, mais le disque signale des erreurs",
                                   error);
            return {std::move(*written), true};
        }
        throw;
    }
    return {std::move(*written), false};
}

// Runs inside the transaction, so the refunds read here are the ones the new refund is capped
// against: no other recording can give the same units back in between.
Refund CreateRefundUseCase::record(const CreateRefundInput &input)
{
    const bool isVoid = input.kind == kRefundVoid;
    if (!isVoid && input.kind != kRefundRefund) {
        throw refused("Remboursement invalide");
    }
    const std::optional<Sale> sale = sales_->findById(input.saleId);
    if (!sale || sale->isDeleted().valueOr(false)) {
        throw refused("Vente introuvable");
    }
    // An approver is needed only when the user lacks the right; a null or empty approver counts as
    // none.
    if (!input.userHasRight && input.approvedBy.valueOr(std::string()).empty()) {
        throw refused("Autorisation administrateur requise");
    }
    const std::string note = std::string(trimmedText(input.note.valueOr(std::string())));
    if (const std::string error = reasonError(input.kind, input.reason, note); !error.empty()) {
        throw refused(error);
    }

    // Combines the sale with its earlier refunds, and every limit below is read from it.
    const RefundableSale state(*sale, refunds_->findBySale(sale->id()));
    const common::Instant now = clock_();
    const Till till = tills_->local();
    std::vector<RefundLine> lines;
    if (isVoid) {
        if (state.voided()) {
            throw refused("Rien à rembourser");
        }
        // A void gives back the full sold quantities, so after a partial refund it would return
        // some units twice.
        if (state.hasRefunds()) {
            throw refused("Cette vente a déjà été remboursée en partie : faites un remboursement");
        }
        const std::optional<CashSession> open
            = sessions_ ? sessions_->findOpen(till.id()) : std::nullopt;
        if (!inOpenSession(*sale, till, open, now)) {
            throw refused("Seules les ventes de la caisse ouverte peuvent être annulées : faites "
                          "un remboursement");
        }
        // The requested lines and their restock choices are ignored: every sold line comes back
        // whole, at its sold value, and returns to stock.
        for (const RefundableLine &line : state.lines()) {
            lines.push_back({line.productId, line.productName, line.sold, line.unitPrice(),
                             line.soldValue, true});
        }
    } else {
        for (const RefundRequestLine &asked : input.lines) {
            // Written as a negation so that NaN is skipped along with zero and negative
            // quantities.
            if (!(asked.quantity > 0)) {
                continue;
            }
            const RefundableLine *line = state.line(asked.productId);
            const double left = line ? line->refundable() : 0;
            // The tolerance absorbs floating-point residue: 0.3 - 0.1 comes out slightly under
            // 0.2, and a request for 0.2 still passes. A product absent from the sale has 0 left,
            // so asking for 1 is refused.
            if (asked.quantity > left + 1e-9) {
                throw refused("Quantité maximale remboursable: " + numberToLocaleText(left));
            }
            lines.push_back({line->productId, line->productName, asked.quantity, line->unitPrice(),
                             line->valueOf(asked.quantity), asked.restock});
        }
        if (lines.empty()) {
            throw refused("Rien à rembourser");
        }
    }
    const std::string saleMethod = sale->paymentMethod().valueOr(std::string(kPaymentCash));
    // A void is paid back the way the sale was paid, whatever the input says; a refund does the
    // same unless another method is given.
    const std::string method
        = isVoid || !input.method.hasValue() || input.method->empty() ? saleMethod : *input.method;
    if (!knownMethod(method)) {
        throw refused("Mode de remboursement invalide");
    }
    // Summed before the lines are moved into the refund, which leaves this vector unusable.
    double total = 0;
    for (const RefundLine &line : lines) {
        total += line.subtotal;
    }

    const std::string businessId = sale->businessId().valueOr(std::string());
    // Taken in the refund's transaction: a refund that is not written leaves no gap.
    const std::int64_t n = tills_->takeNumber(till.id(), kRefundSequence);
    // A blank note is stored as null, and the approver is kept only when the user needed one.
    const Refund refund({
        .id = newRefundId(),
        .businessId = businessId,
        .tillId = till.id(),
        .sessionId = Field<std::string>::null(),
        .number = refundNumber(till.code(), n),
        .kind = input.kind,
        .saleId = sale->id(),
        .lines = std::move(lines),
        .total = total,
        .method = method,
        .customerId = Field<std::string>::null(),
        .reason = input.reason,
        .note = note.empty() ? Field<std::string>::null() : Field<std::string>(note),
        .cashierId = input.cashierId,
        .approvedBy = input.userHasRight ? Field<std::string>::null() : input.approvedBy,
        .createdAt = now,
        .updatedAt = now,
    });
    refunds_->insert(refund);

    // Reads the refund's own lines. The positive delta returns the units to stock, and the
    // refund's id ties each movement to it.
    for (const RefundLine &line : refund.lines()) {
        if (!line.restock) {
            continue;
        }
        const std::optional<double> left = movements_->record(StockMovement({
            .id = newMovementId(),
            .businessId = businessId,
            .productId = line.productId,
            .delta = line.quantity,
            .kind = std::string(isVoid ? kMovementVoid : kMovementRefund),
            .sourceId = refund.id(),
            .reason = input.reason,
            .cashierId = input.cashierId,
            .tillId = till.id(),
            .createdAt = now,
            .updatedAt = now,
        }));
        // Throwing here also undoes the refund inserted above and the number it took.
        if (!left) {
            throw refused("Article introuvable: " + line.productName);
        }
    }
    return refund;
}

} // namespace tilva::domain

/*
 * Turns a point-of-sale cart into a stored sale. execute() and recordSale() share one path:
 * record() runs inside a transaction and there checks the lines, totals them, checks credit terms,
 * takes the till's number, saves the sale, then writes the stock movements and any deposit
 * payment. A refusal anywhere is an exception that leaves the transaction, which is how a
 * half-built sale is undone. recordSale() alone deals with a commit that fails after record() has
 * finished, asking the sale repository whether the sale was stored after all.
 */
#include "domain/CreateSaleUseCase.h"

#include "common/Logger.h"

#include "domain/CreditCeiling.h"
#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/Identifiers.h"
#include "domain/MobileMoney.h"
#include "domain/PaymentMethod.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace tilva::domain {

namespace {

double subtotalOf(const Field<Json> &subtotal)
{
    // Absent and null differ on purpose: a missing subtotal becomes NaN, which the line check in
    // record() refuses, while null gives 0 and passes as a free line.
    if (subtotal.isAbsent()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return subtotal.isNull() ? 0 : toNumber(*subtotal);
}

Json linesJson(const std::vector<SaleLine> &lines)
{
    Json out = Json::array();
    for (const SaleLine &line : lines) {
        out.push_back(line.toJSON());
    }
    return out;
}

// A plain runtime_error, not a ValidationError like the other refusals, so a caller that catches
// ValidationError alone does not see it. The same holds for insufficientStock().
std::runtime_error notFound(const std::string &productName)
{
    return std::runtime_error("Product " + productName + " not found");
}

std::runtime_error insufficientStock(const std::string &productName)
{
    return std::runtime_error("Insufficient stock for " + productName);
}

} // namespace

CreateSaleUseCase::CreateSaleUseCase(
    std::shared_ptr<SaleRepository> sales, std::shared_ptr<ProductRepository> products,
    std::shared_ptr<TillRepository> tills, std::shared_ptr<StockMovementRepository> movements,
    std::shared_ptr<TransactionRunner> transactions, std::shared_ptr<HeldCartRepository> heldCarts,
    std::shared_ptr<CustomerRepository> customers,
    std::shared_ptr<CustomerPaymentRepository> payments, std::shared_ptr<CashRepository> sessions)
    : sales_(std::move(sales))
    , products_(std::move(products))
    , tills_(std::move(tills))
    , movements_(std::move(movements))
    , transactions_(std::move(transactions))
    , heldCarts_(std::move(heldCarts))
    , customers_(std::move(customers))
    , payments_(std::move(payments))
    , sessions_(std::move(sessions))
{}

// Drops the diskErrors flag, the deposit and the customer's balance; a caller that needs them must
// use recordSale().
Sale CreateSaleUseCase::execute(const CreateSaleInput &input)
{
    return recordSale(input).sale;
}

RecordedSale CreateSaleUseCase::recordSale(const CreateSaleInput &input)
{
    // Doubles as the marker of how far the transaction went: still empty in the catch block means
    // record() itself threw or never ran, filled means that only what followed it failed.
    std::optional<RecordedSale> written;
    try {
        transactions_->run([&] { written.emplace(record(input)); });
    } catch (const std::exception &error) {
        if (!written) {
            // Refused, or failed before the commit: the transaction wrote nothing.
            throw;
        }
        // Only the commit failed, and a commit can fail after its sale reached the file.
        const std::string id = written->sale.id();
        switch (sales_->settleFailedCommit(id)) {
        // The bare throw passes on the commit's own error, since the sale is confirmed not to be
        // there.
        case SaleRepository::CommitOutcome::Absent:
            throw;
        case SaleRepository::CommitOutcome::Stored:
            common::logger().warn("Vente " + id + " enregistrée malgré l'erreur de sa validation",
                                  error.what());
            // Answers as a success, because reporting a failure for a sale that is stored would
            // invite recording it a second time.
            return std::move(*written);
        case SaleRepository::CommitOutcome::StoredDiskFailing:
            common::logger().error(
                "Vente " + id + " enregistrée, mais le disque signale des erreurs", error);
            written->diskErrors = true;
            return std::move(*written);
        }
        // Reached only if the outcome is none of the enumerators above; the commit error is then
        // passed on rather than claiming a stored sale.
        throw;
    }
    return std::move(*written);
}

// Runs inside the transaction, so the stock read here is the stock the take-outs change: no
// other recording, in this process or another, can sell the same units in between.
RecordedSale CreateSaleUseCase::record(const CreateSaleInput &input)
{
    if (const auto refused
        = checkReference(input.mobileMoneyReference.valueOr(std::string()), false)) {
        throw ValidationError(*refused);
    }
    // First: of two sales of one ticket, whichever comes second writes nothing.
    if (!input.heldTicketId.empty() && !(heldCarts_ && heldCarts_->close(input.heldTicketId))) {
        // Also reached when a ticket id is given but no held-cart repository was supplied: the
        // ticket could not be closed, so the sale is refused rather than leaving it open to a
        // second sale.
        throw ValidationError("Ce ticket a déjà été vendu ou supprimé",
                              Json::object({{"heldTicketId", input.heldTicketId}}));
    }
    // Quantities are added per product before any stock check, because one product may stand on
    // several lines. With a stock of 5, lines of 3 and 4 would each pass alone, but their sum of 7
    // is refused.
    std::unordered_map<std::string, double> requested;
    for (const CreateSaleLine &line : input.items) {
        requested[line.productId] += line.quantity;
    }
    for (const CreateSaleLine &line : input.items) {
        const std::optional<Product> product = products_->findById(line.productId);
        if (!product) {
            throw notFound(line.productName);
        }
        // Written as a negated comparison so that NaN is refused along with 0 and negative
        // quantities.
        if (!(line.quantity > 0)) {
            throw ValidationError("La quantité doit être positive",
                                  Json::object({{"quantity", numberJson(line.quantity)}}));
        }
        // A product without a stock value counts as 0, and the negated comparison refuses a NaN on
        // either side. A request equal to the stock passes and leaves 0.
        if (!(product->stock().valueOr(0.0) >= requested[line.productId])) {
            throw insufficientStock(line.productName);
        }
    }

    std::vector<SaleLine> lines;
    lines.reserve(input.items.size());
    double total = 0;
    for (const CreateSaleLine &line : input.items) {
        const double subtotal = subtotalOf(line.subtotal);
        // NaN needs its own test, as it compares false with 0. A subtotal of 0 is accepted: a free
        // line may stand in a sale whose other lines bring the total above 0.
        if (std::isnan(subtotal) || subtotal < 0) {
            throw ValidationError(
                "Sous-total invalide pour " + line.productName,
                Json::object({{"productName", line.productName},
                              {"subtotal", line.subtotal.valueOr(Json(nullptr))}}));
        }
        lines.push_back({
            .productId = line.productId,
            .productName = line.productName,
            .quantity = line.quantity,
            .unitPrice = line.unitPrice,
            .subtotal = subtotal,
        });
        // The discount is only noted on the line; the subtotal is already net of it and must not
        // be reduced again. Two units at 500 with 100 off arrive with a subtotal of 900, and 900
        // is what joins the total. A zero, negative or non-finite discount is left off the line.
        if (std::isfinite(line.discount) && line.discount > 0) {
            lines.back().setDiscount(line.discount);
        }
        total += subtotal;
    }
    // This also refuses an empty cart, whose total stays at 0.
    if (std::isnan(total) || total <= 0) {
        throw ValidationError(
            "Le total de la vente est invalide",
            Json::object({{"total", numberJson(total)}, {"items", linesJson(lines)}}));
    }

    const std::string businessId = input.businessId.valueOr(std::string());
    // Read in the sale's transaction, so that the balance the ceiling is checked on is the one
    // this sale adds to.
    std::optional<Customer> customer;
    double newBalance = 0;
    if (input.credit) {
        const CreditTerms &terms = *input.credit;
        // A wiring mistake rather than a user's, hence logic_error: both repositories default to
        // null in the constructor, and a sale on credit needs the two of them.
        if (!customers_ || !payments_) {
            throw std::logic_error("CreateSaleUseCase: sale on credit without customers");
        }
        customer = customers_->findById(terms.customerId);
        if (!customer || customer->fields().isDeleted) {
            throw ValidationError("Choisissez un client");
        }
        // Refuses a negative or NaN deposit as well as one that covers the sale. For a total of
        // 1000, a deposit of 999 passes and 1000 does not, so something is always left owing.
        if (!(terms.deposit >= 0) || terms.deposit >= total) {
            throw ValidationError(
                "Pour un paiement complet, choisissez Espèces, Mobile Money ou Carte");
        }
        // Worked out before anything of this sale is saved, so neither its total nor its deposit
        // is in the balance read here. A balance of 2000, a total of 5000 and a deposit of 1000
        // give 6000; with a ceiling of 5000 that needs approvedBy.
        newBalance = customers_->balance(customer->id()) + total - terms.deposit;
        if (const auto refusal = ceilingRefusal(newBalance, customer->creditLimit());
            refusal && !terms.approvedBy.hasValue()) {
            throw CreditLimitError(*refusal, Json::object({{"newBalance", numberJson(newBalance)},
                                                           {"ceiling", customer->creditLimit()}}));
        }
    }
    Till till = tills_->local();
    if (till.businessId().empty() && !businessId.empty()) {
        // The till's first sale tells which business it works for.
        till = tills_->updateLocal(till.label(), till.code(), businessId);
    }
    // Taken in the sale's transaction: a sale that is not written leaves no gap.
    const std::int64_t n = tills_->takeNumber(till.id(), kSaleSequence);
    const std::optional<CashSession> session
        = sessions_ ? sessions_->findOpen(till.id()) : std::nullopt;
    // The lines are moved out here, so nothing below may read them; the stock movements go through
    // input.items instead. Without an open session the sale carries no session id.
    SaleInit init{
        .id = newSaleId(),
        .items = std::move(lines),
        .total = total,
        .paymentMethod = input.paymentMethod,
        .customerName = input.customerName,
        .customerPhone = input.customerPhone,
        .cashierId = input.cashierId,
        .businessId = businessId,
        .number = saleNumber(till.code(), n),
        .tillId = till.id(),
        .sessionId = session ? Field<std::string>(session->id) : Field<std::string>(),
        .mobileMoneyOperator = input.mobileMoneyOperator,
        .mobileMoneyReference = input.mobileMoneyReference,
    };
    // customer is set only when input.credit is, which is what makes dereferencing input.credit
    // valid in this block and in the deposit block below.
    if (customer) {
        // The receipt names the customer the sale is owed by.
        init.paymentMethod = std::string(kPaymentCredit);
        init.customerName = customer->name();
        init.customerPhone = customer->fields().phone;
        init.customerId = customer->id();
        init.dueDate = input.credit->dueDate;
        init.approvedBy = input.credit->approvedBy;
    }
    const Sale sale(std::move(init));
    // Saved before the movements and the deposit because they refer to its id and share its
    // creation time; the repository's answer is used for both, so it must come back with createdAt
    // set.
    Sale saved = sales_->save(sale);

    for (const CreateSaleLine &line : input.items) {
        // One movement per cart line, not per product: selling 3 units records a delta of -3. The
        // answer is the stock left after it, or nothing when the product is not there.
        const std::optional<double> left = movements_->record(StockMovement({
            .id = newMovementId(),
            .businessId = businessId,
            .productId = line.productId,
            .delta = -line.quantity,
            .kind = std::string(kMovementSale),
            .sourceId = saved.id(),
            .cashierId = input.cashierId,
            .tillId = till.id(),
            .createdAt = *saved.createdAt(),
            .updatedAt = *saved.createdAt(),
        }));
        // The stock read above is the one these movements change, as no other recording can
        // write in between; the check here still refuses a sale the sum would take below zero,
        // and the refusal undoes the whole sale.
        if (!left) {
            throw notFound(line.productName);
        }
        if (*left < 0) {
            throw insufficientStock(line.productName);
        }
    }
    // Without a held-cart repository this request is simply skipped, unlike a held ticket, which
    // is refused.
    if (input.clearsCurrentCart && heldCarts_) {
        heldCarts_->clearCurrent(input.cashierId.valueOr(std::string()));
    }
    RecordedSale recorded{saved};
    if (customer) {
        const CreditTerms &terms = *input.credit;
        // A deposit of 0 writes no payment and uses no payment number. Otherwise the payment takes
        // its number from a sequence separate from the sales' and shares the sale's creation time,
        // which buildStatement() relies on to list the debt before the deposit.
        if (terms.deposit > 0) {
            const std::int64_t p = tills_->takeNumber(till.id(), kPaymentSequence);
            CustomerPayment deposit({
                .id = newCustomerPaymentId(),
                .businessId = businessId,
                .tillId = till.id(),
                .number = paymentNumber(till.code(), p),
                .customerId = customer->id(),
                .amount = terms.deposit,
                .method = terms.depositMethod,
                .saleId = saved.id(),
                .cashierId = input.cashierId,
                .createdAt = *saved.createdAt(),
                .updatedAt = *saved.createdAt(),
            });
            payments_->record(deposit);
            recorded.deposit = std::move(deposit);
        }
        // Already net of the deposit, so it holds whether or not a payment was recorded just
        // above.
        recorded.customerBalance = newBalance;
    }
    return recorded;
}

} // namespace tilva::domain

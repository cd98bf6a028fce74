#pragma once

#include "common/Time.h"
#include "domain/CashRepository.h"
#include "domain/Field.h"
#include "domain/Refund.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// The motifs offered, in their order; "Autre" needs a note.
inline constexpr std::array<std::string_view, 4> kVoidReasons
    = {"Erreur de saisie", "Mauvais mode de paiement", "Vente en double", "Autre"};
inline constexpr std::array<std::string_view, 4> kRefundReasons
    = {"Article défectueux", "Erreur d'article", "Le client a changé d'avis", "Autre"};
inline constexpr std::string_view kOtherReason = "Autre";

// One product of the sale to give back, as the refund dialog asks it.
struct RefundRequestLine
{
    std::string productId{};
    double quantity = 0;
    // "Remettre en stock"; unchecked for a damaged article.
    bool restock = true;
};

struct CreateRefundInput
{
    std::string saleId{};
    // kRefundVoid or kRefundRefund.
    std::string kind{};
    // A refund's lines; a void takes every line whole, back to stock.
    std::vector<RefundRequestLine> lines{};
    // "cash", "mobile-money" or "card"; the sale's own method when absent (always, for a void).
    Field<std::string> method{};
    std::string reason{};
    Field<std::string> note{};
    Field<std::string> cashierId{};
    // Whether the user who asks holds the right to void and refund.
    bool userHasRight = false;
    // The administrator who authorised it when the user lacks the right.
    Field<std::string> approvedBy{};
};

struct RecordedRefund
{
    Refund refund;
    // Stored, but the disk reported write errors while making it durable.
    bool diskErrors = false;
};

class CreateRefundUseCase
{
public:
    using Clock = std::function<common::Instant()>;

    CreateRefundUseCase(std::shared_ptr<SaleRepository> sales,
                        std::shared_ptr<RefundRepository> refunds,
                        std::shared_ptr<TillRepository> tills,
                        std::shared_ptr<StockMovementRepository> movements,
                        std::shared_ptr<TransactionRunner> transactions, Clock clock = {},
                        std::shared_ptr<CashRepository> sessions = nullptr);

    // Records the void or refund with the next "{code}-AV-{n}" of this workstation's till and
    // puts back in stock each line marked so, as one "void" or "refund" movement, all in one
    // transaction: either everything is written or nothing is. Throws ValidationError, with
    // nothing written:
    // - "Vente introuvable" for an unknown or deleted sale;
    // - "Autorisation administrateur requise" when the user lacks the right and nobody
    //   authorised it;
    // - "Indiquez le motif" for a motif outside the kind's list; "Indiquez une note pour ce
    //   motif" for "Autre" without a note of 3 to 200 characters;
    // - a void: "Rien à rembourser" for a sale already voided; "Cette vente a déjà été
    //   remboursée en partie : faites un remboursement" for a sale with a refund; "Seules les
    //   ventes de la caisse ouverte peuvent être annulées : faites un remboursement" for a sale
    //   of another till or of an earlier day;
    // - a refund: "Quantité maximale remboursable: {n}" for more units than the line has left;
    //   "Rien à rembourser" for no unit at all; "Mode de remboursement invalide";
    // - "Article introuvable: {name}" for a line put back in stock whose product is gone;
    // and the storage's error when a read or a write fails.
    RecordedRefund execute(const CreateRefundInput &input);

private:
    Refund record(const CreateRefundInput &input);

    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<RefundRepository> refunds_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<TransactionRunner> transactions_;
    Clock clock_;
    // When given, a void needs the sale's own cash session to be still open on this till.
    std::shared_ptr<CashRepository> sessions_;
};

// Whether the sale may still be voided rather than refunded: recorded by this till in the cash
// session now open on it. A sale made outside any session (before sessions, or on a till that
// keeps none) may be voided on its own local day.
bool inOpenSession(const Sale &sale, const Till &local, const std::optional<CashSession> &open,
                   common::Instant now);

// The motif's rules of CreateRefundUseCase, for the dialog to tell before it asks; empty when
// they hold, otherwise the French message.
std::string reasonError(std::string_view kind, std::string_view reason, std::string_view note);

} // namespace tilva::domain

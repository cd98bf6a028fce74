#pragma once

#include "common/Json.h"
#include "domain/CashRepository.h"
#include "domain/CustomerRepository.h"
#include "domain/Field.h"
#include "domain/HeldCartRepository.h"
#include "domain/ProductRepository.h"
#include "domain/Sale.h"
#include "domain/SaleRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"

#include <memory>
#include <string>
#include <vector>

namespace tilva::domain {

// One cart line as the point of sale gives it. The subtotal may arrive as a number or as the
// text of one; left absent it is not a number, given as null it counts as 0.
struct CreateSaleLine
{
    std::string productId{};
    std::string productName{};
    double quantity = 0;
    double unitPrice = 0;
    Field<Json> subtotal{};
    // The amount taken off the line (its own "Remise" and its share of "Remise sur le total"):
    // the subtotal is unitPrice × quantity less it.
    double discount = 0;
};

// What a sale on credit adds: who owes it, what they paid at once, and when they said they
// would pay the rest.
struct CreditTerms
{
    std::string customerId{};
    // The acompte, 0 for none; recorded as a payment of the customer in the sale's transaction.
    double deposit = 0;
    // "cash", "mobile-money" or "card".
    std::string depositMethod{};
    // "YYYY-MM-DD".
    Field<std::string> dueDate{};
    // The administrator who let the new balance pass the customer's ceiling.
    Field<std::string> approvedBy{};
};

struct CreateSaleInput
{
    std::vector<CreateSaleLine> items{};
    // "cash", "mobile-money" or "card".
    Field<std::string> paymentMethod{};
    Field<std::string> customerName{};
    Field<std::string> customerPhone{};
    // The operator and the transaction's reference of a Mobile Money payment (checkReference).
    Field<std::string> mobileMoneyOperator{};
    Field<std::string> mobileMoneyReference{};
    Field<std::string> cashierId{};
    Field<std::string> businessId{};
    // The held ticket this cart was resumed from: the sale takes it out of the list, and is
    // refused when it is gone (sold or deleted since). Empty for none.
    std::string heldTicketId{};
    // The sale is the cashier's cart in progress, which it clears.
    bool clearsCurrentCart = false;
    // Set for a sale on credit, whose payment method is then "credit".
    std::optional<CreditTerms> credit{};
};

struct RecordedSale
{
    Sale sale;
    // For a sale on credit: the acompte's payment, and the customer's balance after the sale.
    std::optional<CustomerPayment> deposit{};
    std::optional<double> customerBalance{};
    // The sale is stored, but the disk reported write errors while making it durable: the
    // cashier must hear about the disk without being told the sale failed.
    bool diskErrors = false;
};

class CreateSaleUseCase
{
public:
    CreateSaleUseCase(std::shared_ptr<SaleRepository> sales,
                      std::shared_ptr<ProductRepository> products,
                      std::shared_ptr<TillRepository> tills,
                      std::shared_ptr<StockMovementRepository> movements,
                      std::shared_ptr<TransactionRunner> transactions,
                      std::shared_ptr<HeldCartRepository> heldCarts = nullptr,
                      std::shared_ptr<CustomerRepository> customers = nullptr,
                      std::shared_ptr<CustomerPaymentRepository> payments = nullptr,
                      std::shared_ptr<CashRepository> sessions = nullptr);

    // Records the sale with the next number of this workstation's till (and, given the cash
    // sessions, the id of its open session, read in the same transaction) and takes the sold
    // quantities out of stock as one "sale" movement per line, all in one transaction: either
    // the sale, its number and its movements are written, or nothing is, and the number is not
    // used. Throws, with nothing written:
    // - std::runtime_error "Product {productName} not found" for an unknown or deleted product;
    // - ValidationError "La quantité doit être positive" for a quantity of 0 or less;
    // - std::runtime_error "Insufficient stock for {productName}" when the stock is below the
    //   quantities of all the lines of that product added together;
    // - ValidationError "Sous-total invalide pour {productName}" and "Le total de la vente est
    //   invalide", and the Sale's own validation errors;
    // - ValidationError "Ce ticket a déjà été vendu ou supprimé" when the held ticket it
    //   closes is no longer in the list, so that a ticket is never sold twice;
    // - the storage's error when a read or a write fails: a failed read of a product is
    //   never told as an unknown product.
    // A sale on credit also throws ValidationError "Choisissez un client" for an unknown or
    // deleted customer, "Pour un paiement complet, choisissez Espèces, Mobile Money ou Carte"
    // for an acompte of the whole total or more, and CreditLimitError when the new balance
    // passes the ceiling without an administrator's approval.
    // Answers the sale as written; it never has a Mobile Money number.
    //
    // A commit that reports an error may still have stored the sale: the database is settled
    // and read back first, and the error reaches the caller only when the sale is not there.
    Sale execute(const CreateSaleInput &input);
    // As execute(), telling a sale stored on a disk that keeps failing apart from a clean one.
    RecordedSale recordSale(const CreateSaleInput &input);

private:
    RecordedSale record(const CreateSaleInput &input);

    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<TransactionRunner> transactions_;
    std::shared_ptr<HeldCartRepository> heldCarts_;
    std::shared_ptr<CustomerRepository> customers_;
    std::shared_ptr<CustomerPaymentRepository> payments_;
    // When given, each sale carries the open cash session of its till.
    std::shared_ptr<CashRepository> sessions_;
};

} // namespace tilva::domain

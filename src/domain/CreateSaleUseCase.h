#pragma once

#include "common/Json.h"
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
};

struct RecordedSale
{
    Sale sale;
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
                      std::shared_ptr<HeldCartRepository> heldCarts = nullptr);

    // Records the sale with the next number of this workstation's till and takes the sold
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
    // Answers the sale as written; it never has a Mobile Money number.
    //
    // A commit that reports an error may still have stored the sale: the database is settled
    // and read back first, and the error reaches the caller only when the sale is not there.
    Sale execute(const CreateSaleInput &input);
    // As execute(), telling a sale stored on a disk that keeps failing apart from a clean one.
    RecordedSale recordSale(const CreateSaleInput &input);

private:
    Sale record(const CreateSaleInput &input);

    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<TransactionRunner> transactions_;
    std::shared_ptr<HeldCartRepository> heldCarts_;
};

} // namespace tilva::domain

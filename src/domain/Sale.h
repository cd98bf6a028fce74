#pragma once

#include "common/Json.h"
#include "common/Time.h"
#include "domain/Field.h"
#include "domain/SaleLine.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tilva::domain {

// The fields of a Sale, in their order. A field left out takes the constructor's default
// (items an empty list, businessId empty text, createdAt and updatedAt now, not deleted) or,
// for the fields without one (total, paymentMethod, the customer's name and phone, cashierId,
// mobileMoneyNumber), stays absent; a field given as null stays null.
struct SaleInit
{
    std::string id{};
    Field<std::vector<SaleLine>> items{};
    Field<double> total{};
    Field<std::string> paymentMethod{};
    Field<std::string> customerName{};
    Field<std::string> customerPhone{};
    Field<std::string> cashierId{};
    Field<std::string> mobileMoneyNumber{};
    Field<std::string> businessId{};
    Field<common::Instant> createdAt{};
    Field<common::Instant> updatedAt{};
    Field<bool> isDeleted{};
    // "{code}-{n}" of the till that recorded it, and that till's id; absent on sales recorded
    // before tills were numbered.
    Field<std::string> number{};
    Field<std::string> tillId{};
    // The customer a sale on credit is owed by, and the day ("YYYY-MM-DD") the customer said
    // they would pay; absent on every other sale.
    Field<std::string> customerId{};
    Field<std::string> dueDate{};
    // The administrator who let a sale on credit take its customer beyond their ceiling.
    Field<std::string> approvedBy{};
    // The cash session of its till it was made in; absent on sales made before sessions.
    Field<std::string> sessionId{};
    // The Mobile Money operator chosen at payment and the code of its confirmation message;
    // absent on other payments and on sales of older tills.
    Field<std::string> mobileMoneyOperator{};
    Field<std::string> mobileMoneyReference{};
};

// A recorded sale. It validates itself when constructed.
class Sale
{
public:
    static constexpr const char *kDefaultBusinessName = "Mon Commerce";

    // Applies the defaults, then validate(); throws ValidationError.
    explicit Sale(SaleInit init);

    // The first broken rule throws ValidationError: no lines; a negative total; a total more
    // than 0.01 away from the sum of the lines' subtotals (a total or a sum that is not a
    // number never matches; a null total counts as 0). The lines themselves are not checked.
    void validate() const;

    const std::string &id() const { return id_; }
    // Never empty: a sale without lines does not validate.
    const std::vector<SaleLine> &items() const { return items_; }
    const Field<double> &total() const { return total_; }
    const Field<std::string> &paymentMethod() const { return paymentMethod_; }
    const Field<std::string> &customerName() const { return customerName_; }
    const Field<std::string> &customerPhone() const { return customerPhone_; }
    const Field<std::string> &cashierId() const { return cashierId_; }
    const Field<std::string> &mobileMoneyNumber() const { return mobileMoneyNumber_; }
    const Field<std::string> &businessId() const { return businessId_; }
    const Field<common::Instant> &createdAt() const { return createdAt_; }
    const Field<common::Instant> &updatedAt() const { return updatedAt_; }
    const Field<bool> &isDeleted() const { return isDeleted_; }
    const Field<std::string> &number() const { return number_; }
    const Field<std::string> &tillId() const { return tillId_; }
    const Field<std::string> &customerId() const { return customerId_; }
    const Field<std::string> &dueDate() const { return dueDate_; }
    const Field<std::string> &approvedBy() const { return approvedBy_; }
    const Field<std::string> &sessionId() const { return sessionId_; }
    const Field<std::string> &mobileMoneyOperator() const { return mobileMoneyOperator_; }
    const Field<std::string> &mobileMoneyReference() const { return mobileMoneyReference_; }

    // The sum over the lines whose product is in the map (product id → the product's cost)
    // of (unitPrice − cost) × quantity; other lines add nothing.
    double calculateProfit(const std::unordered_map<std::string, double> &costs) const;

    // The plain-text receipt, every line ending with a line feed.
    std::string generateReceipt(std::string_view businessName = kDefaultBusinessName) const;

    // "Espèces", "Mobile Money" or "Carte"; none for any other payment method.
    std::optional<std::string> getPaymentMethodLabel() const;

    // id, items, total, paymentMethod, customerName, customerPhone, cashierId,
    // mobileMoneyNumber, businessId, createdAt, updatedAt, isDeleted, number, tillId, customerId,
    // dueDate, approvedBy, sessionId, mobileMoneyOperator, mobileMoneyReference; null fields as
    // null, fields never given left out.
    Json toJSON() const;
    // Lines with their five members; id, or "sale_" + the current time in milliseconds when
    // absent or empty; paymentMethod "cash" when absent or empty; businessId empty text when
    // absent; the times now when absent or empty; isDeleted false when absent. Throws
    // ValidationError from the validation and for a time that is not a date.
    static Sale fromJSON(const Json &object);

    // The record's fields, to build a changed copy.
    SaleInit init() const;

private:
    std::string id_;
    std::vector<SaleLine> items_;
    Field<double> total_;
    Field<std::string> paymentMethod_;
    Field<std::string> customerName_;
    Field<std::string> customerPhone_;
    Field<std::string> cashierId_;
    Field<std::string> mobileMoneyNumber_;
    Field<std::string> businessId_;
    Field<common::Instant> createdAt_;
    Field<common::Instant> updatedAt_;
    Field<bool> isDeleted_;
    Field<std::string> number_;
    Field<std::string> tillId_;
    Field<std::string> customerId_;
    Field<std::string> dueDate_;
    Field<std::string> approvedBy_;
    Field<std::string> sessionId_;
    Field<std::string> mobileMoneyOperator_;
    Field<std::string> mobileMoneyReference_;
};

} // namespace tilva::domain

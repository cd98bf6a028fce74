/*
 * Converts shop records (businesses, products, sales, tills, stock, customers, accounts, cash
 * sessions) to the JSON exchanged with the remote service, and back. On the way out, each record
 * is written member by member into a preallocated object that is then moved to the caller. On the
 * way in, each object first passes presence and type checks, and only then are its members read,
 * either by the record's own fromJSON or directly here. That order matters: the direct reads
 * dereference parsed dates without testing them, relying on the checks just made. Nothing is kept
 * between calls, and a refused record leaves as a ValidationError.
 */
#include "sync/SyncRecordForms.h"

#include "common/Time.h"
#include "domain/DomainError.h"
#include "domain/FieldJson.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

namespace tilva::sync {

using domain::fieldJson;

namespace {

// An unset flag is written as false, where fieldJson would write null for an unset field.
Json flagJson(const domain::Field<bool> &flag)
{
    return flag.valueOr(false);
}

// Builds an object member by member in the order given, without looking each key up first
// (the forms never repeat a key): a large push builds hundreds of thousands of them.
class ObjectWriter
{
public:
    // The count is only the capacity to reserve: a form that adds more members still works, at the
    // cost of a reallocation. Keep it in step with the add calls of the form.
    explicit ObjectWriter(std::size_t members)
        : json_(Json::object())
    {
        // Reserving on the underlying container avoids the regrowth, and the moves of members
        // already written, that adding one at a time would cause.
        object().reserve(members);
    }

    // Members come out in the order of the calls, so reordering the add calls of a form changes
    // what is sent. The value is taken by value, so a temporary or a moved array ends up in the
    // object without a deep copy.
    ObjectWriter &add(const char *key, Json value)
    {
        // Appending skips the search for an existing key, so a key added twice would appear twice
        // in the object instead of replacing the first value.
        object().emplace_back(key, std::move(value));
        return *this;
    }

    // Ends the writing: the object is moved out and json_ is left null, so a later add would throw
    // when it asks for the object. Call it once, last.
    Json take() { return std::move(json_); }

private:
    // Gives the container behind the JSON value, which is what offers reserve and emplace_back;
    // get_ref throws if json_ no longer holds an object.
    Json::object_t &object() { return json_.get_ref<Json::object_t &>(); }

    Json json_;
};

// What a received record must hold before it is read: the remote service is outside this
// workstation, and its records end up in our tables and in our rights checks.
class ReceivedRecord
{
public:
    // Checks the object and its id at once, so the later checks can name the record in their
    // errors. The object is kept by reference and must outlive this checker.
    explicit ReceivedRecord(const Json &object)
        : object_(object)
    {
        // Tested before any lookup; these first two errors are thrown directly because refuse()
        // quotes an id that is not known yet.
        if (!object.is_object()) {
            throw domain::ValidationError("Enregistrement reçu invalide : un objet est attendu");
        }
        const auto id = object.find("id");
        // The tests run in this order because get_ref throws the library's own error on a value
        // that is not text; an empty id is refused like a missing one.
        if (id == object.end() || !id->is_string() || id->get_ref<const std::string &>().empty()) {
            throw domain::ValidationError(
                "Enregistrement reçu invalide : l'identifiant doit être un texte non vide");
        }
        id_ = id->get<std::string>();
    }

    // A member that must be present as text.
    const ReceivedRecord &text(const char *key) const
    {
        const Json *value = find(key);
        // A missing member and a JSON null are both refused, but an empty text passes: only the id
        // has to be non-empty.
        if (!value || !value->is_string()) {
            refuse(std::string("« ") + key + " » doit être un texte");
        }
        return *this;
    }
    // A member that may be left out or null, and otherwise is text.
    const ReceivedRecord &optionalText(const char *key) const
    {
        const Json *value = find(key);
        // find() gives nullptr for a missing member and a pointer to a null value for an explicit
        // null, so the two cases need separate tests.
        if (value && !value->is_null() && !value->is_string()) {
            refuse(std::string("« ") + key + " » doit être un texte");
        }
        return *this;
    }
    // The member must be present and finite. Its sign and range are not judged here: -4 passes as
    // well as 4.
    const ReceivedRecord &number(const char *key) const
    {
        if (!isFiniteNumber(find(key))) {
            refuse(std::string("« ") + key + " » doit être un nombre");
        }
        return *this;
    }
    // Missing and null both pass, while a number sent as text, such as "12", is refused.
    const ReceivedRecord &optionalNumber(const char *key) const
    {
        const Json *value = find(key);
        if (value && !value->is_null() && !isFiniteNumber(value)) {
            refuse(std::string("« ") + key + " » doit être un nombre");
        }
        return *this;
    }
    // ISO-8601 text; the merge takes the received updatedAt as the row's own.
    const ReceivedRecord &date(const char *key) const
    {
        // The parsed instant is dropped, since only its existence matters here. The functions that
        // build the record parse the same text again and rely on this test having passed.
        const Json *value = find(key);
        if (!value || !value->is_string()
            || !common::tryParseIso(value->get_ref<const std::string &>())) {
            refuse(std::string("« ") + key + " » doit être une date ISO-8601");
        }
        return *this;
    }
    // Missing and null pass; anything else goes through date(), which looks the member up again
    // and refuses it with the same message as a required date.
    const ReceivedRecord &optionalDate(const char *key) const
    {
        const Json *value = find(key);
        if (value && !value->is_null()) {
            date(key);
        }
        return *this;
    }
    const ReceivedRecord &optionalFlag(const char *key) const
    {
        const Json *value = find(key);
        // Only true and false count as a flag: 0, 1 or "true" are refused.
        if (value && !value->is_null() && !value->is_boolean()) {
            refuse(std::string("« ") + key + " » doit être un booléen");
        }
        return *this;
    }
    // Looks at the container only; what the object holds is left to whoever reads it.
    const ReceivedRecord &optionalObject(const char *key) const
    {
        const Json *value = find(key);
        if (value && !value->is_null() && !value->is_object()) {
            refuse(std::string("« ") + key + " » doit être un objet");
        }
        return *this;
    }

    // Returns a pointer into the received object, valid as long as that object is. A member that
    // holds null gives a non-null pointer; only an absent one gives nullptr.
    const Json *find(const char *key) const
    {
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    // Never returns, so callers may use a pointer or a value after the test that led here without
    // an else branch.
    [[noreturn]] void refuse(const std::string &reason) const
    {
        // The id appears in the text and also as separate JSON data. For a product "p1" whose
        // price is text, the message reads: Enregistrement reçu invalide (p1) : « price » doit
        // être un nombre.
        throw domain::ValidationError("Enregistrement reçu invalide (" + id_ + ") : " + reason,
                                      Json::object({{"id", id_}}));
    }

private:
    // Takes the pointer from find() as it is, so an absent member counts as not a number.
    static bool isFiniteNumber(const Json *value)
    {
        // The order guards each step: no dereference of nullptr, and no get<double>() on a text,
        // which would throw the library's error instead of ours. Integers are accepted and tested
        // as doubles.
        return value && value->is_number() && std::isfinite(value->get<double>());
    }

    // A reference, not a copy: a checker must not be kept longer than the JSON it was given.
    const Json &object_;
    // A copy of the id, used by refuse() to name the record.
    std::string id_;
};

// Throws at the first member that fails, so the error names one member even when several are
// wrong. createdAt may be missing, updatedAt may not.
void checkReceivedBusiness(const Json &object)
{
    // The checker is a temporary that lives until the end of this chained statement, which is long
    // enough since nothing of it is kept.
    ReceivedRecord(object)
        .text("name")
        .optionalText("address")
        .optionalText("phone")
        .optionalText("email")
        .optionalText("registreCommerce")
        .optionalText("userId")
        .optionalText("logo")
        .optionalDate("createdAt")
        .date("updatedAt")
        .optionalFlag("isDeleted");
}

// price and stock must be there, cost may be missing or null. A negative stock passes this check,
// and productFromWire deals with it.
void checkReceivedProduct(const Json &object)
{
    ReceivedRecord(object)
        .text("name")
        .number("price")
        .optionalNumber("cost")
        .number("stock")
        .optionalText("category")
        .optionalText("barcode")
        .optionalText("image")
        .optionalText("businessId")
        .optionalDate("createdAt")
        .date("updatedAt")
        .optionalFlag("isDeleted");
}

// Checks the sale's own members, then each line of items. The list must be present, but an empty
// one passes here.
void checkReceivedSale(const Json &object)
{
    // Named, unlike in the product and business checks, because find() and refuse() are needed
    // again after the chain.
    const ReceivedRecord record(object);
    // dueDate is checked as plain text, not as an ISO-8601 date like createdAt and updatedAt.
    record.number("total")
        .optionalText("paymentMethod")
        .optionalText("customerName")
        .optionalText("customerPhone")
        .optionalText("cashierId")
        .optionalText("mobileMoneyNumber")
        .optionalText("businessId")
        .optionalDate("createdAt")
        .date("updatedAt")
        .optionalFlag("isDeleted")
        .optionalText("number")
        .optionalText("tillId")
        .optionalText("customerId")
        .optionalText("dueDate")
        .optionalText("approvedBy")
        .optionalText("sessionId");
    const Json *items = record.find("items");
    if (!items || !items->is_array()) {
        record.refuse("« items » doit être une liste");
    }
    for (const Json &line : *items) {
        // The lines have no id of their own to build a ReceivedRecord from, so these two small
        // tests stand in for its text and number checks.
        const auto isText = [&line](const char *key) {
            const auto it = line.find(key);
            return it != line.end() && it->is_string();
        };
        const auto isNumber = [&line](const char *key) {
            const auto it = line.find(key);
            return it != line.end() && it->is_number() && std::isfinite(it->get<double>());
        };
        // The object test comes first, so a line that is a bare number or text is refused before
        // its members are looked up. A line with quantity 2 and unitPrice 500 but no subtotal is
        // refused; whether the subtotal is really 1000 is not checked here.
        if (!line.is_object() || !isText("productId") || !isText("productName")
            || !isNumber("quantity") || !isNumber("unitPrice") || !isNumber("subtotal")) {
            // The error names the sale's id, not the position of the faulty line.
            record.refuse("une ligne de « items » est incomplète");
        }
    }
}

// Checks the account's members, then its role. permissions may be missing or null, and otherwise
// must be an object.
void checkReceivedUser(const Json &object)
{
    const ReceivedRecord record(object);
    record.text("username")
        .optionalText("email")
        .optionalText("businessId")
        .optionalObject("permissions")
        .optionalDate("createdAt")
        .date("updatedAt")
        .optionalFlag("isDeleted");
    // Rights follow the role: an unknown one would be read as neither, or as a guess.
    const Json *role = record.find("role");
    // The comparison is exact, so a role that differs only by its case is refused.
    if (!role || !role->is_string()
        || (*role != domain::kRoleAdmin && *role != domain::kRoleCashier)) {
        record.refuse("le rôle doit être « admin » ou « cashier »");
    }
}

// Counterpart of fieldJson for members held as std::optional: an empty one becomes null, so the
// member stays in the form instead of disappearing.
template<typename T>
Json optionalWire(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Gives an empty optional for a missing member, a null or another type. It does not report a wrong
// type, so the form must have checked the member with optionalText first.
std::optional<std::string> optionalTextOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? std::optional(it->get<std::string>())
                                                 : std::nullopt;
}

// Same contract as optionalTextOf: call it after optionalNumber, or a wrong type is silently read
// as no value.
std::optional<double> optionalNumberOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
}

// Requires that date(), or optionalDate() on a member known to be text, has accepted this key.
common::Instant timeOf(const Json &object, const char *key)
{
    // at() throws on a missing key, and dereferencing the result for an unreadable date would be
    // undefined behaviour; the earlier check rules out both.
    return *common::tryParseIso(object.at(key).get<std::string>());
}

} // namespace

// Unset fields go out as null through fieldJson and the flag through flagJson, so the object has
// the same eleven members whatever the business holds.
Json businessToWire(const domain::Business &business)
{
    ObjectWriter out(11);
    out.add("id", business.id);
    out.add("name", fieldJson(business.name));
    out.add("address", fieldJson(business.address));
    out.add("phone", fieldJson(business.phone));
    out.add("email", fieldJson(business.email));
    out.add("registreCommerce", fieldJson(business.registreCommerce));
    out.add("userId", fieldJson(business.userId));
    out.add("logo", fieldJson(business.logo));
    out.add("createdAt", fieldJson(business.createdAt));
    out.add("updatedAt", fieldJson(business.updatedAt));
    out.add("isDeleted", flagJson(business.isDeleted));
    return out.take();
}

// Members are written even when unset. An unset cost travels as null, for instance, which
// checkReceivedProduct accepts on the way back.
Json productToWire(const domain::Product &product)
{
    ObjectWriter out(12);
    out.add("id", product.id());
    out.add("name", product.name());
    out.add("price", fieldJson(product.price()));
    out.add("cost", fieldJson(product.cost()));
    out.add("stock", fieldJson(product.stock()));
    out.add("category", fieldJson(product.category()));
    out.add("barcode", fieldJson(product.barcode()));
    out.add("image", fieldJson(product.image()));
    out.add("businessId", fieldJson(product.businessId()));
    out.add("createdAt", fieldJson(product.createdAt()));
    out.add("updatedAt", fieldJson(product.updatedAt()));
    out.add("isDeleted", flagJson(product.isDeleted()));
    return out.take();
}

// Writes twelve fixed members, then the ones that depend on the sale. Those are left out when
// unset, whereas an unset customerName or cashierId travels as null.
Json saleToWire(const domain::Sale &sale)
{
    // The lines are built first and moved into the form below, so the array is not copied.
    Json items = Json::array();
    items.get_ref<Json::array_t &>().reserve(sale.items().size());
    for (const auto &line : sale.items()) {
        // The line's own form, with the members a newer till added.
        items.push_back(line.toJSON());
    }
    // Room for the twelve fixed members and a few of the optional ones. It is a starting capacity,
    // not a limit: a sale with more of them makes the container grow.
    ObjectWriter out(16);
    out.add("id", sale.id());
    out.add("items", std::move(items));
    out.add("total", fieldJson(sale.total()));
    out.add("paymentMethod", fieldJson(sale.paymentMethod()));
    out.add("customerName", fieldJson(sale.customerName()));
    out.add("customerPhone", fieldJson(sale.customerPhone()));
    out.add("cashierId", fieldJson(sale.cashierId()));
    out.add("mobileMoneyNumber", fieldJson(sale.mobileMoneyNumber()));
    out.add("businessId", fieldJson(sale.businessId()));
    out.add("createdAt", fieldJson(sale.createdAt()));
    out.add("updatedAt", fieldJson(sale.updatedAt()));
    out.add("isDeleted", flagJson(sale.isDeleted()));
    // Sales recorded before tills were numbered travel as they always did.
    if (sale.number().hasValue()) {
        out.add("number", *sale.number());
    }
    // Absent rather than null when the sale has none; the receiving check accepts either.
    if (sale.tillId().hasValue()) {
        out.add("tillId", *sale.tillId());
    }
    // Only a sale on credit names its customer.
    if (sale.customerId().hasValue()) {
        out.add("customerId", *sale.customerId());
    }
    if (sale.dueDate().hasValue()) {
        out.add("dueDate", *sale.dueDate());
    }
    if (sale.approvedBy().hasValue()) {
        out.add("approvedBy", *sale.approvedBy());
    }
    if (sale.sessionId().hasValue()) {
        out.add("sessionId", *sale.sessionId());
    }
    if (sale.mobileMoneyOperator().hasValue()) {
        out.add("mobileMoneyOperator", *sale.mobileMoneyOperator());
    }
    if (sale.mobileMoneyReference().hasValue()) {
        out.add("mobileMoneyReference", *sale.mobileMoneyReference());
    }
    return out.take();
}

// A till's two dates are plain instants, so they go through toIso rather than fieldJson. This form
// has no isDeleted member.
Json tillToWire(const domain::Till &till)
{
    ObjectWriter out(6);
    out.add("id", till.id());
    out.add("businessId", till.businessId());
    out.add("label", till.label());
    out.add("code", till.code());
    out.add("createdAt", common::toIso(till.createdAt()));
    out.add("updatedAt", common::toIso(till.updatedAt()));
    return out.take();
}

// Members that may be unset go through fieldJson and travel as null; the others are written
// directly.
Json stockMovementToWire(const domain::StockMovement &movement)
{
    const domain::StockMovementInit &m = movement.fields();
    ObjectWriter out(12);
    out.add("id", m.id);
    out.add("businessId", m.businessId);
    out.add("productId", m.productId);
    out.add("delta", domain::numberJson(m.delta));
    out.add("kind", m.kind);
    out.add("sourceId", fieldJson(m.sourceId));
    out.add("reason", fieldJson(m.reason));
    out.add("unitCost", fieldJson(m.unitCost));
    out.add("cashierId", fieldJson(m.cashierId));
    out.add("tillId", fieldJson(m.tillId));
    out.add("createdAt", common::toIso(m.createdAt));
    out.add("updatedAt", common::toIso(m.updatedAt));
    return out.take();
}

// isDeleted is a plain bool here, which is why it does not need flagJson.
Json customerToWire(const domain::Customer &customer)
{
    const domain::CustomerInit &c = customer.fields();
    ObjectWriter out(10);
    out.add("id", c.id);
    out.add("businessId", c.businessId);
    out.add("name", c.name);
    out.add("phone", fieldJson(c.phone));
    out.add("note", fieldJson(c.note));
    out.add("creditLimit", domain::numberJson(c.creditLimit));
    out.add("mergedInto", fieldJson(c.mergedInto));
    out.add("createdAt", common::toIso(c.createdAt));
    out.add("updatedAt", common::toIso(c.updatedAt));
    out.add("isDeleted", c.isDeleted);
    return out.take();
}

// cancels and saleId travel as null when unset, so a payment has the same fifteen members in each
// case.
Json customerPaymentToWire(const domain::CustomerPayment &payment)
{
    const domain::CustomerPaymentInit &p = payment.fields();
    ObjectWriter out(15);
    out.add("id", p.id);
    out.add("businessId", p.businessId);
    out.add("tillId", p.tillId);
    out.add("sessionId", fieldJson(p.sessionId));
    out.add("number", p.number);
    out.add("customerId", p.customerId);
    out.add("amount", domain::numberJson(p.amount));
    out.add("method", p.method);
    out.add("saleId", fieldJson(p.saleId));
    out.add("cancels", fieldJson(p.cancels));
    out.add("note", fieldJson(p.note));
    out.add("cashierId", fieldJson(p.cashierId));
    out.add("approvedBy", fieldJson(p.approvedBy));
    out.add("createdAt", common::toIso(p.createdAt));
    out.add("updatedAt", common::toIso(p.updatedAt));
    return out.take();
}

// The members are picked one by one instead of reusing the account's own JSON form, so a field
// added to Cashier is not sent until it is added here.
Json userToWire(const domain::Cashier &user)
{
    ObjectWriter out(9);
    out.add("id", user.id);
    out.add("username", fieldJson(user.username));
    out.add("email", fieldJson(user.email));
    out.add("role", fieldJson(user.role));
    out.add("businessId", fieldJson(user.businessId));
    out.add("permissions", user.permissionsOrNone().toJSON());
    out.add("createdAt", fieldJson(user.createdAt));
    out.add("updatedAt", fieldJson(user.updatedAt));
    out.add("isDeleted", flagJson(user.isDeleted));
    return out.take();
}

// Types are checked first, so fromJSON only sees a record whose listed members have the expected
// form.
domain::Business businessFromWire(const Json &object)
{
    checkReceivedBusiness(object);
    return domain::Business::fromJSON(object);
}

// Takes one of two paths according to the sign of the stock, then builds the product the same way
// for both.
domain::Product productFromWire(const Json &object)
{
    checkReceivedProduct(object);
    // The stock another till sends is the sum of its movements, which may be negative: it is
    // read apart from the record's other rules.
    const Json &stock = object.at("stock");
    // A plain set of values, so the stock can be put back and the flag set before the product is
    // built.
    domain::ProductInit init;
    if (stock.is_number() && stock.get<double>() < 0) {
        // Works on a copy because the received object is const and must keep its stock. With stock
        // -3, the copy is read without the member and -3 is set on the result; only negative
        // stocks pay for the copy.
        Json rest = object;
        rest.erase("stock");
        init = domain::Product::fromJSON(rest).init();
        init.stock = stock.get<double>();
    } else {
        init = domain::Product::fromJSON(object).init();
    }
    // Set after both branches, from the received object itself: a missing or null flag gives
    // false.
    init.isDeleted = domain::flagField(object, "isDeleted").valueOr(false);
    return domain::Product::withComputedStock(std::move(init));
}

// The check covers presence and types; fromJSON then builds the sale and may still refuse it for
// its rules.
domain::Sale saleFromWire(const Json &object)
{
    checkReceivedSale(object);
    return domain::Sale::fromJSON(object);
}

// Has no check function of its own: the checker is built here and the till is read straight from
// the object.
domain::Till tillFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    // Must stay ahead of the construction below: at() and the dereferenced dates count on these
    // members having been accepted. Here createdAt is required, unlike for products and sales.
    record.text("businessId").text("label").text("code").date("createdAt").date("updatedAt");
    return domain::Till({
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .label = object.at("label").get<std::string>(),
        .code = object.at("code").get<std::string>(),
        .createdAt = *common::tryParseIso(object.at("createdAt").get<std::string>()),
        .updatedAt = *common::tryParseIso(object.at("updatedAt").get<std::string>()),
    });
}

// Required members are read with at(), optional ones with the domain field readers, so a movement
// without sourceId or unitCost is still accepted.
domain::StockMovement stockMovementFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    record.text("businessId")
        .text("productId")
        .number("delta")
        .text("kind")
        .optionalText("sourceId")
        .optionalText("reason")
        .optionalNumber("unitCost")
        .optionalText("cashierId")
        .optionalText("tillId")
        .date("createdAt")
        .date("updatedAt");
    // A member read here with at() must be listed as required in the chain above; reading one that
    // is only optional would throw a library error instead of a ValidationError.
    return domain::StockMovement({
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .productId = object.at("productId").get<std::string>(),
        .delta = object.at("delta").get<double>(),
        .kind = object.at("kind").get<std::string>(),
        .sourceId = domain::textField(object, "sourceId"),
        .reason = domain::textField(object, "reason"),
        .unitCost = domain::numberField(object, "unitCost"),
        .cashierId = domain::textField(object, "cashierId"),
        .tillId = domain::textField(object, "tillId"),
        .createdAt = *common::tryParseIso(object.at("createdAt").get<std::string>()),
        .updatedAt = *common::tryParseIso(object.at("updatedAt").get<std::string>()),
    });
}

// name and creditLimit must be present, so a customer without a limit has to be sent with a
// number, not with null. A missing or null isDeleted means not deleted.
domain::Customer customerFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    record.text("businessId")
        .text("name")
        .optionalText("phone")
        .optionalText("note")
        .number("creditLimit")
        .optionalText("mergedInto")
        .date("createdAt")
        .date("updatedAt")
        .optionalFlag("isDeleted");
    return domain::Customer({
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .name = object.at("name").get<std::string>(),
        .phone = domain::textField(object, "phone"),
        .note = domain::textField(object, "note"),
        .creditLimit = object.at("creditLimit").get<double>(),
        .mergedInto = domain::textField(object, "mergedInto"),
        .createdAt = *common::tryParseIso(object.at("createdAt").get<std::string>()),
        .updatedAt = *common::tryParseIso(object.at("updatedAt").get<std::string>()),
        .isDeleted = domain::flagField(object, "isDeleted").valueOr(false),
    });
}

// number and customerId are required texts, while sessionId, saleId and cancels may be missing or
// null.
domain::CustomerPayment customerPaymentFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    record.text("businessId")
        .text("tillId")
        .optionalText("sessionId")
        .text("number")
        .text("customerId")
        .number("amount")
        .text("method")
        .optionalText("saleId")
        .optionalText("cancels")
        .optionalText("note")
        .optionalText("cashierId")
        .optionalText("approvedBy")
        .date("createdAt")
        .date("updatedAt");
    // The two dates are parsed a second time here; dereferencing the result relies on date()
    // having accepted the same texts.
    return domain::CustomerPayment({
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .tillId = object.at("tillId").get<std::string>(),
        .sessionId = domain::textField(object, "sessionId"),
        .number = object.at("number").get<std::string>(),
        .customerId = object.at("customerId").get<std::string>(),
        .amount = object.at("amount").get<double>(),
        .method = object.at("method").get<std::string>(),
        .saleId = domain::textField(object, "saleId"),
        .cancels = domain::textField(object, "cancels"),
        .note = domain::textField(object, "note"),
        .cashierId = domain::textField(object, "cashierId"),
        .approvedBy = domain::textField(object, "approvedBy"),
        .createdAt = *common::tryParseIso(object.at("createdAt").get<std::string>()),
        .updatedAt = *common::tryParseIso(object.at("updatedAt").get<std::string>()),
    });
}

// The role and the permissions container are checked before the account is read, so an unknown
// role stops the record here.
domain::Cashier userFromWire(const Json &object)
{
    checkReceivedUser(object);
    return domain::Cashier::fromJSON(object);
}

// An open session has the same twenty members as a closed one: the closing figures not yet known
// travel as null.
Json cashSessionToWire(const domain::CashSession &s)
{
    ObjectWriter out(20);
    out.add("id", s.id);
    out.add("businessId", s.businessId);
    out.add("tillId", s.tillId);
    out.add("status", s.status);
    out.add("openedBy", s.openedBy);
    out.add("openedAt", common::toIso(s.openedAt));
    out.add("openingFloat", domain::numberJson(s.openingFloat));
    out.add("openingDifference", domain::numberJson(s.openingDifference));
    out.add("closedBy", optionalWire(s.closedBy));
    // Written out by hand because the instant must first become ISO text, which optionalWire does
    // not do.
    out.add("closedAt", s.closedAt ? Json(common::toIso(*s.closedAt)) : Json(nullptr));
    out.add("zNumber", optionalWire(s.zNumber));
    out.add("countedCash", optionalWire(s.countedCash));
    out.add("countedMobileMoney", optionalWire(s.countedMobileMoney));
    out.add("countedCard", optionalWire(s.countedCard));
    out.add("withdrawn", optionalWire(s.withdrawn));
    out.add("keptFloat", optionalWire(s.keptFloat));
    out.add("varianceReason", optionalWire(s.varianceReason));
    // Copied as held, with no conversion: cashSessionFromWire gives an open session a null
    // summary.
    out.add("summary", s.summary);
    out.add("createdAt", common::toIso(s.createdAt));
    out.add("updatedAt", common::toIso(s.updatedAt));
    return out.take();
}

// note and cancels are std::optional here, hence optionalWire where the customer and stock forms
// use fieldJson.
Json cashMovementToWire(const domain::CashMovement &m)
{
    ObjectWriter out(12);
    out.add("id", m.id);
    out.add("businessId", m.businessId);
    out.add("tillId", m.tillId);
    out.add("sessionId", m.sessionId);
    out.add("type", m.type);
    out.add("amount", domain::numberJson(m.amount));
    out.add("reason", m.reason);
    out.add("note", optionalWire(m.note));
    out.add("cancels", optionalWire(m.cancels));
    out.add("cashierId", m.cashierId);
    out.add("createdAt", common::toIso(m.createdAt));
    out.add("updatedAt", common::toIso(m.updatedAt));
    return out.take();
}

// cashierId is a plain text, so a correction without a cashier is sent with an empty text, not
// with null.
Json cashCorrectionToWire(const domain::CashCorrection &c)
{
    ObjectWriter out(9);
    out.add("id", c.id);
    out.add("businessId", c.businessId);
    out.add("tillId", c.tillId);
    out.add("sessionId", c.sessionId);
    out.add("countedCash", domain::numberJson(c.countedCash));
    out.add("reason", c.reason);
    out.add("cashierId", c.cashierId);
    out.add("createdAt", common::toIso(c.createdAt));
    out.add("updatedAt", common::toIso(c.updatedAt));
    return out.take();
}

// Works in two stages: the type of each member alone, then the rules that tie the closing members
// to the status. CashSession is filled as a plain structure, so these rules have to be settled
// before it is built.
domain::CashSession cashSessionFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    // The closing members are optional at this stage because an open session has none; the test on
    // closed sessions below is what makes some of them compulsory.
    record.text("businessId")
        .text("tillId")
        .text("status")
        .optionalText("openedBy")
        .date("openedAt")
        .number("openingFloat")
        .optionalNumber("openingDifference")
        .optionalText("closedBy")
        .optionalDate("closedAt")
        .optionalNumber("zNumber")
        .optionalNumber("countedCash")
        .optionalNumber("countedMobileMoney")
        .optionalNumber("countedCard")
        .optionalNumber("withdrawn")
        .optionalNumber("keptFloat")
        .optionalText("varianceReason")
        .optionalObject("summary")
        .date("createdAt")
        .date("updatedAt");
    const std::string status = object.at("status").get<std::string>();
    const bool closed = status == domain::kSessionClosed;
    // Any status other than the two known ones is refused, so from here on "not closed" means
    // open.
    if (!closed && status != domain::kSessionOpen) {
        record.refuse("« status » doit être « open » ou « closed »");
    }
    // Read before the test below, which needs to know whether a Z number was given.
    const std::optional<double> z = optionalNumberOf(object, "zNumber");
    const auto summary = object.find("summary");
    // optionalDate and optionalObject let null through, so presence alone is not enough: a session
    // marked closed with zNumber 12 and a null closedAt is refused here. A closedAt that is text
    // has already been accepted as a date.
    if (closed
        && (!z || !object.contains("closedAt") || !object.at("closedAt").is_string()
            || summary == object.end() || !summary->is_object())) {
        record.refuse("une caisse clôturée porte son numéro de Z, sa date et son rapport");
    }
    // Missing members get different defaults: an empty text for openedBy, 0 for openingDifference,
    // but no value for the counted amounts, so "not counted" stays distinct from a count of zero.
    // closedAt and summary are read only for a closed session, since the summary iterator may be
    // at the end otherwise; if an open session sends them, they are dropped.
    return domain::CashSession{
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .tillId = object.at("tillId").get<std::string>(),
        .status = status,
        .openedBy = optionalTextOf(object, "openedBy").value_or(""),
        .openedAt = timeOf(object, "openedAt"),
        .openingFloat = object.at("openingFloat").get<double>(),
        .openingDifference = optionalNumberOf(object, "openingDifference").value_or(0),
        .closedBy = optionalTextOf(object, "closedBy"),
        .closedAt = closed ? std::optional(timeOf(object, "closedAt")) : std::nullopt,
        .zNumber = z ? std::optional(static_cast<std::int64_t>(*z)) : std::nullopt,
        .countedCash = optionalNumberOf(object, "countedCash"),
        .countedMobileMoney = optionalNumberOf(object, "countedMobileMoney"),
        .countedCard = optionalNumberOf(object, "countedCard"),
        .withdrawn = optionalNumberOf(object, "withdrawn"),
        .keptFloat = optionalNumberOf(object, "keptFloat"),
        .varianceReason = optionalTextOf(object, "varianceReason"),
        .summary = closed ? *summary : Json(nullptr),
        .createdAt = timeOf(object, "createdAt"),
        .updatedAt = timeOf(object, "updatedAt"),
    };
}

// sessionId is required here, whereas a customer payment may come without one.
domain::CashMovement cashMovementFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    record.text("businessId")
        .text("tillId")
        .text("sessionId")
        .text("type")
        .number("amount")
        .text("reason")
        .optionalText("note")
        .optionalText("cancels")
        .optionalText("cashierId")
        .date("createdAt")
        .date("updatedAt");
    const std::string type = object.at("type").get<std::string>();
    // An exact comparison, made here because CashMovement is filled as a plain structure that
    // would take any text.
    if (type != domain::kCashIn && type != domain::kCashOut) {
        record.refuse("« type » doit être « in » ou « out »");
    }
    // A missing or null cashierId becomes an empty text, while note and cancels stay without a
    // value.
    return domain::CashMovement{
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .tillId = object.at("tillId").get<std::string>(),
        .sessionId = object.at("sessionId").get<std::string>(),
        .type = type,
        .amount = object.at("amount").get<double>(),
        .reason = object.at("reason").get<std::string>(),
        .note = optionalTextOf(object, "note"),
        .cancels = optionalTextOf(object, "cancels"),
        .cashierId = optionalTextOf(object, "cashierId").value_or(""),
        .createdAt = timeOf(object, "createdAt"),
        .updatedAt = timeOf(object, "updatedAt"),
    };
}

// The counted amount and the reason must both be present; only the cashier may be left out, and is
// then read as an empty text.
domain::CashCorrection cashCorrectionFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    record.text("businessId")
        .text("tillId")
        .text("sessionId")
        .number("countedCash")
        .text("reason")
        .optionalText("cashierId")
        .date("createdAt")
        .date("updatedAt");
    return domain::CashCorrection{
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .tillId = object.at("tillId").get<std::string>(),
        .sessionId = object.at("sessionId").get<std::string>(),
        .countedCash = object.at("countedCash").get<double>(),
        .reason = object.at("reason").get<std::string>(),
        .cashierId = optionalTextOf(object, "cashierId").value_or(""),
        .createdAt = timeOf(object, "createdAt"),
        .updatedAt = timeOf(object, "updatedAt"),
    };
}

// The lines are written by a function that also receives the kind, so their form can depend on it.
Json stockDocumentToWire(const domain::StockDocument &document)
{
    ObjectWriter out(11);
    out.add("id", document.id);
    out.add("businessId", document.businessId);
    out.add("tillId", document.tillId);
    out.add("number", document.number);
    out.add("kind", document.kind);
    out.add("supplier", document.supplier);
    out.add("reference", document.reference);
    out.add("lines", domain::stockLinesJson(document.kind, document.lines));
    out.add("cashierId", document.cashierId);
    out.add("createdAt", common::toIso(document.createdAt));
    out.add("updatedAt", common::toIso(document.updatedAt));
    return out.take();
}

// Checks the plain members, reads the lines according to the kind, then has the finished document
// check itself.
domain::StockDocument stockDocumentFromWire(const Json &object)
{
    const ReceivedRecord record(object);
    // supplier, reference and cashierId must be present as text, but may be empty. lines is not in
    // the chain: its reading is left to stockLinesFromJson.
    record.text("businessId")
        .text("tillId")
        .text("number")
        .text("kind")
        .text("supplier")
        .text("reference")
        .text("cashierId")
        .date("createdAt")
        .date("updatedAt");
    // Kept apart because it is used twice below: as the document's kind and to read its lines.
    const std::string kind = object.at("kind").get<std::string>();
    // If lines is absent, a JSON null is handed to stockLinesFromJson, so at() is not called on a
    // missing key.
    domain::StockDocument document{
        .id = object.at("id").get<std::string>(),
        .businessId = object.at("businessId").get<std::string>(),
        .tillId = object.at("tillId").get<std::string>(),
        .number = object.at("number").get<std::string>(),
        .kind = kind,
        .supplier = object.at("supplier").get<std::string>(),
        .reference = object.at("reference").get<std::string>(),
        .lines
        = domain::stockLinesFromJson(kind, object.contains("lines") ? object.at("lines") : Json()),
        .cashierId = object.at("cashierId").get<std::string>(),
        .createdAt = *common::tryParseIso(object.at("createdAt").get<std::string>()),
        .updatedAt = *common::tryParseIso(object.at("updatedAt").get<std::string>()),
    };
    // Must come last, once the structure is complete: filling the members one by one checks
    // nothing about how they fit together.
    document.validate();
    return document;
}

} // namespace tilva::sync

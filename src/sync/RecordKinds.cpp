/*
 * Holds a static table that ties the wire name of a list to the functions that read and store its
 * records. Going out, a reader asks a repository for the changes since an instant and turns them
 * into a JSON array; coming in, a store function converts one JSON record and upserts it through a
 * repository. Some rows add a predicate that tells whether a received record is one that never
 * changes. No state is kept here: writes go through the repositories the caller passes in. Callers
 * must walk the table in its own order, because later kinds refer to records of earlier ones.
 */
#include "sync/RecordKinds.h"

#include "domain/BusinessRepository.h"
#include "domain/CashRepository.h"
#include "domain/CashierRepository.h"
#include "domain/CustomerRepository.h"
#include "domain/ProductRepository.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "sync/SyncRecordForms.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tilva::sync {

namespace {

using Owner = RecordKind::Owner;

// Record is deduced from both arguments, so a list paired with another type's converter does not
// compile. The order of the records is kept, which the oldest-first rule of changesSince relies
// on.
template<typename Record>
Json wireList(const std::vector<Record> &records, Json (*toWire)(const Record &))
{
    // Starting from an array makes an empty result travel as [] and not as null; get_ref on the
    // next line would also throw on a null value.
    Json list = Json::array();
    list.get_ref<Json::array_t &>().reserve(records.size());
    for (const auto &record : records) {
        list.push_back(toWire(record));
    }
    return list;
}

// The unnamed last parameter only keeps the signature the table's function pointer requires. No
// filter by business is applied, in line with Owner::Itself in this kind's row.
Json businessChanges(const SyncRepositories &r, common::Instant since, const std::string &)
{
    return wireList(r.businesses.findChanges(since), businessToWire);
}

Json productChanges(const SyncRepositories &r, common::Instant since, const std::string &business)
{
    return wireList(r.products.findChanges(since, business), productToWire);
}

Json saleChanges(const SyncRepositories &r, common::Instant since, const std::string &business)
{
    return wireList(r.sales.findChanges(since, business), saleToWire);
}

// The "users" list is drawn from the cashiers repository, the same one storeUser writes to.
Json userChanges(const SyncRepositories &r, common::Instant since, const std::string &business)
{
    return wireList(r.cashiers.findChanges(since, business), userToWire);
}

Json tillChanges(const SyncRepositories &r, common::Instant since, const std::string &business)
{
    return wireList(r.tills.findChanges(since, business), tillToWire);
}

Json stockMovementChanges(const SyncRepositories &r, common::Instant since,
                          const std::string &business)
{
    return wireList(r.stockMovements.findChanges(since, business), stockMovementToWire);
}

Json refundChanges(const SyncRepositories &r, common::Instant since, const std::string &business)
{
    // Built by hand because wireList takes a free function, while a refund is converted by its own
    // member toJSON.
    Json list = Json::array();
    for (const domain::Refund &refund : r.refunds.findChanges(since, business)) {
        list.push_back(refund.toJSON());
    }
    return list;
}

// An insert-only kind: any record of it, once stored, never changes.
bool always(const Json &)
{
    // The record is not looked at. The function exists because a null pointer in the table would
    // mean that the newer record wins.
    return true;
}

// The stock a refund gives back travels as its movements, so storing the refund moves no stock.
void storeRefund(const SyncRepositories &r, const Json &record)
{
    r.refunds.upsert(domain::Refund::fromJSON(record));
}

// Sessions, movements and corrections of the cash share one repository, so its queries and upserts
// name the kind they work on.
Json cashSessionChanges(const SyncRepositories &r, common::Instant since,
                        const std::string &business)
{
    return wireList(r.cash.sessionChanges(since, business), cashSessionToWire);
}

Json cashMovementChanges(const SyncRepositories &r, common::Instant since,
                         const std::string &business)
{
    return wireList(r.cash.movementChanges(since, business), cashMovementToWire);
}

Json cashCorrectionChanges(const SyncRepositories &r, common::Instant since,
                           const std::string &business)
{
    return wireList(r.cash.correctionChanges(since, business), cashCorrectionToWire);
}

void storeCashSession(const SyncRepositories &r, const Json &record)
{
    r.cash.upsertSession(cashSessionFromWire(record));
}

void storeCashMovement(const SyncRepositories &r, const Json &record)
{
    r.cash.upsertMovement(cashMovementFromWire(record));
}

void storeCashCorrection(const SyncRepositories &r, const Json &record)
{
    r.cash.upsertCorrection(cashCorrectionFromWire(record));
}

Json customerChanges(const SyncRepositories &r, common::Instant since, const std::string &business)
{
    return wireList(r.customers.findChanges(since, business), customerToWire);
}

Json customerPaymentChanges(const SyncRepositories &r, common::Instant since,
                            const std::string &business)
{
    return wireList(r.customerPayments.findChanges(since, business), customerPaymentToWire);
}

// A session changes once, from open to closed; stored closed, it never changes again.
bool sessionIsClosed(const Json &record)
{
    // A missing or non-string status counts as not closed. The type is tested before get_ref,
    // which throws on a mismatch: {"status": 1} gives false, not an exception.
    const auto status = record.find("status");
    return status != record.end() && status->is_string()
           && status->get_ref<const std::string &>() == domain::kSessionClosed;
}

Json stockDocumentChanges(const SyncRepositories &r, common::Instant since,
                          const std::string &business)
{
    return wireList(r.stockDocuments.findChanges(since, business), stockDocumentToWire);
}

void storeBusiness(const SyncRepositories &r, const Json &record)
{
    // The conversion runs before the upsert, so a record it rejects by throwing never reaches the
    // repository. The other store functions keep this order.
    r.businesses.upsert(businessFromWire(record));
}

void storeProduct(const SyncRepositories &r, const Json &record)
{
    r.products.upsert(productFromWire(record));
}

void storeSale(const SyncRepositories &r, const Json &record)
{
    r.sales.upsert(saleFromWire(record));
}

void storeUser(const SyncRepositories &r, const Json &record)
{
    r.cashiers.upsert(userFromWire(record));
}

void storeTill(const SyncRepositories &r, const Json &record)
{
    r.tills.upsert(tillFromWire(record));
}

void storeStockMovement(const SyncRepositories &r, const Json &record)
{
    r.stockMovements.upsert(stockMovementFromWire(record));
}

// A document of this till pulled back, as after a restore of an older backup, raises its counter
// so that its number is never given again.
void storeStockDocument(const SyncRepositories &r, const Json &record)
{
    // Kept in a local because the counter step below needs its till, kind and number after the
    // upsert.
    const domain::StockDocument document = stockDocumentFromWire(record);
    r.stockDocuments.upsert(document);
    // Documents of other tills are stored too, but must not move a counter here: their numbers
    // come from another till.
    if (document.tillId == r.tills.local().id()) {
        // Stock counts raise one sequence and every other kind of document raises the receipt
        // sequence, so a newly added kind falls into the latter unless this choice is extended.
        r.tills.raiseCounter(document.tillId,
                             document.kind == domain::kStockCount ? domain::kCountSequence
                                                                  : domain::kReceiptSequence,
                             domain::numberSequence(document.number));
    }
}

void storeCustomer(const SyncRepositories &r, const Json &record)
{
    r.customers.upsert(customerFromWire(record));
}

void storeCustomerPayment(const SyncRepositories &r, const Json &record)
{
    r.customerPayments.upsert(customerPaymentFromWire(record));
}

// Every movement but an opening: two tills that migrate offline each open the same product
// under the same id, and the newer opening is everyone's.
bool movementNeverChanges(const Json &record)
{
    // The default is the reverse of sessionIsClosed: a missing or non-string kind counts as never
    // changing. Only a record plainly marked as an opening gives false and may be replaced by a
    // newer one.
    const auto kind = record.find("kind");
    return kind == record.end() || !kind->is_string()
           || kind->get_ref<const std::string &>() != domain::kMovementOpening;
}

// Businesses first: the other kinds name theirs. Movements after products: a pulled movement
// is summed into the stock of a product the till then holds. Refunds after sales.
constexpr std::array kKinds = {
    RecordKind{"businesses", Owner::Itself, false, businessChanges, storeBusiness},
    RecordKind{"products", Owner::Named, false, productChanges, storeProduct},
    RecordKind{"sales", Owner::Named, false, saleChanges, storeSale},
    RecordKind{"users", Owner::Named, true, userChanges, storeUser},
    RecordKind{"tills", Owner::Named, false, tillChanges, storeTill},
    RecordKind{"stockMovements", Owner::Named, false, stockMovementChanges, storeStockMovement,
               movementNeverChanges},
    RecordKind{"refunds", Owner::Named, false, refundChanges, storeRefund, always},
    RecordKind{"customers", Owner::Named, false, customerChanges, storeCustomer},
    RecordKind{"customerPayments", Owner::Named, false, customerPaymentChanges,
               storeCustomerPayment, always},
    RecordKind{"cashSessions", Owner::Named, false, cashSessionChanges, storeCashSession,
               sessionIsClosed, true},
    RecordKind{"cashMovements", Owner::Named, false, cashMovementChanges, storeCashMovement,
               always},
    RecordKind{"cashCorrections", Owner::Named, false, cashCorrectionChanges, storeCashCorrection,
               always},
    RecordKind{"stockDocuments", Owner::Named, false, stockDocumentChanges, storeStockDocument,
               always},
};

} // namespace

std::span<const RecordKind> recordKinds()
{
    // The span views the static table without copying it, so it stays valid as long as the program
    // runs.
    return kKinds;
}

const RecordKind *findRecordKind(std::string_view name)
{
    // The match is exact and case-sensitive: "Products" does not find "products".
    const auto it = std::find_if(kKinds.begin(), kKinds.end(),
                                 [name](const RecordKind &kind) { return kind.name == name; });
    // The pointer leads into the static table; callers may keep it, must not free it, and must
    // test it for null before use.
    return it == kKinds.end() ? nullptr : &*it;
}

bool isFirstProtocolKind(std::string_view name)
{
    // This list is separate from the table, so a kind added there gives false here, as "tills"
    // does. An unknown name gives false too, so the answer alone does not show that a kind exists.
    return name == "businesses" || name == "products" || name == "sales" || name == "users";
}

} // namespace tilva::sync

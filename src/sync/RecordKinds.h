#pragma once

#include "common/Json.h"
#include "common/Time.h"

#include <span>
#include <string>
#include <string_view>

namespace tilva::domain {
class BusinessRepository;
class CashRepository;
class CashierRepository;
class CustomerPaymentRepository;
class CustomerRepository;
class ProductRepository;
class RefundRepository;
class SaleRepository;
class StockDocumentRepository;
class StockMovementRepository;
class TillRepository;
} // namespace tilva::domain

namespace tilva::sync {

// The till's repositories that the kinds of records are read from and stored into.
struct SyncRepositories
{
    domain::BusinessRepository &businesses;
    domain::ProductRepository &products;
    domain::SaleRepository &sales;
    domain::CashierRepository &cashiers;
    domain::TillRepository &tills;
    domain::StockMovementRepository &stockMovements;
    domain::RefundRepository &refunds;
    domain::CustomerRepository &customers;
    domain::CustomerPaymentRepository &customerPayments;
    domain::CashRepository &cash;
    domain::StockDocumentRepository &stockDocuments;
};

// One kind of record that travels between the tills and the sync server: a list of a push's
// `changes` and of a pull answer. The till and the server both go by this one table, so a
// kind is added in one place.
struct RecordKind
{
    // Whose record it is. A business record names its owner ("userId"), through whom the
    // server finds its business, and a till sends every business it holds; every other record
    // names its business in "businessId", and a till sends only its session's business's
    // records.
    enum class Owner { Itself, Named };

    // The list's member name on the wire.
    std::string_view name;
    Owner owner;
    // The records may carry members naming a password or a hash, which the server never keeps.
    bool mayCarrySecrets;
    // The wire forms of the till's records changed since `since`, oldest change first; of
    // `business` only when the owner is named.
    Json (*changesSince)(const SyncRepositories &repositories, common::Instant since,
                         const std::string &business);
    // Reads a received record, which must hold its wire form and keep its rules (or throws
    // ValidationError), and stores it over the till's record with the same id.
    void (*store)(const SyncRepositories &repositories, const Json &record);
    // Null for a kind whose newer record wins. For an insert-only kind, whether this received
    // record is one that is never changed once stored: the server refuses a different body
    // under an id it holds, rather than lose what was first written.
    bool (*neverChanges)(const Json &record) = nullptr;
    // Only the record held decides: a record may change until it is stored as one that never
    // changes (a cash session, open then closed once).
    bool heldDecides = false;
};

// The header by which a till says which protocol it speaks, and the one this version speaks.
// A till of the first protocol sends no header and knows four kinds only.
inline constexpr const char *kProtocolHeader = "X-Tilva-Protocol";
inline constexpr int kProtocol = 2;

// Every kind, in the order the lists are sent, checked, stored and answered.
std::span<const RecordKind> recordKinds();
// Whether a till of the first protocol, and a server of before the table of kinds, knows the
// kind: businesses, products, sales and users.
bool isFirstProtocolKind(std::string_view name);
// The kind with that wire name; none when no kind has it.
const RecordKind *findRecordKind(std::string_view name);

} // namespace tilva::sync

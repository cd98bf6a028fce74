/*
 * Stores stock documents as rows of `stock_documents` and turns the rows back into domain values.
 * A write validates the document, binds its fields with insertParams and runs inside
 * calls::writeOrRaise; a read of documents appends its own clause to kColumns and goes through
 * documentList and mapToDocument inside calls::readOrRaise. Each call asks for database_.ready()
 * within that wrapper.
 */
#include "storage/StockDocumentRepositoryLocalImpl.h"

#include "storage/DatabaseService.h"
#include "storage/RepositoryCalls.h"
#include "storage/RowMapping.h"

namespace tilva::storage {

using domain::StockDocument;

namespace {

// Ends without a WHERE, so each query appends its own clause, starting with a space. mapToDocument
// reads these columns by name, so a field added there must be selected here too.
constexpr const char *kColumns
    = "SELECT id, business_id, till_id, number, kind, supplier, reference, lines, cashier_id, "
      "created_at, updated_at FROM stock_documents";
// The eleven columns, the eleven placeholders and the values of insertParams share one order;
// change all three together.
constexpr const char *kInsert
    = "INSERT INTO stock_documents (id, business_id, till_id, number, kind, supplier, reference, "
      "lines, cashier_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// NULL and an empty text both come back as an empty string, so a reader can't tell them apart.
std::string textOf(const DbValue &value)
{
    return value.isNull() ? std::string() : value.text();
}

// The kind is read first because it also decides how the JSON lines are decoded. The dates fall
// back on a fixed Instant{} rather than the current time, so a row read twice gives the same
// document.
StockDocument mapToDocument(const DbRow &row)
{
    const std::string kind = row["kind"].text();
    return StockDocument{
        .id = row["id"].text(),
        .businessId = textOf(row["business_id"]),
        .tillId = textOf(row["till_id"]),
        .number = row["number"].text(),
        .kind = kind,
        .supplier = textOf(row["supplier"]),
        .reference = textOf(row["reference"]),
        .lines = domain::stockLinesFromJson(kind, Json::parse(row["lines"].text())),
        .cashierId = textOf(row["cashier_id"]),
        .createdAt = *rows::instantField(row["created_at"], common::Instant{}),
        .updatedAt = *rows::instantField(row["updated_at"], common::Instant{}),
    };
}

// Values are bound by position, in the column order of kInsert. The lines are encoded with the
// document's kind, the same one mapToDocument decodes them with.
DbParams insertParams(const StockDocument &d)
{
    return {d.id,
            d.businessId,
            d.tillId,
            d.number,
            d.kind,
            d.supplier,
            d.reference,
            domain::stockLinesJson(d.kind, d.lines).dump(),
            d.cashierId,
            rows::iso(d.createdAt),
            rows::iso(d.updatedAt)};
}

std::vector<StockDocument> documentList(DatabaseService &db, const std::string &sql,
                                        const DbParams &params)
{
    std::vector<StockDocument> documents;
    for (const DbRow &row : db.query(sql, params)) {
        documents.push_back(mapToDocument(row));
    }
    return documents;
}

} // namespace

// Plain insert with no conflict clause: an id already in the table makes the statement fail
// instead of being skipped.
void StockDocumentRepositoryLocalImpl::insert(const StockDocument &document)
{
    // Runs before the wrapper, so a document that validation rejects by throwing never reaches the
    // database.
    document.validate();
    calls::writeOrRaise("Erreur enregistrement document de stock",
                        [&] { database_.ready().execute(kInsert, insertParams(document)); });
}

// Despite the name, a row already held is never updated: with id A stored at 10:00, a document A
// stamped 11:00 leaves the 10:00 row as it is. Storing the same document twice is therefore
// harmless.
void StockDocumentRepositoryLocalImpl::upsert(const StockDocument &document)
{
    document.validate();
    calls::writeOrRaise("Erreur upsert document de stock", [&] {
        database_.ready().execute(std::string(kInsert) + " ON CONFLICT (id) DO NOTHING",
                                  insertParams(document));
    });
}

std::optional<StockDocument> StockDocumentRepositoryLocalImpl::findById(const std::string &id)
{
    return calls::readOrRaise(
        "Erreur lecture document de stock", [&]() -> std::optional<StockDocument> {
            auto found
                = documentList(database_.ready(), std::string(kColumns) + " WHERE id = ?", {id});
            if (found.empty()) {
                return std::nullopt;
            }
            // The id is unique, as the ON CONFLICT (id) of upsert requires, so the first row is
            // the only one; it is moved out to spare a copy of its lines.
            return std::move(found.front());
        });
}

// Newest first; the id settles the order of documents created at the same instant, so the list is
// stable between calls.
std::vector<StockDocument>
StockDocumentRepositoryLocalImpl::findByBusiness(const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture documents de stock", [&] {
        return documentList(database_.ready(),
                            std::string(kColumns)
                                + " WHERE business_id = ? ORDER BY created_at DESC, id DESC",
                            {businessId});
    });
}

// Only receipts count. `supplier != ''` also drops NULL, since comparing NULL is never true in
// SQL. NOCASE affects the sorting alone and doesn't merge names that differ by case.
std::vector<std::string> StockDocumentRepositoryLocalImpl::suppliers(const std::string &businessId)
{
    return calls::readOrRaise("Erreur lecture fournisseurs", [&] {
        std::vector<std::string> names;
        for (const DbRow &row : database_.ready().query(
                 "SELECT DISTINCT supplier FROM stock_documents WHERE business_id = ? AND kind = "
                 "'receipt' AND supplier != '' ORDER BY supplier COLLATE NOCASE",
                 {businessId})) {
            names.push_back(row["supplier"].text());
        }
        return names;
    });
}

// The bound is strict: a document stamped exactly `since` is left out. `since` is written by the
// same rows::iso as the stored dates, so both sides compare in one format, and the oldest change
// comes first.
std::vector<StockDocument>
StockDocumentRepositoryLocalImpl::findChanges(common::Instant since, const std::string &businessId)
{
    return calls::readOrRaise("Erreur findChanges documents de stock", [&] {
        return documentList(database_.ready(),
                            std::string(kColumns)
                                + " WHERE updated_at > ? AND business_id = ? ORDER BY updated_at",
                            {rows::iso(since), businessId});
    });
}

} // namespace tilva::storage

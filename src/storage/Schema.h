#pragma once

#include <string_view>
#include <vector>

namespace tilva::storage {

class DatabaseService;

namespace schema {

// The CREATE TABLE IF NOT EXISTS statements, in creation order: products, sales, cashiers,
// businesses, sync_queue.
const std::vector<std::string_view> &tableStatements();
// The CREATE INDEX IF NOT EXISTS statements, in creation order.
const std::vector<std::string_view> &indexStatements();

// Creates the tables, then the indexes, one statement at a time; every statement is
// idempotent, so this runs at every start.
void create(DatabaseService &db);

} // namespace schema

} // namespace tilva::storage

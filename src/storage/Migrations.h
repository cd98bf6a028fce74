#pragma once

#include <string_view>
#include <vector>

namespace tilva::storage {

class DatabaseService;

namespace migrations {

struct Migration
{
    int version;
    void (*apply)(DatabaseService &db);
};

// Versions 1 to 5, in order. Each adds its columns only to a table that lacks them, so a
// migration finding its change already made (a new database, a run cut short) does nothing.
const std::vector<Migration> &all();

// Whether PRAGMA table_info of the table lists a column with exactly that name.
bool hasColumn(DatabaseService &db, std::string_view table, std::string_view column);

// Creates schema_migrations, then applies, in order, each migration above the highest
// recorded version, each together with its record in one transaction. Answers the version
// found before the run.
int run(DatabaseService &db);

} // namespace migrations

} // namespace tilva::storage

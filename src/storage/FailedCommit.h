#pragma once

#include "domain/SaleRepository.h"
#include "storage/DatabaseService.h"

#include <string>
#include <string_view>

namespace tilva::storage {

// After a commit the disk refused: whether the record `id` of `table` (one of this program's
// own table names, never a user's text) reached the file, as the next start will read it.
domain::SaleRepository::CommitOutcome
settleFailedCommit(DatabaseService &database, std::string_view table, const std::string &id);

} // namespace tilva::storage

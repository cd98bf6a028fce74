/*
 * Initialises the database when needed, then runs the work inside one transaction.
 */
#include "storage/DatabaseTransactionRunner.h"

#include "storage/DatabaseService.h"

namespace tilva::storage {

void DatabaseTransactionRunner::run(const std::function<void()> &work)
{
    database_.ready().transaction(work);
}

} // namespace tilva::storage

#include "storage/DatabaseTransactionRunner.h"

#include "storage/DatabaseServiceFactory.h"

namespace tilva::storage {

void DatabaseTransactionRunner::run(const std::function<void()> &work)
{
    DatabaseServiceFactory::getInstance()->transaction(work);
}

} // namespace tilva::storage

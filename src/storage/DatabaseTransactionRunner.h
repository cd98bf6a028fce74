#pragma once

#include "domain/TransactionRunner.h"

#include <functional>

namespace tilva::storage {

class DatabaseService;

// Runs the work as one transaction of the database service it was given. The transaction opens with
// BEGIN IMMEDIATE, so two processes over one file take turns instead of both reading the
// same stock; the repositories' calls made inside on this thread join it.
class DatabaseTransactionRunner final : public domain::TransactionRunner
{
public:
    explicit DatabaseTransactionRunner(DatabaseService &database)
        : database_(database)
    {}

    void run(const std::function<void()> &work) override;

private:
    DatabaseService &database_;
};

} // namespace tilva::storage

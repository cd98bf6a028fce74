#pragma once

#include "domain/TransactionRunner.h"

#include <functional>

namespace tilva::storage {

// Runs the work as one transaction of the shared database service. The transaction opens with
// BEGIN IMMEDIATE, so two processes over one file take turns instead of both reading the
// same stock; the repositories' calls made inside on this thread join it.
class DatabaseTransactionRunner final : public domain::TransactionRunner
{
public:
    void run(const std::function<void()> &work) override;
};

} // namespace tilva::storage

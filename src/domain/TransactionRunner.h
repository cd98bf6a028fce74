#pragma once

#include <functional>

namespace tilva::domain {

// Runs a piece of work atomically: every write it makes is kept when it returns, none when it
// throws, and the error reaches the caller. Reads and writes made inside see one consistent
// state that no other recording can change until the work ends.
class TransactionRunner
{
public:
    TransactionRunner() = default;
    TransactionRunner(const TransactionRunner &) = delete;
    TransactionRunner &operator=(const TransactionRunner &) = delete;
    virtual ~TransactionRunner() = default;

    virtual void run(const std::function<void()> &work) = 0;
};

} // namespace tilva::domain

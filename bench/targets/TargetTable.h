#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tilva::bench {

// The console's report, and after the last benchmark a table of every target noted on a run
// (see Target.h): the benchmark, the counter, its measured value, the target and ✓ or ✗. Of
// repeated runs the median stands for them.
class TargetTable final : public benchmark::ConsoleReporter
{
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    struct Row
    {
        std::string benchmark;
        std::string counter;
        std::string bound; // "<=" or ">="
        double measured = 0;
        double limit = 0;
        bool failed = false; // the run ended in an error: nothing was measured
    };

    std::vector<Row> rows_;
};

} // namespace tilva::bench

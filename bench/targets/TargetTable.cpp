/*
 * Prints the usual console report while gathering target rows, then judges them all at the end.
 * ReportRuns finds counters whose names end in a bound suffix and pairs each with the counter it
 * limits; Finalize formats the rows gathered in rows_ over all the calls.
 */
#include "targets/TargetTable.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

namespace tilva::bench {

namespace {

// The names Target.h gives the notes, and the bound each stands for.
const std::pair<std::string_view, const char *> kBounds[]
    = {{"_at_most", "<="}, {"_at_least", ">="}};

} // namespace

void TargetTable::ReportRuns(const std::vector<Run> &runs)
{
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        // Among aggregates, only the median passes; a mean or a deviation yields no row.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
            continue;
        for (const auto &[name, value] : run.counters) {
            std::string counter;
            std::string bound;
            for (const auto &[suffix, sign] : kBounds) {
                // The strict size test refuses a name that is nothing but the suffix.
                // "ratio_at_least" loses 9 characters and leaves "ratio".
                if (name.size() > suffix.size() && name.ends_with(suffix)) {
                    counter = name.substr(0, name.size() - suffix.size());
                    bound = sign;
                }
            }
            if (bound.empty())
                continue;
            const auto measured = run.counters.find(counter);
            // A note whose counter is absent from the run also counts as failed, since there is no
            // value to compare.
            Row row{run.benchmark_name(), counter, bound, 0, value.value, run.error_occurred};
            if (measured == run.counters.end())
                row.failed = true;
            else
                row.measured = measured->second.value;
            rows_.push_back(std::move(row));
        }
    }
}

void TargetTable::Finalize()
{
    benchmark::ConsoleReporter::Finalize();
    if (rows_.empty())
        return;
    // The widest "benchmark counter" pair sets the first column; the extra 1 is the space between
    // the two names.
    std::size_t width = 9;
    for (const Row &row : rows_)
        width = std::max(width, row.benchmark.size() + row.counter.size() + 1);
    std::ostream &out = GetOutputStream();
    out << '\n'
        << std::left << std::setw(int(width)) << "Target"
        << "  " << std::right << std::setw(12) << "measured"
        << "  " << std::setw(12) << "target" << '\n';
    int met = 0;
    for (const Row &row : rows_) {
        // Compares the unrounded values: 0.796 against at least 0.8 is not met, though both print
        // as 0.80.
        const bool ok
            = !row.failed
              && (row.bound == "<=" ? row.measured <= row.limit : row.measured >= row.limit);
        met += ok ? 1 : 0;
        std::ostringstream measured;
        if (row.failed)
            measured << "error";
        else
            measured << std::fixed << std::setprecision(row.measured < 10 ? 2 : 0) << row.measured;
        std::ostringstream limit;
        limit << (row.bound == "<=" ? "≤ " : "≥ ") << std::fixed
              << std::setprecision(row.limit < 10 ? 2 : 0) << row.limit;
        // "≤" and "≥" take three bytes and one column: the field is two bytes wider.
        out << std::left << std::setw(int(width)) << row.benchmark + " " + row.counter << "  "
            << std::right << std::setw(12) << measured.str() << "  " << std::setw(14) << limit.str()
            << "  " << (ok ? "✓" : "✗") << '\n';
    }
    out << met << " of " << rows_.size() << " targets met\n";
}

} // namespace tilva::bench

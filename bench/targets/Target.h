#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace tilva::bench {

// Notes on a run the target of one of its counters: at most 1.5 for the counter "ratio" is
// kept beside it as the counter "ratio_at_most" of 1.5. The table printed at the end of the run
// reads these notes, so a target lives next to the measure it bounds.
void targetAtMost(benchmark::State &state, const std::string &counter, double limit);
void targetAtLeast(benchmark::State &state, const std::string &counter, double limit);

} // namespace tilva::bench

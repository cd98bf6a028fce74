/*
 * Records limits as ordinary user counters; noting the same bound twice in a run keeps the later
 * value.
 */
#include "targets/Target.h"

namespace tilva::bench {

void targetAtMost(benchmark::State &state, const std::string &counter, double limit)
{
    state.counters[counter + "_at_most"] = limit;
}

void targetAtLeast(benchmark::State &state, const std::string &counter, double limit)
{
    state.counters[counter + "_at_least"] = limit;
}

} // namespace tilva::bench

#pragma once

#include <string_view>

namespace tilva::sync {

// Whether JSON text holds lists or objects nested more than `limit` levels deep (the root's own
// list or object is level 1). Reads the text once without building anything, so it is safe on
// any input; text that is not JSON answers false and is left to the parser to refuse.
bool nestsDeeperThan(std::string_view text, int limit);

} // namespace tilva::sync

#pragma once

#include <string>

namespace tilva::common {

// A random version-4 UUID from the operating system's random source, lower-case and
// hyphenated.
std::string uuidV4();

} // namespace tilva::common

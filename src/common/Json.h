#pragma once

#include <nlohmann/json.hpp>

namespace tilva {

// Every JSON form of the system keeps its members in the order they were written.
using Json = nlohmann::ordered_json;

} // namespace tilva

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::syncserver {

// The four lists of a push, in the order they are checked and answered.
constexpr std::array<std::string_view, 4> changeKinds
    = {"businesses", "products", "sales", "users"};

// Lists and objects nest at most this deep anywhere in a push: deeper text is refused, since
// writing it back out (and the tills' own parser) recurse.
constexpr int maxPushDepth = 64;

// One element of a list of changes as the scan found it.
struct ScannedItem
{
    // The element's own text, exactly as it came (a slice of the scanned body).
    std::string_view text;
    bool isObject = false;
    // The last "id" and "updatedAt" members of the object, decoded; nullopt when the member is
    // absent or not a string.
    std::optional<std::string> id;
    std::optional<std::string> updatedAt;
};

struct ScannedList
{
    enum class Shape { Absent, Null, List, Other };
    Shape shape = Shape::Absent;
    std::vector<ScannedItem> items;
};

struct PushScan
{
    enum class Outcome {
        Valid,
        Invalid, // not JSON as the tills' parser reads it
        TooDeep, // JSON, but nested deeper than maxPushDepth
    };
    Outcome outcome = Outcome::Invalid;
    bool changesIsObject = false; // the root is an object whose last "changes" is an object
    std::array<ScannedList, changeKinds.size()> lists; // by position in changeKinds
};

// One pass over a push body: checks it is strict JSON (the same texts nlohmann's parser
// accepts) and finds the elements of changes.businesses, .products, .sales and .users
// without building a tree of the whole body. When a member is repeated, the last one counts.
// The lists and items are meaningful only when the outcome is Valid.
PushScan scanPush(std::string_view body);

} // namespace tilva::syncserver

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::syncserver {

// Lists and objects nest at most this deep anywhere in a push: deeper text is refused, since
// writing it back out (and the tills' own parser) recurse.
constexpr int kMaxPushDepth = 64;

// An id or a businessId is at most this long, in bytes: it is a key of the stores' indexes.
constexpr std::size_t kMaxKeyBytes = 256;

// Whether a text may be an id or a businessId: at most kMaxKeyBytes bytes, no control
// character (NUL included).
bool isSoundKey(std::string_view text);

// Whether a text is valid UTF-8.
bool isUtf8(std::string_view text);

// The bytes the JSON reader may read past the end of a body: a body handed over with its
// capacity is read in place when that much room follows it, and copied otherwise.
extern const std::size_t kPushPadding;

// One element of a list of changes as the reading found it.
struct PushItem
{
    // The element's own text, exactly as it came (a slice of the body read).
    std::string_view text;
    bool isObject = false;
    // The last "id", "updatedAt" and "businessId" members of the object, decoded; nullopt when
    // the member is absent or not a string.
    std::optional<std::string> id;
    std::optional<std::string> updatedAt;
    std::optional<std::string> businessId;
};

struct PushList
{
    enum class Shape { Absent, Null, List, Other };
    Shape shape = Shape::Absent;
    std::vector<PushItem> items;
};

struct PushBody
{
    enum class Outcome {
        Valid,
        Invalid, // not JSON as the tills' parser reads it
        TooDeep, // JSON, but nested deeper than kMaxPushDepth
    };
    Outcome outcome = Outcome::Invalid;
    bool changesIsObject = false; // the root is an object whose last "changes" is an object
    std::vector<PushList> lists;  // one per kind, by position in sync::recordKinds()
    // The first member of that "changes" that names no kind.
    std::optional<std::string> unknownKind;
    // The copy of a body that had no room after it, which the items' texts are slices of.
    std::unique_ptr<char[]> copy;
};

// One pass over a push body: checks it is strict JSON (the same texts nlohmann's parser
// accepts) and finds the elements of the lists of `changes`, one per kind of record, without
// building a tree of the whole body. When a member is repeated, the last one counts.
// The lists and items are meaningful only when the outcome is Valid; their texts are slices of
// `body`, or of a copy held by the answer when the body had no room after it.
// `capacity` is the number of bytes that may be read from body.data() (at least its size).
PushBody readPush(std::string_view body, std::size_t capacity);
// The same over a body with no known room after it, which is therefore copied.
PushBody readPush(std::string_view body);

} // namespace tilva::syncserver

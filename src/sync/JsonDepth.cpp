/*
 * Measures how deeply JSON text nests by running the streaming parser over it with a handler that
 * keeps a level count and no values. The handler ends the parse by returning false.
 */
#include "sync/JsonDepth.h"

#include "common/Json.h"

#include <cstddef>
#include <string>

namespace tilva::sync {

namespace {

// Counts the nesting and stops the reading at the first level past the limit.
class DepthCounter
{
public:
    explicit DepthCounter(int limit)
        : limit_(limit)
    {}

    bool tooDeep() const { return tooDeep_; }

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string &) { return true; }
    bool string(std::string &) { return true; }
    bool binary(Json::binary_t &) { return true; }
    bool key(std::string &) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() { return leave(); }
    // Returning false ends the parse without an exception and leaves tooDeep_ unset, which is how
    // malformed text comes to answer false.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        return false;
    }

private:
    bool enter()
    {
        // With a limit of 64, the 64th open level passes and the 65th sets the flag.
        if (++depth_ > limit_) {
            tooDeep_ = true;
            return false;
        }
        return true;
    }
    bool leave()
    {
        --depth_;
        return true;
    }

    int limit_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace

bool nestsDeeperThan(std::string_view text, int limit)
{
    DepthCounter counter(limit);
    Json::sax_parse(text.begin(), text.end(), &counter);
    // The parser's own result is not used: it is false for malformed text too.
    return counter.tooDeep();
}

} // namespace tilva::sync

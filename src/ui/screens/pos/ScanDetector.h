#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tilva::ui {

// Tells a barcode scanner from a person at the keyboard. A scanner is a keyboard that types
// the whole code in a burst, far faster than anyone types, and ends it with Enter; the
// detector keeps the keys of the current burst and answers the code when Enter closes one.
// Plain code: the screen feeds it the keys with their times.
class ScanDetector final
{
public:
    // Longest pause between two keys of one scan. Scanners send a key every few
    // milliseconds; a fast typist needs several times this.
    static constexpr std::int64_t kMaxGapMs = 40;
    // Shortest code recognised: fewer keys than this could be a person's quick double press.
    static constexpr std::size_t kMinLength = 4;

    // A printable key (its text, UTF-8) at `ms`. A key after a longer pause starts anew.
    void key(std::string_view text, std::int64_t ms);
    // Whether a key at `ms` belongs to the burst under way; when not, the keys held so far were
    // typed by a person.
    bool continues(std::int64_t ms) const { return count_ > 0 && ms - lastMs_ <= kMaxGapMs; }
    // Enter at `ms`: the code when the keys since the last pause are a scan; the keys are
    // forgotten either way.
    std::optional<std::string> enter(std::int64_t ms);
    // Any other key (an arrow, a shortcut) breaks the burst.
    void reset();

    bool isCollecting() const { return count_ > 0; }

private:
    std::string keys_;
    std::size_t count_ = 0;
    std::int64_t lastMs_ = 0;
};

} // namespace tilva::ui

/*
 * Gathers keys into a burst by their times alone, which enter() then judges and clears.
 */
#include "ui/screens/pos/ScanDetector.h"

namespace tilva::ui {

void ScanDetector::key(std::string_view text, std::int64_t ms)
{
    if (text.empty()) {
        return;
    }
    if (!continues(ms)) {
        reset();
    }
    keys_ += text;
    ++count_;
    lastMs_ = ms;
}

std::optional<std::string> ScanDetector::enter(std::int64_t ms)
{
    std::optional<std::string> code;
    // Enter must also be quick: 40 ms after the last key passes, 41 ms does not.
    if (count_ >= kMinLength && ms - lastMs_ <= kMaxGapMs) {
        code = keys_;
    }
    reset();
    return code;
}

void ScanDetector::reset()
{
    keys_.clear();
    count_ = 0;
    lastMs_ = 0;
}

} // namespace tilva::ui

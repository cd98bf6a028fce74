#pragma once

#include "domain/LowStockNotifier.h"

#include <mutex>
#include <string>
#include <vector>

namespace tilva::ui {

class Notifier;

// The low-stock check runs on a worker, where no toast may be shown: its warnings are kept
// here and shown by the screen once the answer is back on the GUI thread.
class LowStockWarnings final : public domain::LowStockNotifier
{
public:
    struct Warning
    {
        std::string title;
        std::string message;
        int durationMs = 0;
    };

    void warning(const std::string &title, const std::string &message, int durationMs) override;
    std::vector<Warning> take();
    // Back on the GUI thread: each kept warning as its toast.
    static void show(const std::vector<Warning> &warnings, Notifier &notifier);

private:
    std::mutex mutex_;
    std::vector<Warning> warnings_;
};

} // namespace tilva::ui

#pragma once

#include "domain/Product.h"
#include "ui/screens/pos/ScanRules.h"

#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tilva::ui {

// What the lookup of a code gave: the product, none, or nothing known when the read failed.
struct ScanAnswer
{
    std::optional<domain::Product> product;
    bool readFailed = false;
};

// Looks scanned codes up on a worker, one after the other, and hands each answer back on the
// GUI thread in the order the codes were read: a quick run of scans lands in the cart as it
// was scanned, and the GUI thread never waits on the database.
class ScanLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanLookup)

public:
    // Runs on the worker: the product of the code in the business, or none.
    using FindFn = std::function<std::optional<domain::Product>(const std::string &code,
                                                                const std::string &businessId)>;
    // Runs on the GUI thread, with the code and what `find` answered.
    using ResolvedFn = std::function<void(const ScanCode &scan, const ScanAnswer &answer)>;

    ScanLookup(FindFn find, ResolvedFn resolved, QObject *parent = nullptr);

    void submit(ScanCode scan, std::string businessId);
    // Codes read and not answered yet.
    int pending() const { return static_cast<int>(queue_.size()); }

private:
    void startNext();

    FindFn find_;
    ResolvedFn resolved_;
    // The code being looked up stays at the front until its answer is handed over.
    std::deque<std::pair<ScanCode, std::string>> queue_;
    bool running_ = false;
};

} // namespace tilva::ui

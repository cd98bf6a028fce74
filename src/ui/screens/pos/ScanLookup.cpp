#include "ui/screens/pos/ScanLookup.h"

#include "ui/frame/Background.h"

namespace tilva::ui {

ScanLookup::ScanLookup(FindFn find, ResolvedFn resolved, QObject *parent)
    : QObject(parent)
    , find_(std::move(find))
    , resolved_(std::move(resolved))
{}

void ScanLookup::submit(ScanCode scan, std::string businessId)
{
    queue_.emplace_back(std::move(scan), std::move(businessId));
    if (!running_) {
        startNext();
    }
}

void ScanLookup::startNext()
{
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    running_ = true;
    auto deliver = [this](const ScanAnswer &answer) {
        const ScanCode scan = queue_.front().first;
        queue_.pop_front();
        // The next lookup starts before the cart changes, so the worker keeps busy.
        startNext();
        resolved_(scan, answer);
    };
    Background::run(
        this,
        [find = find_, code = queue_.front().first.code, business = queue_.front().second] {
            return find(code, business);
        },
        [deliver](const std::optional<domain::Product> &found) {
            deliver({found, false});
        },
        // The repository logs its own failures; a failed read is not an unknown code.
        [deliver](const QString &) {
            deliver({std::nullopt, true});
        });
}

} // namespace tilva::ui

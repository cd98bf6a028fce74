/*
 * Builds one reading of the journal by calling the sources in turn, joining their entries, then
 * filling in till codes and user names from the repositories. Sources supply bare ids and make no
 * promise of order, so naming and sorting both happen here, once everything is gathered. An
 * exception from a source or a repository ends the reading, so the caller gets no partial list.
 */
#include "domain/Journal.h"

#include "domain/CashierRepository.h"
#include "domain/TillRepository.h"

#include <algorithm>
#include <unordered_map>

namespace tilva::domain {

Journal::Journal(std::vector<JournalSource> sources, std::shared_ptr<TillRepository> tills,
                 std::shared_ptr<CashierRepository> cashiers)
    : sources_(std::move(sources))
    , tills_(std::move(tills))
    , cashiers_(std::move(cashiers))
{}

std::vector<JournalEntry> Journal::read(const JournalRange &range) const
{
    std::vector<JournalEntry> entries;
    for (const JournalSource &source : sources_) {
        std::vector<JournalEntry> some = source(range);
        entries.insert(entries.end(), std::make_move_iterator(some.begin()),
                       std::make_move_iterator(some.end()));
    }
    if (entries.empty()) {
        return entries;
    }
    // Names are read once per reading, whatever the number of entries. This workstation's till
    // is named even before it belongs to a business.
    std::unordered_map<std::string, std::string> codes;
    const Till local = tills_->local();
    // emplace keeps the first value stored for an id, so if the business's list also holds the
    // local till, the code read here stays.
    codes.emplace(local.id(), local.code());
    for (const Till &till : tills_->findByBusiness(range.businessId)) {
        codes.emplace(till.id(), till.code());
    }
    // Accounts deleted since keep their name in the journal.
    std::unordered_map<std::string, std::string> names;
    for (const Cashier &user : cashiers_->findChanges(common::fromMillis(0), range.businessId)) {
        names.emplace(user.id, user.username.valueOr(std::string()));
    }
    for (JournalEntry &entry : entries) {
        // An id that is not found leaves its name field as the source set it; the entry is still
        // listed.
        if (const auto code = codes.find(entry.tillId); code != codes.end()) {
            entry.tillCode = code->second;
        }
        if (const auto name = names.find(entry.cashierId); name != names.end()) {
            entry.userName = name->second;
        }
        if (const auto name = names.find(entry.approvedBy); name != names.end()) {
            entry.approverName = name->second;
        }
    }
    std::sort(entries.begin(), entries.end(), [](const JournalEntry &a, const JournalEntry &b) {
        // Ids are compared as text, so a source whose ids end in a number has to pad it for equal
        // times to sort properly.
        return a.at != b.at ? a.at > b.at : a.recordId > b.recordId;
    });
    return entries;
}

} // namespace tilva::domain

#pragma once

#include "common/Time.h"
#include "domain/Business.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// Where the shop's details are kept. Reads leave out deleted records (except findChanges). A
// failed read or write is logged once and throws: a failed read never reads as none.
class BusinessRepository
{
public:
    BusinessRepository() = default;
    BusinessRepository(const BusinessRepository &) = delete;
    BusinessRepository &operator=(const BusinessRepository &) = delete;
    virtual ~BusinessRepository() = default;

    // Records of every business whose updatedAt is later than `since`, deleted ones
    // included, oldest change first.
    virtual std::vector<Business> findChanges(common::Instant since) = 0;
    // As save(), but writing the record's own updatedAt and deleted flag.
    virtual void upsert(const Business &business) = 0;
    virtual std::optional<Business> get(const std::string &id) = 0;
    // The user's most recently created business.
    virtual std::optional<Business> getByUserId(const std::string &userId) = 0;
    // The same as save().
    virtual void create(const Business &business) = 0;
    // The same as save().
    virtual void update(const Business &business) = 0;
    // Updates the live record with this id (its details and logo, updatedAt the time of the
    // save; the owner is kept) or inserts it.
    virtual void save(const Business &business) = 0;
    // Marks the record deleted and stamps updatedAt.
    virtual void remove(const std::string &id) = 0;
};

} // namespace tilva::domain

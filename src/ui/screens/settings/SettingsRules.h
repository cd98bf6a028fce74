#pragma once

#include "common/Time.h"
#include "domain/Business.h"
#include "domain/Cashier.h"

#include <QString>
#include <QtGlobal>

namespace tilva::ui {

// The largest logo file taken: 2 MiB.
inline constexpr qint64 kMaxLogoBytes = 2097152;

bool isLogoTooLarge(qint64 bytes);

// The form of a shop not stored yet: every text empty, a new id, the user as its owner and the
// user's e-mail address, both times `now`. Nothing is stored until the first save.
domain::Business newBusinessForm(const domain::Cashier &user, common::Instant now);

// What a save hands to the use case: the form, owned by the user, changed `now`.
domain::Business businessToSave(domain::Business form, const std::string &userId,
                                common::Instant now);

// The save button works while no save runs and the name is not empty (spaces count).
bool canSaveBusiness(const QString &name, bool saving);

} // namespace tilva::ui

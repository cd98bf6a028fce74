/*
 * Holds the decisions of the settings form as plain functions without widgets: the logo limit, the
 * blank and the saved record, and when saving is allowed.
 */
#include "ui/screens/settings/SettingsRules.h"

#include "common/Uuid.h"

#include <utility>

namespace tilva::ui {

// The limit itself still passes: 2097152 bytes are taken, 2097153 are not.
bool isLogoTooLarge(qint64 bytes)
{
    return bytes > kMaxLogoBytes;
}

domain::Business newBusinessForm(const domain::Cashier &user, common::Instant now)
{
    domain::Business form;
    form.id = common::uuidV4();
    form.name = std::string();
    form.address = std::string();
    form.phone = std::string();
    form.email = user.email.valueOr(std::string());
    form.registreCommerce = std::string();
    form.userId = user.id;
    form.createdAt = now;
    form.updatedAt = now;
    return form;
}

// The id and the creation time pass through unchanged.
domain::Business businessToSave(domain::Business form, const std::string &userId,
                                common::Instant now)
{
    form.userId = userId;
    form.updatedAt = now;
    return form;
}

bool canSaveBusiness(const QString &name, bool saving)
{
    return !saving && !name.isEmpty();
}

} // namespace tilva::ui

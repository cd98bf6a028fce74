#pragma once

#include "domain/ProductRepository.h"

#include <QString>

#include <optional>
#include <string>

namespace tilva::ui {

// The message shown under "Code-barres" when another live product of the business already
// carries the code; none when the code is empty, free, or the edited product's own. Reads the
// database: run it on a worker.
std::optional<QString> barcodeTakenMessage(domain::ProductRepository &products,
                                           const std::string &barcode,
                                           const std::string &businessId,
                                           const std::string &editedId = {});

} // namespace tilva::ui

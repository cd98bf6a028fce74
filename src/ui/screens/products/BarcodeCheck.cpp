/*
 * Asks the repository who holds a barcode and words the refusal when it is another product.
 */
#include "ui/screens/products/BarcodeCheck.h"

namespace tilva::ui {

std::optional<QString> barcodeTakenMessage(domain::ProductRepository &products,
                                           const std::string &barcode,
                                           const std::string &businessId,
                                           const std::string &editedId)
{
    if (barcode.empty()) {
        return std::nullopt;
    }
    const auto holder = products.findByBarcode(barcode, businessId);
    // Saving a product with its own barcode unchanged finds the product itself, which must not
    // count as a clash.
    if (!holder || holder->id() == editedId) {
        return std::nullopt;
    }
    return QStringLiteral("Ce code-barres est déjà utilisé par « %1 »")
        .arg(QString::fromStdString(holder->name()));
}

} // namespace tilva::ui

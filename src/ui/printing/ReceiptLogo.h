#pragma once

#include "documents/EscPos.h"
#include "documents/ReceiptLayout.h"

#include <QImage>

#include <string>

namespace tilva::ui::printing {

// The tallest logo on a thermal roll, in dots (20 mm).
inline constexpr int kThermalLogoMaxDots = 160;

// The shop's stored logo (a data: URL) as a picture. A null image when there is none, and when
// it cannot be read: then the reason is logged and the receipt prints without it.
QImage decodeLogo(const std::string &stored);

// The logo for a thermal printer: on white, as large as fits in the roll's dots across and
// kThermalLogoMaxDots down with its own proportions, centred across the whole roll, and
// dithered to black and white by error diffusion.
documents::RasterImage thermalLogo(const QImage &logo, documents::RollWidth width);

} // namespace tilva::ui::printing

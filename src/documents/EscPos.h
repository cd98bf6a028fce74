#pragma once

#include "documents/ReceiptLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents {

// UTF-8 to code page 858 (the DOS Latin-1 page with the euro sign), which counter printers
// carry and which holds every French letter. The no-break spaces of the amounts become
// spaces; any other character the page lacks, control characters and invalid UTF-8 included,
// becomes "?", so a name never reaches the printer as a command.
std::string toCp858(std::string_view utf8);

// A black-and-white picture for the printer: `height` rows of `width` dots, top to bottom, each
// row packed eight dots to a byte with its leftmost dot in the high bit and padded to a whole
// byte; a set bit prints black.
struct RasterImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    int rowBytes() const { return (width + 7) / 8; }
    bool operator==(const RasterImage &) const = default;
};

// The picture as one GS v 0 block (raster bit image, normal size). Throws
// std::invalid_argument for an empty picture, one larger than the command can carry or bits
// that do not match its size.
std::string escPosRaster(const RasterImage &image);

// The ESC/POS job of a receipt: reset, code page 858, the logo when given and a small gap
// under it, the lines (bold where asked), a feed and a partial cut.
std::string escPosJob(const std::vector<PrintLine> &lines,
                      const std::optional<RasterImage> &logo = std::nullopt);

} // namespace tilva::documents

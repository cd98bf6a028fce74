#pragma once

#include "documents/ReceiptLayout.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tilva::documents {

// A print that did not happen; the message is the French reason shown to the user.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const std::string &message)
        : std::runtime_error(message)
    {}
};

// Where receipts go, written as a URI: "tcp://HOST:PORT" (a thermal printer's raw port, 9100
// when no port is given), "file:/dev/usb/lp0" (a thermal printer's device file) or
// "system:NAME" (a printer of the system; no name for its default printer).
struct PrinterTarget
{
    enum class Kind { System, Network, Device };

    static constexpr int kDefaultPort = 9100;

    Kind kind = Kind::System;
    // System: the printer's name (empty: the default one). Network: the host. Device: the path.
    std::string name;
    int port = kDefaultPort;

    // Throws PrintError with the forms accepted.
    static PrinterTarget parse(std::string_view uri);
    std::string uri() const;

    bool operator==(const PrinterTarget &) const = default;
};

// The printer chosen in the settings, kept in the local store under "tilva_printer" as JSON
// text: {"printer": URI, "width": 58 or 80}.
struct PrinterChoice
{
    static constexpr const char *kStorageKey = "tilva_printer";

    std::optional<PrinterTarget> target;
    RollWidth width = RollWidth::Mm80;

    // Anything unreadable gives no printer and the 80 mm roll.
    static PrinterChoice fromStoredText(const std::optional<std::string> &text);
    std::string toStoredText() const;

    bool operator==(const PrinterChoice &) const = default;
};

// 58 or 80; anything else throws PrintError.
RollWidth parseRollWidth(std::string_view text);

} // namespace tilva::documents

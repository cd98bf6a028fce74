/*
 * Turns printer addresses and the saved printer choice from text into values and back. The start
 * of an address selects the kind of printer, and uri() writes a form that parse() reads again,
 * which is what lets a choice be stored as text. A malformed address raises PrintError in parse(),
 * while fromStoredText() catches that error and goes on without a printer. Stored settings that
 * cannot be read therefore give defaults instead of an error.
 */
#include "documents/PrinterTarget.h"

#include "common/Json.h"

#include <charconv>

namespace tilva::documents {

namespace {

// Being noreturn, it can end a branch of parse() that has no value to return.
[[noreturn]] void invalid(std::string_view uri)
{
    throw PrintError("Adresse d'imprimante invalide: « " + std::string(uri)
                     + " » (attendu tcp://HÔTE:PORT, file:/dev/usb/lp0 ou system:NOM)");
}

std::optional<int> parsePort(std::string_view text)
{
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number: "9100x" stops at the x and is refused, as are "+9100", 0
    // and 70000.
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

bool hasControl(std::string_view text)
{
    for (const char c : text) {
        // The cast matters where char is signed: the bytes of an accented letter would be negative
        // there and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

} // namespace

PrinterTarget PrinterTarget::parse(std::string_view uri)
{
    if (hasControl(uri)) {
        invalid(uri);
    }
    PrinterTarget target;
    if (uri.starts_with("tcp://")) {
        target.kind = Kind::Network;
        std::string_view rest = uri.substr(6);
        if (!rest.empty() && rest.back() == '/') {
            rest.remove_suffix(1);
        }
        std::string_view host = rest;
        std::string_view port;
        if (rest.starts_with("[")) {
            // An IPv6 address: [::1]:9100.
            const auto close = rest.find(']');
            if (close == std::string_view::npos) {
                invalid(uri);
            }
            // For "[::1]:9100" the bracket closes at index 4, so the host is "::1" and what
            // follows is ":9100".
            host = rest.substr(1, close - 1);
            const std::string_view after = rest.substr(close + 1);
            if (!after.empty()) {
                if (!after.starts_with(":")) {
                    invalid(uri);
                }
                port = after.substr(1);
                if (port.empty()) {
                    invalid(uri);
                }
            }
        } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
            // The split is at the last colon. A bare "::1" leaves ":" as its host, which the check
            // below refuses, so an IPv6 address needs its brackets.
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            if (port.empty()) {
                invalid(uri);
            }
        }
        const bool bracketed = rest.starts_with("[");
        if (host.empty()
            || (!bracketed && host.find_first_of(" /:[]@") != std::string_view::npos)) {
            invalid(uri);
        }
        target.name = std::string(host);
        // With no port in the address, the target keeps kDefaultPort.
        if (!port.empty()) {
            const auto number = parsePort(port);
            if (!number) {
                invalid(uri);
            }
            target.port = *number;
        }
        return target;
    }
    if (uri.starts_with("file:")) {
        target.kind = Kind::Device;
        std::string_view path = uri.substr(5);
        if (path.starts_with("///")) {
            path.remove_prefix(2);
        }
        if (path.empty()) {
            invalid(uri);
        }
        target.name = std::string(path);
        return target;
    }
    if (uri.starts_with("system:")) {
        target.kind = Kind::System;
        // Unlike the other two kinds, an empty name is accepted here.
        target.name = std::string(uri.substr(7));
        return target;
    }
    invalid(uri);
}

std::string PrinterTarget::uri() const
{
    switch (kind) {
    case Kind::Network: {
        const bool ipv6 = name.find(':') != std::string::npos;
        return "tcp://" + (ipv6 ? "[" + name + "]" : name) + ":" + std::to_string(port);
    }
    case Kind::Device:
        return "file:" + name;
    case Kind::System:
        break;
    }
    return "system:" + name;
}

RollWidth parseRollWidth(std::string_view text)
{
    if (text == "58") {
        return RollWidth::Mm58;
    }
    if (text == "80") {
        return RollWidth::Mm80;
    }
    throw PrintError("Largeur de rouleau invalide: « " + std::string(text) + " » (58 ou 80)");
}

PrinterChoice PrinterChoice::fromStoredText(const std::optional<std::string> &text)
{
    PrinterChoice choice;
    if (!text) {
        return choice;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the defaults.
    const Json stored = Json::parse(*text, nullptr, false);
    if (!stored.is_object()) {
        return choice;
    }
    if (const auto it = stored.find("width"); it != stored.end() && it->is_number_integer()) {
        // An integer other than 58 gives the 80 mm roll; a width that is not an integer is
        // ignored, which leaves 80 as well.
        choice.width = it->get<int>() == 58 ? RollWidth::Mm58 : RollWidth::Mm80;
    }
    if (const auto it = stored.find("printer"); it != stored.end() && it->is_string()) {
        // The width is already read at this point, so a bad address loses the printer but not the
        // roll.
        try {
            choice.target = PrinterTarget::parse(it->get<std::string>());
        } catch (const PrintError &) {
            choice.target.reset();
        }
    }
    return choice;
}

std::string PrinterChoice::toStoredText() const
{
    Json stored = Json::object();
    // No target is written as null, which is not a string, so reading it back leaves the target
    // empty.
    stored["printer"] = target ? Json(target->uri()) : Json(nullptr);
    stored["width"] = static_cast<int>(width);
    return stored.dump();
}

} // namespace tilva::documents

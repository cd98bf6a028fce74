/*
 * Turns the host's command line into HostOptions and builds the usage text. parseHostOptions walks
 * the arguments once and offers each position to optionValue for --screenshot, --route and --size
 * in turn. An argument that none of them claims is an unknown option if it starts with a dash,
 * otherwise the route. The first mistake ends the walk with its reason in error.
 */
#include "host/HostOptions.h"

#include "host/CommandRegistry.h"

#include <QRegularExpression>

namespace tilva::host {

namespace {

constexpr int kMaxSide = 16384;

// "--name VALUE" or "--name=VALUE"; advances i past what it consumed.
std::optional<QString> optionValue(const QStringList &args, qsizetype &i, const QString &name,
                                   QString &error, bool &matched)
{
    const QString &arg = args[i];
    // The caller must read matched before the result: nullopt with matched true is a missing
    // value, while nullopt with matched false means the argument is not this option and the next
    // one may be tried.
    matched = false;
    if (arg == name) {
        matched = true;
        if (i + 1 >= args.size()) {
            error = QStringLiteral("option %1 needs a value").arg(name);
            return std::nullopt;
        }
        return args[++i];
    }
    if (arg.startsWith(name + QLatin1Char('='))) {
        matched = true;
        // For "--size=800x600" the name has 6 characters, so the value starts at index 7 and is
        // "800x600". Nothing after the equals sign gives an empty string, not nullopt.
        return arg.mid(name.size() + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<QSize> parseSize(const QString &text)
{
    // At most five digits a side keep toInt far from overflow. The range check then refuses what
    // still fits the pattern, such as 0x600 or 16385x10.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return std::nullopt;
    }
    return QSize(width, height);
}

std::optional<HostOptions> parseHostOptions(const QStringList &args, QString &error)
{
    HostOptions options;
    bool routeGiven = false;
    // Shared by --route and the bare argument, so "/a --route /b" is refused just like "/a /b".
    auto setRoute = [&](const QString &route) {
        if (routeGiven) {
            error = QStringLiteral("more than one route given");
            return false;
        }
        routeGiven = true;
        options.route = route;
        return true;
    };

    for (qsizetype i = 0; i < args.size(); ++i) {
        bool matched = false;
        if (auto file = optionValue(args, i, QStringLiteral("--screenshot"), error, matched);
            matched) {
            if (!file || file->isEmpty()) {
                // "--screenshot=" matches with an empty value and no error set, so the reason is
                // supplied here; a reason from optionValue is kept.
                error
                    = error.isEmpty() ? QStringLiteral("option --screenshot needs a file") : error;
                return std::nullopt;
            }
            options.screenshotFile = *file;
            continue;
        }
        if (auto route = optionValue(args, i, QStringLiteral("--route"), error, matched); matched) {
            if (!route || !setRoute(*route)) {
                return std::nullopt;
            }
            continue;
        }
        if (auto size = optionValue(args, i, QStringLiteral("--size"), error, matched); matched) {
            if (!size) {
                return std::nullopt;
            }
            options.size = parseSize(*size);
            if (!options.size) {
                error = QStringLiteral("invalid size \"%1\", expected WIDTHxHEIGHT").arg(*size);
                return std::nullopt;
            }
            continue;
        }
        const QString &arg = args[i];
        if (arg.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option \"%1\"").arg(arg);
            return std::nullopt;
        }
        if (!setRoute(arg)) {
            return std::nullopt;
        }
    }
    return options;
}

QString usageText()
{
    QString text = QStringLiteral("usage: tilva [ROUTE]\n"
                                  "       tilva --screenshot FILE.png [--route R] [--size WxH]\n");
    for (const QString &name : CommandRegistry::instance().names()) {
        const Command *command = CommandRegistry::instance().find(name);
        text += QStringLiteral("       tilva %1").arg(name);
        if (!command->summary.isEmpty()) {
            text += QStringLiteral("    %1").arg(command->summary);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace tilva::host

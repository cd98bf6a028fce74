#include "host/CommandLine.h"

#include "host/Commands.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QRegularExpression>

namespace tilva::host {

namespace {

constexpr int kMaxSide = 16384;

// The window's options, with the French texts the help shows.
struct WindowOptionList
{
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("enregistre une image de la fenêtre dans FICHIER.png, puis s'arrête"),
        QStringLiteral("FICHIER.png")};
    QCommandLineOption route{QStringLiteral("route"),
                             QStringLiteral("ouvre la fenêtre à la route R (par défaut /)"),
                             QStringLiteral("R")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("donne à la fenêtre LARGEUR x HAUTEUR pixels"),
                            QStringLiteral("LxH")};

    QList<QCommandLineOption> all() const { return {screenshot, route, size}; }
};

// An unknown option as it was typed, for the message.
QString typedOption(const QStringList &args, const QString &name)
{
    for (const QString &arg : args) {
        const QString bare = arg.section(QLatin1Char('='), 0, 0);
        if (bare == QLatin1String("--") + name || bare == QLatin1Char('-') + name) {
            return bare;
        }
    }
    return QLatin1String("--") + name;
}

} // namespace

std::optional<QSize> parseSize(const QString &text)
{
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

std::optional<WindowOptions> parseWindowOptions(const QStringList &args, QString &error)
{
    const WindowOptionList list;
    QCommandLineParser parser;
    parser.addOptions(list.all());
    parser.addPositionalArgument(QStringLiteral("ROUTE"), QString());
    // The parser reads the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("tilva")} + args)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Anything else it refuses is an option given last without its value.
        error
            = !unknown.isEmpty()
                  ? QStringLiteral("option inconnue « %1 »").arg(typedOption(args, unknown.first()))
                  : QStringLiteral("l'option %1 attend une valeur")
                        .arg(args.value(args.size() - 1));
        return std::nullopt;
    }

    WindowOptions options;
    const QStringList positional = parser.positionalArguments();
    const QStringList routes = parser.values(list.route);
    if (positional.size() + routes.size() > 1) {
        error = QStringLiteral("une seule route à la fois");
        return std::nullopt;
    }
    if (!positional.isEmpty()) {
        options.route = positional.first();
    } else if (!routes.isEmpty()) {
        options.route = routes.first();
    }
    if (parser.isSet(list.screenshot)) {
        const QString file = parser.value(list.screenshot);
        if (file.isEmpty()) {
            error = QStringLiteral("l'option --screenshot attend un fichier");
            return std::nullopt;
        }
        options.screenshotFile = file;
    }
    if (parser.isSet(list.size)) {
        const QString text = parser.value(list.size);
        options.size = parseSize(text);
        if (!options.size) {
            error = QStringLiteral("taille invalide « %1 », attendu LARGEURxHAUTEUR").arg(text);
            return std::nullopt;
        }
    }
    return options;
}

QString helpText()
{
    QString text = QStringLiteral("Utilisation : tilva [ROUTE]\n"
                                  "              tilva --screenshot FICHIER.png [--route R] "
                                  "[--size LxH]\n"
                                  "              tilva COMMANDE [ARGUMENTS]\n\n"
                                  "Options de la fenêtre :\n");
    for (const QCommandLineOption &option : WindowOptionList().all()) {
        const QString name
            = QStringLiteral("--%1 %2").arg(option.names().first(), option.valueName());
        text += QStringLiteral("  %1  %2\n").arg(name, -24).arg(option.description());
    }
    text += QStringLiteral("\nCommandes :\n");
    for (const Command &command : commands()) {
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromUtf8(command.name), -24)
                    .arg(QString::fromUtf8(command.summary));
    }
    return text;
}

} // namespace tilva::host

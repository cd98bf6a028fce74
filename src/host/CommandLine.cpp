/*
 * Turns the raw arguments into one Invocation, without running or printing anything. A first word
 * that names a command sends the rest through a parser built from that command's declared options;
 * otherwise a second parser reads the window's options. When a parse fails, the arguments are
 * walked again to find the reason, so that the French message can quote what was typed. Errors
 * travel as data: a command's in arguments.error, the window's as finished text in windowError,
 * which must be looked at before the window fields, since these may be only partly filled.
 */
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
    // Without a value name an option is a flag: the parser takes no word after it, and refusal()
    // recognises flags by that empty name.
    QCommandLineOption help{QStringLiteral("help"), QStringLiteral("affiche cette aide")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("affiche la version")};

    // Help and version are left out because helpText() lists them after the commands and
    // readCommandLine() adds them to its parser itself.
    QList<QCommandLineOption> window() const { return {screenshot, route, size}; }
};

// The options every Qt application takes out of its arguments (QGuiApplication and
// QApplication): known here so that they pass, and left to the application object.
QList<QCommandLineOption> toolkitOptions()
{
    QList<QCommandLineOption> list;
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
          "style", "stylesheet", "dialogs", "fontengine"}) {
        // The value name makes the parser consume the next word. Without it, "-platform offscreen"
        // would leave "offscreen" behind as a positional argument, to be taken for the route.
        list << QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("V"));
    }
    for (const char *name : {"reverse", "widgetcount"}) {
        list << QCommandLineOption(QString::fromLatin1(name), QString());
    }
    for (QCommandLineOption &option : list) {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    }
    return list;
}

// "-abc" is the option "abc", as Qt's own options are written.
void prepare(QCommandLineParser &parser)
{
    // Qt's default mode would split "-platform" into the one-letter options p, l, a and so on.
    // This has to be set before parse().
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

bool isOptionWord(const QString &arg)
{
    // A lone "-" does not count as an option. "--" does pass this test, so loops over the
    // arguments stop at it first.
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

// An option's name as it was typed ("--from", "-x"), without any "=value".
QString typedName(const QString &arg)
{
    return arg.section(QLatin1Char('='), 0, 0);
}

QString bareName(const QString &arg)
{
    QString name = typedName(arg);
    while (name.startsWith(QLatin1Char('-'))) {
        name.remove(0, 1);
    }
    return name;
}

// The parser reports names without their dashes; this finds the word they came from, so "from"
// becomes "--from" or "-from" as typed. The search ends at "--", after which words are positional,
// and falls back to two dashes when nothing matches.
QString typedOption(const QStringList &args, const QString &name)
{
    for (const QString &arg : args) {
        if (arg == QLatin1String("--")) {
            break;
        }
        if (isOptionWord(arg) && bareName(arg) == name) {
            return typedName(arg);
        }
    }
    return QLatin1String("--") + name;
}

// Matches any alias, so "h" and "help" find the same option. The pointer leads into the caller's
// list and must not outlive it.
const QCommandLineOption *declared(const QList<QCommandLineOption> &options, const QString &name)
{
    for (const QCommandLineOption &option : options) {
        if (option.names().contains(name)) {
            return &option;
        }
    }
    return nullptr;
}

// Why the parser refused `args`: an unknown option, an option given last without its value, or
// a flag given a value. Qt's own error text is English; the user reads ours.
ArgumentError refusal(const QCommandLineParser &parser, const QStringList &args,
                      const QList<QCommandLineOption> &options)
{
    // The order matters: unknown options and flags with a value are ruled out first, which leaves
    // a missing value as the remaining cause.
    if (!parser.unknownOptionNames().isEmpty()) {
        return {ArgumentError::Kind::UnknownOption,
                typedOption(args, parser.unknownOptionNames().first())};
    }
    for (const QString &arg : args) {
        if (arg == QLatin1String("--")) {
            break;
        }
        const QCommandLineOption *option
            = isOptionWord(arg) ? declared(options, bareName(arg)) : nullptr;
        if (option && option->valueName().isEmpty() && arg.contains(QLatin1Char('='))) {
            return {ArgumentError::Kind::UnexpectedValue, typedName(arg)};
        }
    }
    // An option that takes a value accepts whatever word follows, so it can lack one only as the
    // last argument: "--from" at the end is reported as "--from".
    return {ArgumentError::Kind::MissingValue, args.value(args.size() - 1)};
}

bool countFits(const Command &command, qsizetype count)
{
    // A negative maximum means no upper limit: with a minimum of 1 and a maximum of -1, one
    // argument or more fits.
    return count >= command.minArguments
           && (command.maxArguments < 0 || count <= command.maxArguments);
}

CommandArguments readCommandArguments(const Command &command, const QStringList &args)
{
    CommandArguments read;
    if (command.verbatim) {
        // A verbatim command gets its words untouched, dashes included; only their number is
        // checked, and neither options nor helpAsked are filled.
        read.positional = args;
        if (!countFits(command, args.size())) {
            read.error = ArgumentError{ArgumentError::Kind::Count, {}};
        }
        return read;
    }
    QList<QCommandLineOption> options;
    for (const CommandOption &option : command.options) {
        options << QCommandLineOption(QString::fromLatin1(option.name), QString(),
                                      option.valueName ? QString::fromLatin1(option.valueName)
                                                       : QString());
    }
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    if (command.hasHelp) {
        options << help;
    }
    QCommandLineParser parser;
    prepare(parser);
    parser.addOptions(options);
    const bool parsed = parser.parse(QStringList{QStringLiteral("tilva")} + args);
    // Set even when the parse failed, so a command can prefer showing its help to reporting the
    // error. Testing hasHelp first avoids asking the parser about an option it was not given.
    read.helpAsked = command.hasHelp && parser.isSet(help);
    if (!parsed) {
        read.error = refusal(parser, args, options);
        return read;
    }
    // The parser lists a name once per occurrence, so "--from 1 --from 2" brings "from" twice and
    // the second finds its entry already in the map. Positional arguments are still empty on that
    // return.
    for (const QString &name : parser.optionNames()) {
        if (read.options.contains(name)) {
            read.error
                = ArgumentError{ArgumentError::Kind::RepeatedOption, typedOption(args, name)};
            return read;
        }
        read.options[name] = parser.value(name);
    }
    // helpAsked already carries this, so the map keeps only the options the command interprets.
    read.options.erase(QStringLiteral("h"));
    read.options.erase(QStringLiteral("help"));
    read.positional = parser.positionalArguments();
    // "-" and anything after "--" are no file or id this program takes.
    for (const QString &arg : std::as_const(read.positional)) {
        if (arg.startsWith(QLatin1Char('-'))) {
            // For example, the words "-- -5" leave "-5" as a positional argument, and it is
            // refused here as the unknown option "-5".
            read.error = ArgumentError{ArgumentError::Kind::UnknownOption, typedName(arg)};
            return read;
        }
    }
    if (!countFits(command, read.positional.size())) {
        read.error = ArgumentError{ArgumentError::Kind::Count, {}};
    }
    return read;
}

const Command *commandNamed(const QString &name)
{
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

QString windowErrorText(const ArgumentError &error)
{
    // Only errors from refusal() arrive here, and it returns three kinds, so the default case is
    // the missing value.
    switch (error.kind) {
    case ArgumentError::Kind::UnknownOption:
        return QStringLiteral("option inconnue « %1 »").arg(error.option);
    case ArgumentError::Kind::UnexpectedValue:
        return QStringLiteral("l'option %1 n'attend pas de valeur").arg(error.option);
    default:
        return QStringLiteral("l'option %1 attend une valeur").arg(error.option);
    }
}

} // namespace

std::optional<QString> CommandArguments::value(const QString &name) const
{
    // Absent and empty are different answers: nullopt means the option was not typed, while
    // "--format=" gives an empty string.
    const auto found = options.find(name);
    if (found == options.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<QSize> parseSize(const QString &text)
{
    // Five digits at most keep toInt() from overflowing; the range test then does the rest.
    // "800x600" passes, "0x600" falls to the lower bound and "99999x600" to kMaxSide.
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

QString argumentErrorText(const ArgumentError &error)
{
    switch (error.kind) {
    case ArgumentError::Kind::UnknownOption:
        return QStringLiteral("Option inconnue: %1").arg(error.option);
    case ArgumentError::Kind::MissingValue:
        return QStringLiteral("L'option %1 attend une valeur").arg(error.option);
    case ArgumentError::Kind::UnexpectedValue:
        return QStringLiteral("L'option %1 n'attend pas de valeur").arg(error.option);
    case ArgumentError::Kind::RepeatedOption:
        return QStringLiteral("Option donnée deux fois: %1").arg(error.option);
    case ArgumentError::Kind::Count:
        break;
    }
    return QStringLiteral("Nombre d'arguments inattendu");
}

Invocation readCommandLine(const QStringList &args)
{
    Invocation invocation;
    if (!args.isEmpty()) {
        // Only the first word can name a command. One written with a dash is left to the parser
        // below, which also accepts forms such as "--demo-shop=DIR".
        if (const Command *command = commandNamed(args.first());
            command && !isOptionWord(args.first())) {
            invocation.kind = Invocation::Kind::Command;
            invocation.command = command;
            invocation.arguments = readCommandArguments(*command, args.mid(1));
            return invocation;
        }
    }

    const WindowOptionList list;
    const Command *demoShop = commandNamed(QStringLiteral("--demo-shop"));
    const QCommandLineOption demoShopOption(QStringLiteral("demo-shop"), QString(),
                                            QStringLiteral("DOSSIER"));
    QList<QCommandLineOption> options = list.window();
    options << list.help << list.version << demoShopOption << toolkitOptions();
    QCommandLineParser parser;
    prepare(parser);
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("ROUTE"), QString());
    // The parser reads the program's name first.
    const bool parsed = parser.parse(QStringList{QStringLiteral("tilva")} + args);
    // Help and version are looked at before the parse result, so "--help --unknown" still shows
    // the help, and help wins over version.
    if (parser.isSet(list.help)) {
        invocation.kind = Invocation::Kind::Help;
        return invocation;
    }
    if (parser.isSet(list.version)) {
        invocation.kind = Invocation::Kind::Version;
        return invocation;
    }
    const std::optional<ArgumentError> error
        = parsed ? std::nullopt : std::optional(refusal(parser, args, options));
    // An error about the option itself counts as naming it, so "--demo-shop" without a folder ends
    // as a command with a count error and not as a window error.
    const bool demoShopNamed = parser.isSet(demoShopOption)
                               || (error && bareName(error->option) == demoShopOption.names()[0]);
    if (demoShopNamed) {
        // Its folder, and nothing else.
        invocation.kind = Invocation::Kind::Command;
        invocation.command = demoShop;
        const QString folder = parser.value(demoShopOption);
        // The names are counted with their repeats, so a second --demo-shop is refused just like
        // any other option beside it. "--demo-shop=" parses without error but gives an empty
        // folder, hence the last test.
        if (error || parser.optionNames().size() != 1 || !parser.positionalArguments().isEmpty()
            || folder.isEmpty()) {
            invocation.arguments.error = ArgumentError{ArgumentError::Kind::Count, {}};
        } else {
            invocation.arguments.positional = QStringList{folder};
        }
        return invocation;
    }
    if (error) {
        invocation.windowError = windowErrorText(*error);
        return invocation;
    }

    WindowOptions &window = invocation.window;
    window.platformNamed = parser.isSet(QStringLiteral("platform"));
    const QStringList positional = parser.positionalArguments();
    const QStringList routes = parser.values(list.route);
    // A route may come as a bare word or through --route, and both are counted together: "/a
    // --route /b" makes two and is refused. With none, the default "/" stays.
    if (positional.size() + routes.size() > 1) {
        invocation.windowError = QStringLiteral("une seule route à la fois");
        return invocation;
    }
    if (!positional.isEmpty()) {
        window.route = positional.first();
    } else if (!routes.isEmpty()) {
        window.route = routes.first();
    }
    if (parser.isSet(list.screenshot)) {
        const QString file = parser.value(list.screenshot);
        // "--screenshot=" satisfies the parser with an empty value, so it has to be caught here.
        if (file.isEmpty()) {
            invocation.windowError = QStringLiteral("l'option --screenshot attend un fichier");
            return invocation;
        }
        window.screenshotFile = file;
    }
    if (parser.isSet(list.size)) {
        const QString text = parser.value(list.size);
        window.size = parseSize(text);
        // An empty size also means that none was asked for, so a text that fails to parse must set
        // windowError or it would pass unnoticed.
        if (!window.size) {
            invocation.windowError
                = QStringLiteral("taille invalide « %1 », attendu LARGEURxHAUTEUR").arg(text);
            return invocation;
        }
    }
    return invocation;
}

QString helpText()
{
    const WindowOptionList list;
    QString text = QStringLiteral("Utilisation : tilva [ROUTE]\n"
                                  "              tilva --screenshot FICHIER.png [--route R] "
                                  "[--size LxH]\n"
                                  "              tilva COMMANDE [ARGUMENTS]\n\n"
                                  "Options de la fenêtre :\n");
    for (const QCommandLineOption &option : list.window()) {
        const QString name
            = QStringLiteral("--%1 %2").arg(option.names().first(), option.valueName());
        // The negative width pads on the right to 24 characters, exactly the length of
        // "--screenshot FICHIER.png"; a longer name would push its description out of the column.
        text += QStringLiteral("  %1  %2\n").arg(name, -24).arg(option.description());
    }
    text += QStringLiteral("\nCommandes :\n");
    auto line = [&text](const QString &name, const QString &summary) {
        text += QStringLiteral("  %1  %2\n").arg(name, -24).arg(summary);
    };
    for (const Command &command : commands()) {
        line(QString::fromUtf8(command.name), QString::fromUtf8(command.summary));
    }
    for (const QCommandLineOption &option : {list.help, list.version}) {
        line(QLatin1String("--") + option.names().first(), option.description());
    }
    return text;
}

} // namespace tilva::host

#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

namespace tilva::host {

struct Command;

// What the command line asks of the window:
//   tilva [ROUTE]
//   tilva --screenshot FILE.png [--route R] [--size WxH]
struct WindowOptions
{
    QString route = QStringLiteral("/");
    std::optional<QString> screenshotFile;
    std::optional<QSize> size;
    // A toolkit platform was named (-platform); it then wins over the screenshot's offscreen.
    bool platformNamed = false;
};

// Why a command's arguments were refused; `option` is spelled as it was typed.
struct ArgumentError
{
    enum class Kind { UnknownOption, MissingValue, UnexpectedValue, RepeatedOption, Count };
    Kind kind = Kind::Count;
    QString option;
};

// A command's arguments as the host read them: the command interprets them, it never parses.
struct CommandArguments
{
    QStringList positional;
    // Each option given once, with its value (empty for a flag).
    std::map<QString, QString> options;
    bool helpAsked = false;
    std::optional<ArgumentError> error;

    bool isSet(const QString &name) const { return options.contains(name); }
    std::optional<QString> value(const QString &name) const;
};

// The whole command line, read once at start-up.
struct Invocation
{
    enum class Kind { Window, Help, Version, Command };
    Kind kind = Kind::Window;
    // For Kind::Command.
    const Command *command = nullptr;
    CommandArguments arguments;
    // For Kind::Window; `windowError` is the French reason when they are refused.
    WindowOptions window;
    std::optional<QString> windowError;
};

// Reads the arguments after the program's name with QCommandLineParser. A first argument that
// names a command hands the rest to it, read by the options it declares; otherwise they are
// the window's, with --help, --version, --demo-shop DIR and the toolkit's own options (which
// the application object takes out later).
Invocation readCommandLine(const QStringList &args);

// The French text of an error in a command's options (not of a wrong count of arguments).
QString argumentErrorText(const ArgumentError &error);

// "WxH" with both sides between 1 and 16384.
std::optional<QSize> parseSize(const QString &text);

// The French help of "tilva --help": the window's options, then every sub-command.
QString helpText();

} // namespace tilva::host

#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tilva::host {

// What the command line asks of the window:
//   tilva [ROUTE]
//   tilva --screenshot FILE.png [--route R] [--size WxH]
struct WindowOptions
{
    QString route = QStringLiteral("/");
    std::optional<QString> screenshotFile;
    std::optional<QSize> size;
};

// Reads the arguments after the program name (Qt's own already taken out) with
// QCommandLineParser. Answers the options, or nullopt with the reason, in French, in error.
std::optional<WindowOptions> parseWindowOptions(const QStringList &args, QString &error);

// "WxH" with both sides between 1 and 16384.
std::optional<QSize> parseSize(const QString &text);

// The French help of "tilva --help": the window's options, then every sub-command.
QString helpText();

} // namespace tilva::host

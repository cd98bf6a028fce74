#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tilva::host {

// What the command line asks of the window:
//   tilva [ROUTE]
//   tilva --screenshot FILE.png [--route R] [--size WxH]
struct HostOptions
{
    QString route = QStringLiteral("/");
    std::optional<QString> screenshotFile;
    std::optional<QSize> size;
};

// Parses the arguments after the program name. Answers the options, or nullopt with the
// reason in error.
std::optional<HostOptions> parseHostOptions(const QStringList &args, QString &error);

// "WxH" with both sides between 1 and 16384.
std::optional<QSize> parseSize(const QString &text);

QString usageText();

} // namespace tilva::host

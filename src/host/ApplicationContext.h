#pragma once

#include "ui/frame/MainWindow.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>

namespace tilva::host {

struct ApplicationIdentity
{
    QString productName;
    QString identifier;
    QString version;
    QString executableVersion;
};

// Everything the host needs to start: who it is, how its one window looks, which databases
// it opens before the window exists. Fixed at build time.
struct ApplicationContext
{
    ApplicationIdentity identity;
    QString windowLabel;
    ui::WindowSettings window;
    // Connection texts opened through the database bridge, in order, before the window.
    QStringList preload;
};

class ContextError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Builds the context and checks that the embedded assets it relies on are present.
// Throws ContextError naming what is missing.
ApplicationContext buildApplicationContext();

// Resource paths that must exist in the embedded assets.
QStringList requiredAssets();

inline constexpr int kContextFailureExitCode = 101;

// Builds the context with the builder. On failure writes one line to err and answers the exit
// code the process should end with (101).
std::optional<int> buildContext(ApplicationContext &out,
                                const std::function<ApplicationContext()> &builder,
                                std::ostream &err);

// Applies the identity to the application object's name, version and domain; safe to call
// before the application object exists.
void applyIdentity(const ApplicationIdentity &identity);

} // namespace tilva::host

#pragma once

#include "app/Workspace.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace tilva::host {

// A sub-command of the executable ("tilva sync", "tilva --demo-shop DIR"). It receives the
// workspace the host read and the arguments that follow its name, and answers the process
// exit code. It runs before any
// application object exists, so it creates the one it needs (QCoreApplication or
// QGuiApplication); the application's name, version and domain are already set.
using CommandFunction
    = std::function<int(const app::Workspace &workspace, const QStringList &args)>;

struct Command
{
    QString name;
    QString summary;
    CommandFunction run;
};

// The sub-commands known to the executable. Each one lives in its own source file of the
// host and adds itself at start-up through a CommandRegistrar, so main never changes.
class CommandRegistry
{
public:
    static CommandRegistry &instance();

    // Answers false, keeping the first, when the name is already taken.
    bool add(Command command);
    const Command *find(const QString &name) const;
    QStringList names() const;

    // Runs the command named by the first argument with the others; nullopt when the first
    // argument names no command. An exception from the command is reported on standard error
    // and gives exit code 1.
    std::optional<int> dispatch(const app::Workspace &workspace, const QStringList &args) const;

private:
    std::map<QString, Command> commands_;
};

// Declared at namespace scope in a command's source file:
//   const tilva::host::CommandRegistrar registrar{"sync", &runSync, "synchronise now"};
class CommandRegistrar
{
public:
    CommandRegistrar(const char *name, CommandFunction run, const char *summary = "");
};

} // namespace tilva::host

/*
 * Holds the sub-commands in one process-wide map that CommandRegistrar objects fill as they are
 * constructed, and that dispatch reads to run the command named by the first argument.
 */
#include "host/CommandRegistry.h"

#include <cstdio>
#include <exception>

namespace tilva::host {

CommandRegistry &CommandRegistry::instance()
{
    // Built on first use, so registrars in other files may run before or after this one.
    static CommandRegistry registry;
    return registry;
}

bool CommandRegistry::add(Command command)
{
    // An empty name or a missing function is refused too, so dispatch can call run without testing
    // it.
    if (command.name.isEmpty() || !command.run) {
        return false;
    }
    // The key is copied first, because the command is moved from in the call that inserts it.
    const QString name = command.name;
    return commands_.emplace(name, std::move(command)).second;
}

const Command *CommandRegistry::find(const QString &name) const
{
    const auto it = commands_.find(name);
    // Entries of a std::map stay in place when others are added, so the pointer remains valid.
    return it == commands_.end() ? nullptr : &it->second;
}

QStringList CommandRegistry::names() const
{
    QStringList names;
    for (const auto &entry : commands_) {
        names << entry.first;
    }
    return names;
}

std::optional<int> CommandRegistry::dispatch(const app::Workspace &workspace,
                                             const QStringList &args) const
{
    if (args.isEmpty()) {
        return std::nullopt;
    }
    const Command *command = find(args.first());
    if (!command) {
        return std::nullopt;
    }
    try {
        // The command's name is dropped, so it sees only the words that follow it.
        return command->run(workspace, args.mid(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tilva %s: %s\n", qPrintable(command->name), e.what());
    } catch (...) {
        std::fprintf(stderr, "tilva %s: unexpected error\n", qPrintable(command->name));
    }
    return 1;
}

CommandRegistrar::CommandRegistrar(const char *name, CommandFunction run, const char *summary)
{
    const bool added = CommandRegistry::instance().add(
        Command{QString::fromUtf8(name), QString::fromUtf8(summary), std::move(run)});
    if (!added) {
        std::fprintf(stderr, "tilva: command %s registered twice\n", name);
    }
}

} // namespace tilva::host

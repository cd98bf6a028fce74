/*
 * Builds the workspace from environment variables, falling back to platform folders where a
 * variable is unset. An empty variable counts as unset throughout, because both read as an empty
 * string. Values are converted but not checked here: no folder is created and no address is tried.
 */
#include "host/WorkspaceReader.h"

#include "common/Identity.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace tilva::host {

namespace {

std::filesystem::path pathOf(const QString &text)
{
    return std::filesystem::path(text.toStdString());
}

QString variable(const char *name)
{
    return qEnvironmentVariable(name);
}

std::filesystem::path defaultDataDir()
{
#ifdef _WIN32
    return pathOf(variable("APPDATA")) / common::kAppIdentifier;
#else
    // An XDG_DATA_HOME that is set but empty must fall through to HOME; joined as it is, it would
    // give a path relative to the working directory.
    if (const QString xdg = variable("XDG_DATA_HOME"); !xdg.isEmpty()) {
        return pathOf(xdg) / common::kAppIdentifier;
    }
    return pathOf(variable("HOME")) / ".local" / "share" / common::kAppIdentifier;
#endif
}

std::filesystem::path defaultDownloadDir()
{
    // On Linux the desktop's own folder (~/Téléchargements on a French desktop), which it
    // names in ~/.config/user-dirs.dirs rather than in the environment.
    const QString located = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!located.isEmpty()) {
        return pathOf(located);
    }
    return pathOf(QDir::homePath()) / "Downloads";
}

} // namespace

common::LogLevel logLevelNamed(const std::string &text)
{
    // The match is exact and case-sensitive: "debug" gives Debug, while "DEBUG" or an empty text
    // ends at Warn.
    if (text == "debug") {
        return common::LogLevel::Debug;
    }
    if (text == "info") {
        return common::LogLevel::Info;
    }
    if (text == "error") {
        return common::LogLevel::Error;
    }
    return common::LogLevel::Warn;
}

app::Workspace readWorkspace()
{
    app::Workspace workspace;
    const QString dataDir = variable("TILVA_DATA_DIR");
    workspace.dataDir = dataDir.isEmpty() ? defaultDataDir() : pathOf(dataDir);
    const QString downloadDir = variable("TILVA_DOWNLOAD_DIR");
    workspace.downloadDir = downloadDir.isEmpty() ? defaultDownloadDir() : pathOf(downloadDir);
    // Assigned only when set, so that the workspace's own initial address survives otherwise.
    if (const QString url = variable("TILVA_API_URL"); !url.isEmpty()) {
        workspace.apiUrl = url.toStdString();
    }
    workspace.caFile = pathOf(variable("TILVA_API_CA"));
    QString noProxy = variable("no_proxy");
    // The lower-case spelling wins when both are set; the two lists are not merged.
    if (noProxy.isEmpty()) {
        noProxy = variable("NO_PROXY");
    }
    workspace.noProxy = noProxy.toStdString();
    workspace.logLevel = logLevelNamed(variable("TILVA_LOG_LEVEL").toStdString());
    return workspace;
}

} // namespace tilva::host

/*
 * Assembles the start-up settings of the application from build constants and fixed values, after
 * checking that the embedded assets exist. The guarded builder turns an exception into one line of
 * text and an exit code, so the caller needs no handler of its own. The identity is applied to Qt
 * separately, from the finished context.
 */
#include "host/ApplicationContext.h"

#include "common/Identity.h"
#include "ui/frame/Theme.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <ostream>

namespace tilva::host {

QStringList requiredAssets()
{
    QStringList assets;
    for (int size : {16, 24, 32, 48, 64, 256}) {
        // Gives six paths, from ":/appicon/tilva-16.png" to ":/appicon/tilva-256.png".
        assets << QStringLiteral(":/appicon/tilva-%1.png").arg(size);
    }
    assets << QStringLiteral(":/icon.svg") << QStringLiteral(":/logo.png")
           << QStringLiteral(":/logo-icon.png") << QStringLiteral(":/placeholder.svg");
    return assets;
}

ApplicationContext buildApplicationContext()
{
    // Has to come before the loop, which looks the ":/" paths up in Qt's resource system.
    ui::ensureResources();
    for (const QString &asset : requiredAssets()) {
        if (!QFileInfo::exists(asset)) {
            // The first asset not found ends the check, so the message names one even when several
            // are absent.
            throw ContextError("missing embedded asset " + asset.toStdString());
        }
    }

    ApplicationContext context;
    context.identity.productName = QString::fromUtf8(common::kProductName);
    context.identity.identifier = QString::fromUtf8(common::kAppIdentifier);
    context.identity.version = QString::fromUtf8(common::kAppVersion);
    context.identity.executableVersion = QString::fromUtf8(common::kExecutableVersion);
    context.windowLabel = QStringLiteral("main");
    context.window.title = QString::fromUtf8(common::kWindowTitle);
    context.window.size = QSize(1200, 800);
    context.window.minimumSize = QSize(800, 600);
    context.preload = QStringList{QStringLiteral("sqlite:tilva.db")};
    return context;
}

std::optional<int> buildContext(ApplicationContext &out,
                                const std::function<ApplicationContext()> &builder,
                                std::ostream &err)
{
    try {
        // The assignment happens only once the builder has returned; when it throws, out keeps its
        // earlier content.
        out = builder();
    } catch (const std::exception &e) {
        err << "tilva: failed to build the application context: " << e.what() << std::endl;
        return kContextFailureExitCode;
    } catch (...) {
        err << "tilva: failed to build the application context" << std::endl;
        return kContextFailureExitCode;
    }
    // An empty result means success; a number is the code to exit with.
    return std::nullopt;
}

void applyIdentity(const ApplicationIdentity &identity)
{
    QCoreApplication::setApplicationName(identity.productName);
    QCoreApplication::setApplicationVersion(identity.version);
    QCoreApplication::setOrganizationDomain(identity.identifier);
    // The desktop entry name doubles as the window's application id on Wayland.
    QGuiApplication::setDesktopFileName(identity.identifier);
}

} // namespace tilva::host

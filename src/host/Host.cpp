#include "host/Host.h"

#include "common/Identity.h"
#include "common/Logger.h"
#include "host/ApplicationContext.h"
#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/PaintedMark.h"
#include "host/QtTranslations.h"
#include "host/Screenshot.h"
#include "host/Startup.h"
#include "host/WindowPlacement.h"
#include "host/WorkspaceReader.h"

#include "storage/Backup.h"
#include "ui/frame/Background.h"
#include "ui/frame/BackupSchedule.h"
#include "ui/frame/Theme.h"
#include "ui/screens/Screens.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <iostream>

namespace tilva::host {

namespace {

// No one can answer a dialog on these platforms; it would block the process for ever.
bool platformIsHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void printError(const QString &message)
{
    std::fprintf(stderr, "tilva: %s\n", qPrintable(message));
}

void reportDatabaseFailure(const StartupError &error, bool mayShowDialog)
{
    printError(QString::fromUtf8(error.what()));
    if (!mayShowDialog) {
        return;
    }
    QApplication::setWindowIcon(ui::applicationIcon());
    QMessageBox::critical(nullptr, QStringLiteral("Tilva"),
                          QStringLiteral("Impossible d'ouvrir la base de données « %1 ».\n\n%2")
                              .arg(error.path(), error.reason()));
}

int takeScreenshot(ui::MainWindow &window, const QString &file, const QString &markFile)
{
    const bool loaded = waitForScreen(window, kScreenshotTimeoutMs);
    QString error;
    if (!saveScreenshot(window, file, markFile, error)) {
        printError(QStringLiteral("cannot write the screenshot %1: %2").arg(file, error));
        return 1;
    }
    if (!loaded) {
        printError(QStringLiteral("the screen %1 did not finish loading within %2 ms; "
                                  "the picture shows it unfinished")
                       .arg(window.currentRoute())
                       .arg(kScreenshotTimeoutMs));
        return 1;
    }
    return 0;
}

} // namespace

int run(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }

    ApplicationContext context;
    if (auto code = buildContext(context, &buildApplicationContext, std::cerr)) {
        return *code;
    }
    applyIdentity(context.identity);

    // The one reading of the environment; everything below is handed what it needs.
    const app::Workspace workspace = readWorkspace();
    common::logger().setLevel(workspace.logLevel);
    const QString markFile = paintedMarkFile();

    const Invocation invocation = readCommandLine(args);
    switch (invocation.kind) {
    case Invocation::Kind::Help:
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    case Invocation::Kind::Version:
        std::printf("%s\n", common::kAppVersion);
        return 0;
    case Invocation::Kind::Command:
        return runCommand(workspace, *invocation.command, invocation.arguments);
    case Invocation::Kind::Window:
        break;
    }
    if (invocation.windowError) {
        printError(*invocation.windowError);
        std::fputs(qPrintable(helpText()), stderr);
        return 2;
    }
    const WindowOptions *options = &invocation.window;

    if (options->screenshotFile && !options->platformNamed
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Takes the toolkit's own options out of the arguments, as the reading above let them be.
    QApplication app(argc, argv);
    installQtTranslations(app);

    // The icons are drawn on a worker while the theme is made.
    ui::prepareScreenIcons(options->route, app.devicePixelRatio());
    ui::applyThemeStyle(app);
    ui::applyThemeFonts(app);

    if (options->size) {
        // A picture may be asked for below the usual minimum, to see a narrow layout.
        context.window.size = *options->size;
        context.window.minimumSize = context.window.minimumSize.boundedTo(*options->size);
    }

    // Kept until the process ends: work still running on a worker uses it, so it goes after
    // the window and that work.
    std::unique_ptr<app::Shop> shop;
    std::unique_ptr<ui::MainWindow> window;
    struct CloseWindowFirst
    {
        std::unique_ptr<ui::MainWindow> &window;
        ~CloseWindowFirst()
        {
            window.reset();
            ui::Background::pool()->waitForDone();
        }
    } closeWindowFirst{window};
    try {
        shop = openShop(context, workspace);
        if (options->screenshotFile) {
            window = createMainWindow(context, *shop);
        } else {
            window = openMainWindow(*shop, context, options->route);
        }
    } catch (const StartupError &e) {
        reportDatabaseFailure(e, !options->screenshotFile && !platformIsHeadless());
        return 1;
    }

    if (options->screenshotFile) {
        window->navigate(options->route);
        window->show();
        return takeScreenshot(*window, *options->screenshotFile, markFile);
    }
    // While the window is open the data folder is this process's: a restore waits for it to
    // close. The lock goes with the process, however it ends.
    const storage::backup::DataFolderLock dataFolder(workspace.dataDir);
    ui::BackupSchedule backups(workspace.dataDir);
    // The dialogs take the application's icon; like the window's, it comes after the first
    // paint.
    QObject::connect(window.get(), &ui::MainWindow::firstPainted, window.get(),
                     [w = window.get()] { QApplication::setWindowIcon(w->windowIcon()); });
    endAfterFirstSettledFrame(*window, markFile);
    const int code = QApplication::exec();
    rememberPlacement(*window, workspace.dataDir);
    return code;
}

} // namespace tilva::host

/*
 * Shows when the database was last backed up and lets the user copy it to a file of their choice.
 * The constructor builds the row and starts the first read of the backup time; a click then leads
 * through the file dialog to the copy. Reading and copying both go through Background::run, with
 * one callback for success and one for failure, and either callback ends by emitting a signal. A
 * flag shared by the start and the end of a copy keeps a second one from starting meanwhile.
 */
#include "ui/screens/settings/BackupPanel.h"

#include "common/Format.h"
#include "storage/Backup.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <optional>

namespace tilva::ui {

namespace {

QString lastBackupText(const std::optional<std::chrono::system_clock::time_point> &when)
{
    if (!when)
        return QStringLiteral("Dernière sauvegarde : aucune");
    // The clock's own tick may be finer than a millisecond, and chrono won't narrow it implicitly,
    // so the cast is explicit and drops the rest.
    const auto instant = std::chrono::time_point_cast<std::chrono::milliseconds>(*when);
    return QStringLiteral("Dernière sauvegarde : %1")
        .arg(QString::fromStdString(
            common::formatDate(common::Instant(instant.time_since_epoch()))));
}

} // namespace

BackupPanel::BackupPanel(const app::Workspace &workspace, ToastService &toasts, QWidget *parent)
    : QFrame(parent)
    , dataDir_(workspace.dataDir)
    , downloadDir_(workspace.downloadDir)
    , toasts_(toasts)
{
    setObjectName(QStringLiteral("BackupPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The ellipsis stands until readLastBackup() has an answer.
    last_ = new QLabel(QStringLiteral("Dernière sauvegarde : …"), this);
    setTextRole(last_, TextRole::Muted);
    last_->setWordWrap(true);
    row->addWidget(last_, 1);
    saveNow_ = new QPushButton(themedIcon(Icon::Download, palette::emerald600),
                               QStringLiteral("Sauvegarder maintenant"), this);
    saveNow_->setAccessibleName(QStringLiteral("Sauvegarder maintenant"));
    setButtonVariant(saveNow_, ButtonVariant::Outline);
    saveNow_->setCursor(Qt::PointingHandCursor);
    row->addWidget(saveNow_, 0, Qt::AlignVCenter);
    connect(saveNow_, &QPushButton::clicked, this, &BackupPanel::chooseFile);
    readLastBackup();
}

void BackupPanel::readLastBackup()
{
    // The work holds its own copy of the path, so it reads nothing from the panel.
    Background::run(
        this, [dir = dataDir_] { return storage::backup::lastBackupTime(dir); },
        [this](const std::optional<std::chrono::system_clock::time_point> &when) {
            last_->setText(lastBackupText(when));
            emit lastBackupRead();
        },
        [this](const QString &) {
            // A failed read looks the same as having no backup, and the signal still tells
            // listeners that the read has ended.
            last_->setText(lastBackupText(std::nullopt));
            emit lastBackupRead();
        });
}

void BackupPanel::chooseFile()
{
    // Where the user finds the other files the program hands over; the home folder while the
    // download folder has not been made.
    QString folder = QString::fromStdString(downloadDir_.string());
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        QString::fromStdString(storage::backup::backupFileName(std::chrono::system_clock::now())));
    const QString file
        = QFileDialog::getSaveFileName(this, QStringLiteral("Sauvegarder la base de données"),
                                       suggested, QStringLiteral("Base de données Tilva (*.db)"));
    // The dialog returns an empty string when the user cancels, and nothing is then saved.
    if (!file.isEmpty())
        saveTo(file);
}

void BackupPanel::saveTo(const QString &file)
{
    // A call during a running copy is dropped without a toast or a signal.
    if (saving_)
        return;
    saving_ = true;
    saveNow_->setEnabled(false);
    Background::run(
        this,
        [source = dataDir_ / "tilva.db", target = std::filesystem::path(file.toStdString())] {
            storage::backup::copyDatabase(source, target);
        },
        [this, file] {
            saving_ = false;
            saveNow_->setEnabled(true);
            // The label takes the time at which the copy ended, without another read.
            last_->setText(lastBackupText(std::chrono::system_clock::now()));
            const QFileInfo written(file);
            const QString folder = written.absolutePath();
            // For /home/a/x.db the toast names x.db and the folder /home/a. Native separators are
            // for the text only; the action keeps its own copy of the folder, as it may run long
            // after this callback.
            toasts_.toast(ToastProps{
                .title = "Sauvegarde enregistrée",
                .description = QStringLiteral("%1 dans le dossier %2")
                                   .arg(written.fileName(), QDir::toNativeSeparators(folder))
                                   .toStdString(),
                .action = ToastAction{.label = "Ouvrir le dossier", .onClick = [folder] {
                                          QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                                      }}});
            emit saveFinished(true);
        },
        [this](const QString &error) {
            // Without this reset, the button would stay disabled and later calls would return
            // early. The label keeps its earlier text.
            saving_ = false;
            saveNow_->setEnabled(true);
            toasts_.toast(ToastProps{.title = "Sauvegarde impossible",
                                     .description = error.toStdString(),
                                     .variant = ToastVariant::Destructive});
            emit saveFinished(false);
        });
}

} // namespace tilva::ui

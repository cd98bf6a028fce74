#include "ui/frame/BackupSchedule.h"

#include "common/Logger.h"
#include "storage/Backup.h"
#include "ui/frame/Background.h"

namespace tilva::ui {

BackupSchedule::BackupSchedule(std::filesystem::path dataDir, QObject *parent,
                               std::chrono::milliseconds firstDelay,
                               std::chrono::milliseconds interval)
    : QObject(parent)
    , dataDir_(std::move(dataDir))
    , interval_(interval)
{
    timer_.setSingleShot(true);
    // A day-long wait needs no precision; a coarse timer lets the system batch its wake-ups.
    // Below a minute the very coarse timer would round the wait to whole seconds, down to
    // none at all.
    timer_.setTimerType(interval_ >= std::chrono::minutes(1) ? Qt::VeryCoarseTimer
                                                             : Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &BackupSchedule::backUp);
    timer_.start(firstDelay);
}

void BackupSchedule::backUp()
{
    timer_.start(interval_);
    if (running_)
        return;
    running_ = true;
    Background::run(
        this,
        [dir = dataDir_] {
            return QString::fromStdString(storage::backup::backupDataFolder(dir).string());
        },
        [this](const QString &file) {
            running_ = false;
            common::logger().info("Sauvegarde de la base écrite : " + file.toStdString());
            emit finished(true, file);
        },
        [this](const QString &error) {
            running_ = false;
            common::logger().error("Échec de la sauvegarde de la base", error.toStdString());
            emit finished(false, error);
        });
}

} // namespace tilva::ui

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
    // Below a minute a coarse timer may fire early or round the wait to nothing: a precise
    // one never fires before its time, so copies never come in a burst.
    timer_.setTimerType(interval_ >= std::chrono::minutes(1) ? Qt::VeryCoarseTimer
                                                             : Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &BackupSchedule::backUp);
    timer_.start(firstDelay);
}

void BackupSchedule::backUp()
{
    // Armed before the running_ test, so that a turn skipped because a copy is still going does
    // not end the schedule.
    timer_.start(interval_);
    if (running_)
        return;
    running_ = true;
    Background::run(
        this,
        [dir = dataDir_] {
            // The job holds its own copy of the path and uses no member of this object while it
            // works.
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

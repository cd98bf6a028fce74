#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>

namespace tilva::ui {

// The running application's backups: one soon after every start, then one every 24 hours,
// each on a worker (SQLite's online copy lets sales go on meanwhile), into the data folder's
// backups. A failure is logged and tried again at the next turn; nothing is shown to the
// cashier, who can do nothing about it at the counter.
class BackupSchedule final : public QObject
{
    Q_OBJECT

public:
    // The first copy waits a little so that it never competes with the start itself.
    static constexpr std::chrono::milliseconds kFirstDelay{10000};
    static constexpr std::chrono::milliseconds kInterval{24 * 60 * 60 * 1000};

    explicit BackupSchedule(std::filesystem::path dataDir, QObject *parent = nullptr,
                            std::chrono::milliseconds firstDelay = kFirstDelay,
                            std::chrono::milliseconds interval = kInterval);

signals:
    // After each attempt: the file written, or the French reason it failed.
    void finished(bool ok, const QString &fileOrError);

private:
    void backUp();

    std::filesystem::path dataDir_;
    QTimer timer_;
    std::chrono::milliseconds interval_;
    bool running_ = false;
};

} // namespace tilva::ui

#pragma once

#include "app/Workspace.h"

#include <QFrame>
#include <QString>

#include <filesystem>

class QLabel;
class QPushButton;

namespace tilva::ui {

class ToastService;

// The settings' line on backups: when the newest copy of the data folder was taken, and a
// button that writes a copy where the user chooses (a USB stick, say), the chooser opening in
// the workspace's download folder. The reads and the copy run on workers.
class BackupPanel final : public QFrame
{
    Q_OBJECT

public:
    BackupPanel(const app::Workspace &workspace, ToastService &toasts, QWidget *parent = nullptr);

    QLabel *lastBackupLabel() const { return last_; }
    QPushButton *saveNowButton() const { return saveNow_; }
    bool isSaving() const { return saving_; }

    // Writes a copy of the database into `file`; what the button does once a file is chosen.
    // Once written, the line shows its time and a toast names its folder, with a button that
    // opens it.
    void saveTo(const QString &file);

signals:
    void lastBackupRead();
    void saveFinished(bool ok);

private:
    void readLastBackup();
    void chooseFile();

    std::filesystem::path dataDir_;
    std::filesystem::path downloadDir_;
    ToastService &toasts_;
    QLabel *last_ = nullptr;
    QPushButton *saveNow_ = nullptr;
    bool saving_ = false;
};

} // namespace tilva::ui

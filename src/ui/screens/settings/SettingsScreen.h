#pragma once

#include "domain/Business.h"
#include "domain/Cashier.h"
#include "ui/frame/Screen.h"

#include <QPointer>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tilva::ui {

class ConfirmDialog;
class BackupPanel;
class BusyButton;
class LogoPicker;
struct ScreenContext;

// "/settings", for administrators: the shop's details that receipts carry, with its logo, and
// the danger zone that makes the next synchronisation start from the beginning. Anybody else
// is sent home without seeing it. The details are read once the user is known; a save stores
// what the form shows and keeps it on screen.
class SettingsScreen final : public Screen
{
    Q_OBJECT

public:
    explicit SettingsScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    bool isSaving() const { return saving_; }
    bool showsSpinner() const;
    // The record the form stands for, as the fields now show it.
    domain::Business form() const;

    LogoPicker *logoPicker() const { return logo_; }
    QLineEdit *nameField() const { return name_; }
    QPlainTextEdit *addressField() const { return address_; }
    QLineEdit *phoneField() const { return phone_; }
    QLineEdit *emailField() const { return email_; }
    QLineEdit *registreField() const { return registre_; }
    BusyButton *saveButton() const { return save_; }
    QPushButton *resetButton() const { return reset_; }
    BackupPanel *backupPanel() const { return backups_; }
    // Whether telephone and e-mail sit side by side.
    bool contactsSideBySide() const;

    void save();
    void askReset();

signals:
    void businessLoaded();
    void saveFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeUser();
    void loadBusiness();
    void fill(const domain::Business &business);
    void refreshSaveButton();
    void resetSync();

    ScreenContext &context_;
    std::optional<domain::Cashier> user_;
    domain::Business form_;
    bool saving_ = false;

    QStackedWidget *pages_ = nullptr;
    LogoPicker *logo_ = nullptr;
    QLineEdit *name_ = nullptr;
    QPlainTextEdit *address_ = nullptr;
    QLineEdit *phone_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *registre_ = nullptr;
    QBoxLayout *contacts_ = nullptr;
    BusyButton *save_ = nullptr;
    QPushButton *reset_ = nullptr;
    BackupPanel *backups_ = nullptr;
    QPointer<ConfirmDialog> confirm_;
};

} // namespace tilva::ui

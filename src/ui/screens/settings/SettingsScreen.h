#pragma once

#include "domain/Business.h"
#include "domain/Cashier.h"
#include "ui/frame/Screen.h"

#include <QPointer>

#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tilva::ui {

class ConfirmDialog;
class BackupPanel;
class BusyButton;
class LoadErrorCard;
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
    // Stands in place of the shop's details while they could not be read.
    LoadErrorCard *loadErrorCard() const { return loadError_; }
    QFrame *businessCard() const { return businessCard_; }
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
    // The parts of the screen, top to bottom, then the connections between them.
    void buildTitleRow(QWidget *columnBox, QVBoxLayout *column);
    QFrame *buildBusinessCard(QWidget *columnBox);
    void buildDangerZone(QWidget *columnBox, QVBoxLayout *column);
    void connectParts();
    void takeUser();
    void loadBusiness();
    // The end of a read of the shop's details, whatever it gave: its form, or the load error.
    void showBusinessRead();
    void fill(const domain::Business &business);
    void refreshSaveButton();
    void resetSync();

    ScreenContext &context_;
    std::optional<domain::Cashier> user_;
    domain::Business form_;
    // Saving stays off until the shop's details were read: a failed read is no new shop.
    bool businessRead_ = false;
    bool saving_ = false;
    // The end of the next read puts the focus where the user types first.
    bool placeFocus_ = true;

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
    LoadErrorCard *loadError_ = nullptr;
    QFrame *businessCard_ = nullptr;
    QPointer<ConfirmDialog> confirm_;
};

} // namespace tilva::ui

#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tilva::ui {

// "Mettre en attente": the ticket's name, prefilled, and an optional note (the customer's
// name or phone). Enter confirms, Escape cancels.
class HoldDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit HoldDialog(QWidget *parent = nullptr);

    // Opens with these texts, the name selected.
    void ask(const QString &name, const QString &note);
    // The name as typed, or the offered one when left empty.
    QString ticketName() const;
    QString note() const;

    QLineEdit *nameField() const { return name_; }
    QLineEdit *noteField() const { return note_; }
    QPushButton *holdButton() const { return hold_; }

private:
    QLineEdit *name_ = nullptr;
    QLineEdit *note_ = nullptr;
    QPushButton *hold_ = nullptr;
    QString offered_;
};

} // namespace tilva::ui

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tilva::ui {

// The window's confirmation prompt, in the application's theme: the question, then "Annuler"
// and "OK". "Annuler" is the default and has the focus, so Enter cancels: a destructive action
// needs a deliberate click on "OK", or Tab then Enter. Escape cancels too.
class ConfirmDialog final : public QDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &title, const QString &text, QWidget *parent = nullptr);

    QString text() const;
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *text_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

} // namespace tilva::ui

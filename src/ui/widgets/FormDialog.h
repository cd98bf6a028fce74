#pragma once

#include <QDialog>
#include <QRect>

class QHBoxLayout;
class QVBoxLayout;

namespace tilva::ui {

// The frame of the form dialogs (a product, a cashier): the heading and the fields scroll
// inside, while the buttons stay in sight at the foot, whatever the window's height. The
// dialog is as tall as its form, up to a share of the window's height. Enter in a field
// presses the default button, as in any dialog.
class FormDialog : public QDialog
{
    Q_OBJECT

public:
    // At most `heightShare` of the window's height, never less than `leastHeight`.
    FormDialog(double heightShare, int leastHeight, QWidget *parent = nullptr);

protected:
    // Where the fields go, and their layout.
    QWidget *fieldArea() const { return form_; }
    QVBoxLayout *fieldLayout() const { return formLayout_; }
    // Where the buttons go, and their row.
    QWidget *foot() const { return foot_; }
    QHBoxLayout *buttonRow() const { return buttonRow_; }

    // As tall as the form and its buttons, up to the share of the window and never past the
    // screen; the form scrolls beyond it. Once shown, placed over the window and on the screen.
    void fitHeight();

    void showEvent(QShowEvent *event) override;

private:
    void placeWithin(const QRect &room, const QWidget *window);

    double heightShare_;
    int leastHeight_;
    QWidget *form_ = nullptr;
    QVBoxLayout *formLayout_ = nullptr;
    QWidget *foot_ = nullptr;
    QHBoxLayout *buttonRow_ = nullptr;
};

} // namespace tilva::ui

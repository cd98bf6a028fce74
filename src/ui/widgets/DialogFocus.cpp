#include "ui/widgets/DialogFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace tilva::ui {

namespace {

class FocusReturn final : public QObject
{
public:
    FocusReturn(QDialog *dialog, QWidget *target)
        : QObject(dialog)
        , dialog_(dialog)
        , fixed_(target)
        , hasFixed_(target != nullptr)
    {
        dialog->installEventFilter(this);
        connect(dialog, &QDialog::finished, this, [this] { giveBack(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Read when the dialog shows, before it takes the focus. The type is asked first: the
        // guarded pointer is not read while the dialog is being destroyed.
        if (event->type() == QEvent::Show && !hasFixed_ && watched == dialog_.data()) {
            QWidget *now = QApplication::focusWidget();
            if (now && now != dialog_ && !dialog_->isAncestorOf(now))
                previous_ = now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void giveBack()
    {
        // After the dialog has let go of the activation.
        QTimer::singleShot(0, this, [this] {
            QWidget *target = hasFixed_ ? fixed_.data() : previous_.data();
            if (!target || !target->isVisible() || !target->isEnabled())
                return;
            if (dialog_ && dialog_->isVisible())
                return;
            target->window()->activateWindow();
            target->setFocus(Qt::OtherFocusReason);
        });
    }

    QPointer<QDialog> dialog_;
    QPointer<QWidget> fixed_;
    QPointer<QWidget> previous_;
    bool hasFixed_;
};

} // namespace

void returnFocusOnClose(QDialog *dialog, QWidget *target)
{
    if (dialog)
        new FocusReturn(dialog, target);
}

} // namespace tilva::ui
